// The accounts' XML form of an e-invoice: read without harm, and an invoice
// read from it gives a payload whose fields are the invoice's own.
#include "capture/invoice_types.h"
#include "capture/qr_payload.h"
#include "einvoice/xml_invoice.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Result<InvoiceData> invoice = XmlInvoice::read(fuzzing::bytes(data, size));
    if (!invoice)
        return 0;
    static const InvoiceTypes digital =
        InvoiceTypes::fromSetting(QStringLiteral("31,32"), QStringLiteral("fuzz"));
    const auto parsed = QrPayload::parse(invoice->payload(), digital);
    fuzzing::require(parsed.has_value(), "the payload is accepted");
    fuzzing::require(parsed->number == invoice->number && parsed->amount == invoice->amount &&
                         parsed->issueDate == invoice->issueDate,
                     "the payload carries the invoice's fields");
    return 0;
}
