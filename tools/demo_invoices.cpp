#include "tools/demo_invoices.h"

#include "tools/demo_services.h"

#include <QDir>
#include <QFile>

namespace {

struct Invoice
{
    const char* file;
    const char* number;
    const char* amount; // the total including tax
    const char* label;  // 01: special VAT (type 31), 02: ordinary (type 32)
    const char* buyer;
    const char* tax = ""; // 税额 where the invoice states it (a special invoice)
};

const Invoice kInvoices[] = {
    {"住宿费.xml", "26612000001370829101", "480.00", "02", DemoServices::kTaxnum},
    {"餐费.xml", "26612000001370829102", "36.50", "02", DemoServices::kTaxnum},
    {"交通费.xml", "26612000001370829103", "128.00", "01", DemoServices::kTaxnum, "10.57"},
    {"住宿费-副本.xml", "26612000001370829101", "480.00", "02", DemoServices::kTaxnum},
    {"其他公司.xml", "26612000001370829104", "66.00", "02", "91110000000000000X"},
};

QByteArray xmlOf(const Invoice& i)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<EInvoice><Header><EIid>%1</EIid><InherentLabel><GeneralOrSpecialVAT>"
               "<LabelCode>%3</LabelCode></GeneralOrSpecialVAT></InherentLabel></Header>"
               "<EInvoiceData><SellerInformation><SellerIdNum>91320000000000001A</SellerIdNum>"
               "<SellerName>示例销售有限公司</SellerName></SellerInformation><BuyerInformation>"
               "<BuyerIdNum>%4</BuyerIdNum><BuyerName>示例购买方</BuyerName></BuyerInformation>"
               "<BasicInformation>%5<TotalTax-includedAmount>%2</TotalTax-includedAmount>"
               "</BasicInformation></EInvoiceData><TaxSupervisionInfo>"
               "<InvoiceNumber>%1</InvoiceNumber><IssueTime>2026-12-01</IssueTime>"
               "</TaxSupervisionInfo></EInvoice>\n")
        .arg(QLatin1String(i.number), QLatin1String(i.amount), QLatin1String(i.label),
             QLatin1String(i.buyer),
             *i.tax ? QStringLiteral("<TotalTaxAm>%1</TotalTaxAm>").arg(QLatin1String(i.tax))
                    : QString())
        .toUtf8();
}

} // namespace

namespace demo_invoices {

QStringList write(const QDir& folder)
{
    if (!folder.mkpath(QStringLiteral("samples")))
        return {};
    QStringList written;
    for (const Invoice& i : kInvoices) {
        const QString path =
            folder.filePath(QStringLiteral("samples/") + QString::fromUtf8(i.file));
        QFile f(path);
        const QByteArray bytes = xmlOf(i);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return {};
        written << path;
    }
    return written;
}

} // namespace demo_invoices
