// An e-invoice's XML in any of its forms (the accounts' EInvoice, the older
// eInvoice, an XBRL instance): read without harm; a GraphCode picture's text is the payload as
// it is, otherwise the payload carries the invoice's own fields and is
// refused only for a type the program does not know.
#include "einvoice/xml_invoice.h"
#include "fuzz_support.h"
#include "invoice/invoice_types.h"
#include "invoice/qr_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Result<InvoiceData> invoice = XmlInvoice::read(fuzzing::bytes(data, size));
    if (!invoice)
        return 0;
    if (!invoice->qrText.isEmpty()) {
        fuzzing::require(invoice->payload() == invoice->qrText, "a picture's code is the payload");
        return 0;
    }
    static const InvoiceTypes known = InvoiceTypes::fromSetting(
        QStringLiteral("08,11,14,20,31,32,51,61"), QStringLiteral("fuzz"));
    const QString payload = invoice->payload();
    const auto parsed = QrPayload::parse(payload, known);
    if (!parsed) {
        fuzzing::require(QrPayload::refusal(payload, known).startsWith(QrPayload::kTypeNotEnabled),
                         "only an unknown type is refused");
        return 0;
    }
    fuzzing::require(parsed->code == invoice->code && parsed->number == invoice->number &&
                         parsed->amount == invoice->amount &&
                         parsed->issueDate == invoice->issueDate,
                     "the payload carries the invoice's fields");
    return 0;
}
