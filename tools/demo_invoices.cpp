#include "tools/demo_invoices.h"

#include "sheets/text_table.h"
#include "sheets/xlsx_writer.h"
#include "tools/demo_services.h"

#include <QDir>
#include <QFile>

#include <utility>
#include <vector>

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

// A railway e-ticket and an air itinerary as their XBRL instances: the
// railway ticket's fare, the itinerary's fare, fuel surcharge and
// development fund, neither stating its tax, so the vouchers reckon it.
struct Ticket
{
    const char* file;
    const char* taxonomy; // rai or atr
    const char* facts;
};

const Ticket kTickets[] = {
    {"铁路客票.xml", "rai",
     "<t:ElectronicInvoiceRailwayETicketNumber contextRef=\"c\">26612000001370829105"
     "</t:ElectronicInvoiceRailwayETicketNumber><t:DateOfIssue contextRef=\"c\">2026-12-01"
     "</t:DateOfIssue><t:Fare contextRef=\"c\" unitRef=\"CNY\" decimals=\"2\">553.00</t:Fare>"
     "<t:TrainNumber contextRef=\"c\">G20</t:TrainNumber><t:DepartureStation contextRef=\"c\">"
     "杭州东</t:DepartureStation><t:DestinationStation contextRef=\"c\">北京南"
     "</t:DestinationStation>"},
    {"机票行程单.xml", "atr",
     "<t:ElectronicInvoiceAirTransportReceiptNumber contextRef=\"c\">26612000001370829106"
     "</t:ElectronicInvoiceAirTransportReceiptNumber><t:IssueDate contextRef=\"c\">2026-12-02"
     "</t:IssueDate><t:TotalAmount contextRef=\"c\" unitRef=\"CNY\" decimals=\"2\">1290.00"
     "</t:TotalAmount><t:Fare contextRef=\"c\" unitRef=\"CNY\" decimals=\"2\">1130.00"
     "</t:Fare><t:FuelSurcharge contextRef=\"c\" unitRef=\"CNY\" decimals=\"2\">110.00"
     "</t:FuelSurcharge><t:CivilAviationDevelopmentFund contextRef=\"c\" unitRef=\"CNY\" "
     "decimals=\"2\">50.00</t:CivilAviationDevelopmentFund>"},
};

QByteArray xbrlOf(const Ticket& t)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<xbrli:xbrl xmlns:xbrli=\"http://www.xbrl.org/2003/instance\" "
               "xmlns:t=\"http://xbrl.mof.gov.cn/taxonomy/2023-12-31/%1\"><xbrli:context "
               "id=\"c\"><xbrli:entity><xbrli:identifier scheme=\"http://www.example.org/uscc\">"
               "%2</xbrli:identifier></xbrli:entity></xbrli:context>%3"
               "<t:NameOfPurchaser contextRef=\"c\">示例购买方</t:NameOfPurchaser>"
               "<t:UnifiedSocialCreditCodeOfPurchaser contextRef=\"c\">%2"
               "</t:UnifiedSocialCreditCodeOfPurchaser></xbrli:xbrl>\n")
        .arg(QLatin1String(t.taxonomy), QLatin1String(DemoServices::kTaxnum),
             QString::fromUtf8(t.facts))
        .toUtf8();
}

// The platform's list of the invoices issued to the demo company, as 对账
// imports it: the samples but the other company's, one more nobody has
// claimed, and 餐费 reversed by its seller since.
class DemoList final : public TextTable
{
public:
    int rows() const override { return 5; }
    int columns() const override { return 10; }
    QString text(int row, int column) const override
    {
        static const char* const cells[5][10] = {
            {"", "26612000001370829101", "91320000000000001A", "示例销售有限公司", "2026-12-01",
             "452.83", "27.17", "480.00", "正常", "已入账（扣税）"},
            {"", "26612000001370829102", "91320000000000001A", "示例销售有限公司", "2026-12-01",
             "34.43", "2.07", "36.50", "已红冲", "未入账"},
            {"", "26612000001370829103", "91320000000000001A", "示例销售有限公司", "2026-12-01",
             "117.43", "10.57", "128.00", "正常", "未入账"},
            {"", "26612000001370829105", "91320000000000001A", "示例销售有限公司", "2026-12-02",
             "200.00", "12.00", "212.00", "正常", "未入账"},
            {"合计", "", "", "", "", "804.69", "51.81", "856.50", "", ""}};
        return QString::fromUtf8(cells[row][column]);
    }
    bool amountColumn(int column) const override { return column >= 5 && column <= 7; }
};

} // namespace

namespace demo_invoices {

QString writeList(const QDir& folder)
{
    if (!folder.mkpath(QStringLiteral("samples")))
        return {};
    const QString path = folder.filePath(QStringLiteral("samples/全量发票查询导出结果.xlsx"));
    const Result<void> written = XlsxWriter::save(
        path,
        {QStringLiteral("发票代码"), QStringLiteral("数电发票号码"), QStringLiteral("销方识别号"),
         QStringLiteral("销方名称"), QStringLiteral("开票日期"), QStringLiteral("金额"),
         QStringLiteral("税额"), QStringLiteral("价税合计"), QStringLiteral("发票状态"),
         QStringLiteral("入账状态")},
        DemoList());
    return written ? path : QString();
}

QStringList write(const QDir& folder)
{
    if (!folder.mkpath(QStringLiteral("samples")))
        return {};
    std::vector<std::pair<const char*, QByteArray>> samples;
    for (const Invoice& i : kInvoices)
        samples.emplace_back(i.file, xmlOf(i));
    for (const Ticket& t : kTickets)
        samples.emplace_back(t.file, xbrlOf(t));
    QStringList written;
    for (const auto& [name, bytes] : samples) {
        const QString path = folder.filePath(QStringLiteral("samples/") + QString::fromUtf8(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return {};
        written << path;
    }
    return written;
}

} // namespace demo_invoices
