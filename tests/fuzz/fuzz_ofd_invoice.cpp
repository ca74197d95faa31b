// The OFD form of an e-invoice (a ZIP archive of XML parts and images):
// read without harm, within its bounds.
#include "einvoice/ofd_invoice.h"
#include "fuzz_support.h"
#include "invoice/invoice_types.h"
#include "invoice/qr_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const OfdInvoice reader(QrPayload::rule(
        InvoiceTypes::fromSetting(QStringLiteral("31,32"), QStringLiteral("fuzz"))));
    const auto content = reader.read(fuzzing::bytes(data, size));
    fuzzing::require(!content || !content->payload.isEmpty(), "a read gives a payload");
    fuzzing::require(content || !content.error().isEmpty(), "a failure says why");
    return 0;
}
