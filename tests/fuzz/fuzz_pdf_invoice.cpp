// An e-invoice file as the program opens it, in practice a PDF: read without
// harm, and each invoice read is an accepted payload with the file's own
// bytes (a file of several, each with its page).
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
    const InvoiceFile::ReadAll read = InvoiceFile(QrPayload::rule(types)).readAll(path);
    if (!read) {
        fuzzing::require(!read.error().isEmpty(), "a failure says why");
        return 0;
    }
    fuzzing::require(!read->empty(), "a file read holds an invoice");
    for (const InvoiceFile::Found& found : *read) {
        fuzzing::require(QrPayload::parse(found.payload, types).has_value(),
                         "the payload is accepted");
        fuzzing::require(found.bytes == input, "the original is kept as read");
        fuzzing::require(read->size() == 1 || found.page > 0, "each of several names its page");
    }
    return 0;
}
