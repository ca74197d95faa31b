// An e-invoice file as the program opens it, in practice a PDF: read without
// harm, and what is read is an accepted payload with the file's own bytes.
#include "einvoice/invoice_file.h"
#include "fuzz_support.h"
#include "invoice/invoice_types.h"
#include "invoice/qr_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzing::bytes(data, size);
    const QString path = fuzzing::inputFile(input, QStringLiteral("invoice.pdf"));

    static const InvoiceTypes types =
        InvoiceTypes::fromSetting(QStringLiteral("08,31,32"), QStringLiteral("fuzz"));
    const InvoiceFile::Read read = InvoiceFile(QrPayload::rule(types)).read(path);
    if (!read) {
        fuzzing::require(!read.error().isEmpty(), "a failure says why");
        return 0;
    }
    fuzzing::require(QrPayload::parse(read->payload, types).has_value(), "the payload is accepted");
    fuzzing::require(read->bytes == input, "the original is kept as read");
    return 0;
}
