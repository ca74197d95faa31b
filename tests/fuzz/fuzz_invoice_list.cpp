// The tax platform's list of received invoices, as a finance office hands
// it in (an .xlsx workbook, a CSV text, a bulk download's ZIP): read without
// harm, within its bounds; each invoice read has a number.
#include "fuzz_support.h"
#include "reconcile/invoice_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzing::bytes(data, size);
    for (const char* name : {"全量发票查询导出结果.xlsx", "清单.csv", "批量下载.zip"}) {
        const Result<InvoiceList> list = InvoiceList::read(QString::fromUtf8(name), input);
        fuzzing::require(list || !list.error().isEmpty(), "a failure says why");
        if (list)
            for (const ListedInvoice& i : list->invoices())
                fuzzing::require(!i.number.isEmpty(), "each invoice has a number");
    }
    return 0;
}
