// The OFD form of an e-invoice (a ZIP archive of XML parts and images):
// read without harm, within its bounds, each invoice it holds a payload.
#include "einvoice/ofd_invoice.h"
#include "fuzz_support.h"
#include "invoice/invoice_types.h"
#include "invoice/qr_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const OfdInvoice reader(QrPayload::rule(
        InvoiceTypes::fromSetting(QStringLiteral("31,32"), QStringLiteral("fuzz"))));
    const auto all = reader.readAll(fuzzing::bytes(data, size));
    fuzzing::require(all || !all.error().isEmpty(), "a failure says why");
    if (!all)
        return 0;
    fuzzing::require(!all->empty(), "a read holds an invoice");
    for (const OfdInvoice::Content& c : *all)
        fuzzing::require(!c.payload.isEmpty(), "each invoice has a payload");
    return 0;
}
