#include "einvoice/invoice_data.h"
#include "einvoice/invoice_file.h"
#include "einvoice/jbig2_image.h"
#include "einvoice/ofd_invoice.h"
#include "einvoice/xml_document.h"
#include "einvoice/xml_invoice.h"
#include "invoice/qr_payload.h"
#include "support/einvoice_files.h"
#include "support/invoice_pdf.h"
#include "support/jbig2_writer.h"
#include "support/test_support.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using testing_support::OlderXmlSample;
using testing_support::XbrlSample;
using testing_support::XmlSample;
using testing_support::ZipEntries;

namespace {

// The sample's QR code, as the published invoice reads, without its last field.
const QString kSamplePayload = QStringLiteral("01,31,,24322000000489101796,20000.00,20241205,,");
const QString kOtherPayload = QStringLiteral("01,32,,26612000001370829031,4099.00,20260710,,4D8B");
const QString kBuyer = QStringLiteral("91330106MA2H8K3L7Q");
// The older sample's QR code, as its GraphCode pictures it: the amount before tax.
const QString kOlderQr =
    QStringLiteral("01,10,033002100611,05214427,510.68,20220505,61245386712049312873,A1B2");
// What its fields give where no picture decodes: the same, without the check code.
const QString kOlderFields = QStringLiteral("01,10,033002100611,05214427,510.68,20220505,,");

InvoiceTypes digitalTypes()
{
    return InvoiceTypes::fromSetting(QStringLiteral("31,32,51,61"), "user.ini");
}

// A PDF with a QR code of `payload` (none when empty) and `xml` attached as
// rai_issuer_1.xml, made by Debian's qpdf as an issuer's tool attaches it.
QByteArray pdfWithAttachment(const QString& payload, const QByteArray& xml)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString attachment = dir.filePath(QStringLiteral("rai_issuer_1.xml"));
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    testing_support::writeInvoicePdf(plain, {payload});
    testing_support::writeBytes(attachment, xml);
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"),
               {plain, QStringLiteral("--add-attachment"), attachment, QStringLiteral("--"), out});
    if (!qpdf.waitForFinished(30000) || qpdf.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same PDF declaring its attachment 100 bytes long, whatever it holds
// (the declared size padded, so that every offset stays right).
QByteArray declaringSmall(QByteArray pdf)
{
    static const QRegularExpression size(QStringLiteral("/Size (\\d+)"));
    const QString text = QString::fromLatin1(pdf);
    QRegularExpressionMatchIterator it = size.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).size() < 4)
            continue; // the trailer's object count
        const QByteArray small = QByteArray("100").leftJustified(m.captured(1).size(), ' ');
        pdf.replace(m.capturedStart(1), small.size(), small);
    }
    return pdf;
}

XmlSample with(void (*change)(XmlSample&))
{
    XmlSample s;
    change(s);
    return s;
}

} // namespace

// The readers of the XML and OFD forms, on files made here from the
// published field names, and the file reader that picks the form.
class TestEinvoiceReaders : public QObject
{
    Q_OBJECT

    void readXmlRow(bool namesSeller);

private slots:
    void ofdOfSeveralDocuments();
    void amountsAndDates_data();
    void amountsAndDates();
    void xmlInvoice_data();
    void xmlInvoice();
    void xbrlInvoice_data();
    void xbrlInvoice();
    void tickets_data();
    void tickets();
    void xmlBounds_data();
    void xmlBounds();
    void ofdInvoice_data();
    void ofdInvoice();
    void ofdBounds_data();
    void ofdBounds();
    void jbig2Pictures_data();
    void jbig2Pictures();
    void jbig2WorkBounded_data();
    void jbig2WorkBounded();
    void jbig2SegmentsLookedAt_data();
    void jbig2SegmentsLookedAt();
    void fileKeepsItsBytes_data();
    void fileKeepsItsBytes();
    void typeMustBeEnabled();
};

void TestEinvoiceReaders::amountsAndDates_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("sum"); // empty: not plain amounts
    QTest::newRow("published sample") << "17699.12"
                                      << "2300.88"
                                      << "20000.00";
    QTest::newRow("whole and one place") << "100"
                                         << "0.5"
                                         << "100.50";
    QTest::newRow("negative (a red invoice)") << "-17699.12"
                                              << "-2300.88"
                                              << "-20000.00";
    QTest::newRow("float would round") << "0.10"
                                       << "0.20"
                                       << "0.30";
    QTest::newRow("thousands separator") << "1,200.00"
                                         << "1"
                                         << "";
    QTest::newRow("three places") << "1.005"
                                  << "1"
                                  << "";
    QTest::newRow("empty") << ""
                           << "1"
                           << "";
}

void TestEinvoiceReaders::amountsAndDates()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, sum);
    QCOMPARE(InvoiceData::sum(first, second).value_or(QString()), sum);

    QCOMPARE(InvoiceData::compactDate("2024-12-05").value_or(""), QStringLiteral("20241205"));
    QCOMPARE(InvoiceData::compactDate("2024-12-05 10:11:12").value_or(""),
             QStringLiteral("20241205"));
    QCOMPARE(InvoiceData::compactDate("2024年12月05日").value_or(""), QStringLiteral("20241205"));
    QCOMPARE(InvoiceData::compactDate("2024年2月5日").value_or(""), QStringLiteral("20240205"));
    QVERIFY(!InvoiceData::compactDate("2024-02-30"));
    QVERIFY(!InvoiceData::compactDate("5 Dec 2024"));
}

void TestEinvoiceReaders::xmlInvoice_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("payload"); // empty: not read
    QTest::addColumn<QString>("failure");
    QTest::newRow("published sample") << XmlSample().bytes() << kSamplePayload << "";
    QTest::newRow("namespace prefix")
        << with([](XmlSample& s) { s.prefix = "fp:"; }).bytes() << kSamplePayload << "";
    QTest::newRow("ordinary") << with([](XmlSample& s) { s.label = "02"; }).bytes()
                              << "01,32,,24322000000489101796,20000.00,20241205,,"
                              << "";
    QTest::newRow("issue time with the hour")
        << with([](XmlSample& s) { s.issueTime = "2024-12-05 14:03:00"; }).bytes() << kSamplePayload
        << "";
    // Each step of a path is a whole element name: elements whose names end
    // in the same letters, met first, are not the invoice's.
    QTest::newRow("similar names before the right ones")
        << with([](XmlSample& s) {
               s.first = QStringLiteral(
                   "<XEInvoiceData><BuyerInformation><BuyerIdNum>91110000000000000X</BuyerIdNum>"
                   "</BuyerInformation><BasicInformation><TotalTax-includedAmount>1.00"
                   "</TotalTax-includedAmount></BasicInformation></XEInvoiceData>"
                   "<OriginalTaxSupervisionInfo><InvoiceNumber>24322000000489109999"
                   "</InvoiceNumber><IssueTime>2024-01-01</IssueTime>"
                   "</OriginalTaxSupervisionInfo>");
           }).bytes()
        << kSamplePayload << "";
    QTest::newRow("number too short")
        << with([](XmlSample& s) { s.number = "2432200000048910179"; }).bytes() << ""
        << "发票号码缺失或不是20位数字";
    QTest::newRow("no calendar date")
        << with([](XmlSample& s) { s.issueTime = "2024-13-05"; }).bytes() << ""
        << "开票日期缺失或不是日期";
    QTest::newRow("total not plain: before tax and the tax")
        << with([](XmlSample& s) { s.withTax = "20,000.00"; }).bytes() << kSamplePayload << "";
    QTest::newRow("no plain amount") << with([](XmlSample& s) {
                                            s.withTax = "20,000.00";
                                            s.withoutTax.clear();
                                        }).bytes()
                                     << ""
                                     << "价税合计金额缺失或不是金额";
    QTest::newRow("unknown kind") << with([](XmlSample& s) { s.label = "07"; }).bytes() << ""
                                  << "发票种类标签缺失或未知：07";
    QTest::newRow("another root") << QByteArray("<Invoice><A>1</A></Invoice>") << ""
                                  << "不是电子发票 XML（根元素应为 EInvoice、eInvoice 或 xbrl）";

    // The older e-invoice's XML: its GraphCode picture first, then its fields,
    // with the amount the code of an invoice with a code carries (before tax).
    OlderXmlSample graph;
    graph.graphCode = testing_support::png(testing_support::qrImage(kOlderQr, 3));
    QTest::newRow("GraphCode") << graph.bytes() << kOlderQr << "";
    QTest::newRow("fields") << OlderXmlSample().bytes() << kOlderFields << "";
    OlderXmlSample noPicture;
    noPicture.graphCode = "not a picture";
    QTest::newRow("GraphCode that is no picture: the fields")
        << noPicture.bytes() << kOlderFields << "";
    OlderXmlSample exempt;
    exempt.tax = QStringLiteral("***");
    QTest::newRow("tax-exempt") << exempt.bytes() << "01,10,033002100611,05214427,526.00,20220505,,"
                                << "";
    OlderXmlSample special;
    special.typeCode = QStringLiteral("08");
    QTest::newRow("electronic special")
        << special.bytes() << "01,08,033002100611,05214427,510.68,20220505,,"
        << "";
    OlderXmlSample noNumber;
    noNumber.number.clear();
    QTest::newRow("no number") << noNumber.bytes() << ""
                               << "发票号码缺失或不是数字";
    OlderXmlSample letterInCode;
    letterInCode.code = QStringLiteral("O33002100611");
    QTest::newRow("older, a letter in the code") << letterInCode.bytes() << ""
                                                 << "发票代码不是数字";
    OlderXmlSample badDate;
    badDate.issueDate = QStringLiteral("2022年13月05日");
    QTest::newRow("no calendar date") << badDate.bytes() << ""
                                      << "开票日期缺失或不是日期";
}

void TestEinvoiceReaders::xmlInvoice()
{
    readXmlRow(true);
}

// A row of an XML table: the payload or the failure, and the buyer; the
// seller too where the sample names one.
void TestEinvoiceReaders::readXmlRow(bool namesSeller)
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, payload);
    QFETCH(QString, failure);
    const Result<InvoiceData> read = XmlInvoice::read(xml);
    QCOMPARE(read.error(), failure);
    QCOMPARE(read.ok() ? read->payload() : QString(), payload);
    if (read.ok()) {
        QCOMPARE(read->buyerTaxnum, kBuyer);
        if (namesSeller)
            QCOMPARE(read->sellerName, QStringLiteral("示例销售有限公司"));
    }
}

// What an outside XML file may not do: declare entities, nest without end,
// or be no XML at all. Each gives a reason, nothing more.
// The accounting data's XBRL instance: the amount the invoice's code carries,
// made from the figures the instance gives; the kind from its name or code.
void TestEinvoiceReaders::xbrlInvoice_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("payload"); // empty: not read
    QTest::addColumn<QString>("failure");
    const QString coded =
        QStringLiteral("01,10,033002100611,05214427,510.68,20220901,61245386712049312873,");
    const auto change = [](void (*edit)(XbrlSample&)) {
        XbrlSample s;
        edit(s);
        return s.bytes();
    };
    QTest::newRow("ordinary with a code: before tax") << XbrlSample().bytes() << coded << "";
    QTest::newRow("only the total and the tax")
        << change([](XbrlSample& s) { s.drop("TotalAmountExcludingTax"); }) << coded << "";
    QTest::newRow("tax-exempt, only the total") << change([](XbrlSample& s) {
        s.drop("TotalAmountExcludingTax");
        s.set("TotalTaxAmount", "***");
    }) << "01,10,033002100611,05214427,526.00,20220901,61245386712049312873,"
                                                << "";
    QTest::newRow("special by name")
        << change([](XbrlSample& s) { s.set("TypeOfInvoice", "增值税电子专用发票"); })
        << "01,08,033002100611,05214427,510.68,20220901,61245386712049312873,"
        << "";
    QTest::newRow("kind as a code")
        << change([](XbrlSample& s) { s.set("TypeOfInvoice", "20"); })
        << "01,20,033002100611,05214427,510.68,20220901,61245386712049312873,"
        << "";
    const auto digital = [](XbrlSample& s) {
        s.drop("CodeOfInvoice");
        s.drop("IdentifyingCode");
        s.set("NumberOfInvoice", "24322000000489101796");
        s.set("TypeOfInvoice", "电子发票（普通发票）");
    };
    QTest::newRow("fully digital: with tax")
        << change(digital) << "01,32,,24322000000489101796,526.00,20220901,,"
        << "";
    QTest::newRow("fully digital, no total: the sum") << change([](XbrlSample& s) {
        s.drop("CodeOfInvoice");
        s.set("NumberOfInvoice", "24322000000489101796");
        s.set("TypeOfInvoice", "电子发票（增值税专用发票）");
        s.drop("TaxIncludedAmountInFigures");
        s.drop("IdentifyingCode");
    }) << "01,31,,24322000000489101796,526.00,20220901,,"
                                                      << "";
    QTest::newRow("check code not digits: left out")
        << change([](XbrlSample& s) { s.set("IdentifyingCode", "6124,5386"); })
        << "01,10,033002100611,05214427,510.68,20220901,,"
        << "";
    QTest::newRow("no number") << change([](XbrlSample& s) { s.drop("NumberOfInvoice"); }) << ""
                               << "XBRL 文件中没有发票号码";
    QTest::newRow("a letter in the number")
        << change([](XbrlSample& s) { s.set("NumberOfInvoice", "O5214427"); }) << ""
        << "发票号码缺失或不是数字";
    QTest::newRow("a letter in the code")
        << change([](XbrlSample& s) { s.set("CodeOfInvoice", "03300210061l"); }) << ""
        << "发票代码不是数字";
    QTest::newRow("no calendar date")
        << change([](XbrlSample& s) { s.set("DateOfIssue", "2022-02-30"); }) << ""
        << "开票日期缺失或不是日期";
    QTest::newRow("no amount") << change([](XbrlSample& s) {
        s.drop("TotalAmountExcludingTax");
        s.drop("TaxIncludedAmountInFigures");
    }) << ""
                               << "价税合计金额缺失或不是金额";
}

void TestEinvoiceReaders::xbrlInvoice()
{
    readXmlRow(false); // the sample names no seller
}

// Railway and air e-tickets: their own number elements, the total as the
// amount, the trip, and a purchaser who is a person named as such.
void TestEinvoiceReaders::tickets_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("payload"); // empty: not read
    QTest::addColumn<QString>("trip");
    QTest::addColumn<QString>("buyer");
    QTest::addColumn<QString>("tax"); // the input VAT the reading gives
    const QString railway = QStringLiteral("01,51,,24119000000012345678,553.00,20261120,,");
    const QString trip = QStringLiteral("G20 杭州东→北京南");
    QTest::newRow("railway") << testing_support::railwaySample().bytes() << railway << trip
                             << kBuyer << "45.66";
    XbrlSample person = testing_support::railwaySample();
    person.drop("UnifiedSocialCreditCodeOfPurchaser");
    person.set("NameOfPurchaser", "张三");
    QTest::newRow("railway, issued to a person") << person.bytes() << railway << trip << "张三"
                                                 << "45.66";
    XbrlSample newer = testing_support::railwaySample();
    newer.taxonomy = QStringLiteral("http://xbrl.mof.gov.cn/taxonomy/2023-12-31/rai");
    QTest::newRow("railway, later taxonomy")
        << newer.bytes() << railway << trip << kBuyer << "45.66";
    // No tax stated: 9% of the fare as the amount with it (600 ÷ 1.09 × 9%).
    XbrlSample unstated = testing_support::railwaySample();
    unstated.drop("TaxAmount");
    unstated.set("Fare", "600.00");
    QTest::newRow("railway, no tax stated")
        << unstated.bytes() << "01,51,,24119000000012345678,600.00,20261120,," << trip << kBuyer
        << "49.54";
    XbrlSample noFare = testing_support::railwaySample();
    noFare.drop("Fare");
    QTest::newRow("railway, no fare") << noFare.bytes() << ""
                                      << ""
                                      << ""
                                      << "";
    const QString air = QStringLiteral("01,61,,26327000000098765432,1290.00,20261121,,");
    QTest::newRow("air: its own code's text")
        << testing_support::airSample().bytes() << air + "7F3C"
        << "" << kBuyer << "93.30";
    // A code text that does not hold the ticket's number is another ticket's.
    XbrlSample otherCode = testing_support::airSample();
    otherCode.set("QrCode", "01,61,,26327000000011112222,1290.00,20261121,,7F3C");
    QTest::newRow("air: a code text of another ticket")
        << otherCode.bytes() << air << "" << kBuyer << "93.30";
    XbrlSample noCode = testing_support::airSample();
    noCode.drop("QrCode");
    QTest::newRow("air, no code text: the fields")
        << noCode.bytes() << air << "" << kBuyer << "93.30";
    // No tax stated: fare and fuel surcharge carry VAT, the development
    // fund does not ((1130 + 110) ÷ 1.09 × 9% = 102.39, not 9% of 1290).
    XbrlSample airUnstated = testing_support::airSample();
    airUnstated.drop("VatTaxAmount");
    QTest::newRow("air, no tax stated") << airUnstated.bytes() << air + "7F3C"
                                        << "" << kBuyer << "102.39";
    XbrlSample noFuel = airUnstated;
    noFuel.drop("FuelSurcharge");
    QTest::newRow("air, no tax stated, no fuel surcharge") << noFuel.bytes() << air + "7F3C"
                                                           << "" << kBuyer << "93.30";
    XbrlSample fareless = airUnstated;
    fareless.drop("Fare");
    QTest::newRow("air, neither tax nor fare: unknown") << fareless.bytes() << air + "7F3C"
                                                        << "" << kBuyer << "";
}

void TestEinvoiceReaders::tickets()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, payload);
    QFETCH(QString, trip);
    QFETCH(QString, buyer);
    QFETCH(QString, tax);
    const Result<InvoiceData> read = XmlInvoice::read(xml);
    QCOMPARE(read.ok(), !payload.isEmpty());
    if (!read.ok()) {
        QCOMPARE(read.error(), QStringLiteral("票价缺失或不是金额"));
        return;
    }
    QCOMPARE(read->payload(), payload);
    QCOMPARE(read->trip, trip);
    QCOMPARE(read->buyerTaxnum, buyer);
    QCOMPARE(read->tax, tax);
}

void TestEinvoiceReaders::xmlBounds_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("failureStart");
    QTest::newRow("entity declaration")
        << with([](XmlSample& s) {
               s.header = "<!DOCTYPE EInvoice [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                          "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>";
               s.withTax = "&b;";
           }).bytes()
        << "XML 含有文档类型声明（DOCTYPE）";
    QByteArray deep;
    for (int i = 0; i < 65; ++i)
        deep += "<a>";
    QTest::newRow("65 levels") << deep << "XML 嵌套超过 64 层";
    QTest::newRow("not well formed")
        << QByteArray("<EInvoice><Header></EInvoice>") << "XML 格式错误（第 1 行）";
    QTest::newRow("empty") << QByteArray() << "XML 格式错误";
}

void TestEinvoiceReaders::xmlBounds()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, failureStart);
    const Result<InvoiceData> read = XmlInvoice::read(xml);
    QVERIFY(!read.ok());
    QVERIFY2(read.error().startsWith(failureStart), qPrintable(read.error()));

    QByteArray fine;
    for (int i = 0; i < XmlDocument::kMaxDepth; ++i)
        fine += "<a>";
    for (int i = 0; i < XmlDocument::kMaxDepth; ++i)
        fine += "</a>";
    QVERIFY(XmlDocument::parse(fine).ok()); // 64 levels are still read
}

void TestEinvoiceReaders::ofdInvoice_data()
{
    QTest::addColumn<ZipEntries>("entries");
    QTest::addColumn<QString>("payload"); // empty: not read
    QTest::addColumn<QString>("buyer");

    const std::vector<std::pair<QString, QString>> data = {
        {"发票号码", "24322000000489101796"},
        {"开票日期", "2024年12月05日"},
        {"合计金额", "17699.12"},
        {"合计税额", "2300.88"},
        {"购买方纳税人识别号", kBuyer},
        {"发票类型", "电子发票（增值税专用发票）"}};
    const QByteArray code = testing_support::png(testing_support::qrImage(kOtherPayload, 3));
    const QByteArray logo = testing_support::png(QImage(40, 40, QImage::Format_RGB32));

    QTest::newRow("QR image") << ZipEntries{{"OFD.xml", testing_support::ofdRoot(data)},
                                            {"Doc_0/Res/logo.png", logo},
                                            {"Doc_0/Res/image_80.png", code}}
                              << kOtherPayload << kBuyer;
    QTest::newRow("custom data only")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot(data)}} << kSamplePayload << kBuyer;
    // The tax authority's template: the code as a JBIG2 file in Res/, or as
    // a bare JBIG2 stream directly in Doc_0/.
    const QImage codePicture = testing_support::qrImage(kOtherPayload, 3);
    QTest::newRow("JBIG2 file in Res/")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot(data)},
                      {"Doc_0/Res/logo.png", logo},
                      {"Doc_0/Res/image_12.jb2", testing_support::jbig2Bytes(codePicture)}}
        << kOtherPayload << kBuyer;
    QTest::newRow("JBIG2 stream in Doc_0/")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot({})},
                      {"Doc_0/image_5.jb2", testing_support::jbig2Bytes(codePicture, false)}}
        << kOtherPayload << "";
    QTest::newRow("custom data, kind not named: ordinary")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot({data.begin(), data.end() - 1})}}
        << "01,32,,24322000000489101796,20000.00,20241205,," << kBuyer;
    // An invoice with a code: its QR code carries the amount before tax.
    const std::vector<std::pair<QString, QString>> coded = {
        {"发票代码", "033002100611"}, {"发票号码", "05214427"}, {"开票日期", "2022年05月05日"},
        {"合计金额", "510.68"},       {"合计税额", "15.32"},    {"购买方纳税人识别号", kBuyer}};
    QTest::newRow("custom data with a code: before tax")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot(coded)}}
        << "01,10,033002100611,05214427,510.68,20220505,," << kBuyer;
    auto codedSpecial = coded;
    codedSpecial.emplace_back("发票类型", "增值税电子专用发票");
    QTest::newRow("custom data with a code, special: 08")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot(codedSpecial)}}
        << "01,08,033002100611,05214427,510.68,20220505,," << kBuyer;
    auto exempt = data;
    exempt[3].second = QStringLiteral("***");
    QTest::newRow("custom data, tax-exempt: the amount is the total")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot(exempt)}}
        << "01,31,,24322000000489101796,17699.12,20241205,," << kBuyer;
    QTest::newRow("custom data incomplete, attached XML")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot({{"发票号码", "1"}})},
                      {"Doc_0/Attachs/invoice.xml", XmlSample().bytes()}}
        << kSamplePayload << kBuyer;
    // A picture of the code in an attachment is the code itself: it comes
    // before OFD.xml's data; the attachment's fields come after.
    OlderXmlSample pictured;
    pictured.graphCode = code;
    QTest::newRow("attached GraphCode before custom data")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot(data)},
                      {"Doc_0/Attachs/original_invoice.xml", pictured.bytes()}}
        << kOtherPayload << kBuyer;
    QTest::newRow("custom data before attached fields")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot(data)},
                      {"Doc_0/Attachs/inv_ord_issuer_20220901_1.xml", XbrlSample().bytes()}}
        << kSamplePayload << kBuyer;
    QTest::newRow("nothing to read")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot({})}, {"Doc_0/Res/logo.png", logo}} << ""
        << "";
    QTest::newRow("OFD.xml malformed, image still read")
        << ZipEntries{{"OFD.xml", "<ofd:OFD"}, {"Doc_0/Res/a.png", code}} << kOtherPayload << "";
    // The images of a file are decoded up to 40 MP in all, as a PDF's pages
    // are rendered: a code after a blank image of 40 MP is not reached.
    QImage blank(6400, 6250, QImage::Format_Grayscale8);
    blank.fill(Qt::white);
    QTest::newRow("code past 40 MP of images")
        << ZipEntries{{"OFD.xml", testing_support::ofdRoot({})},
                      {"Doc_0/Res/a.png", testing_support::png(blank)},
                      {"Doc_0/Res/b.png", code}}
        << ""
        << "";
}

void TestEinvoiceReaders::ofdInvoice()
{
    QFETCH(ZipEntries, entries);
    QFETCH(QString, payload);
    QFETCH(QString, buyer);
    const auto read =
        OfdInvoice(QrPayload::rule(digitalTypes())).read(testing_support::zipArchive(entries));
    QCOMPARE(read.ok(), !payload.isEmpty());
    if (!read.ok()) {
        QCOMPARE(read.error(), QStringLiteral("文件中既没有发票二维码，也没有可读的发票数据"));
        return;
    }
    QCOMPARE(read->payload, payload);
    QCOMPARE(read->buyerTaxnum, buyer);
}

// A hostile archive is refused before it is unpacked.
void TestEinvoiceReaders::ofdBounds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("failure");
    ZipEntries many;
    for (int i = 0; i <= OfdInvoice::kMaxEntries; ++i)
        many.emplace_back(QStringLiteral("Doc_0/e%1.xml").arg(i), QByteArray("<a/>"));
    QTest::newRow("1,001 entries")
        << testing_support::zipArchive(many) << "OFD 文件的条目超过 1000 个";
    // Zeros pack to almost nothing: 51 MB unpacked from a file of some 50 KB.
    const ZipEntries bomb{{"Doc_0/Res/a.png", QByteArray(51 * 1024 * 1024, '\0')}};
    QTest::newRow("51 MB unpacked")
        << testing_support::zipArchive(bomb) << "OFD 文件解压后超过 50 MB";
    QTest::newRow("not an archive")
        << QByteArray("PK\x03\x04 broken", 12) << "文件已损坏或不是 OFD 文件";
}

void TestEinvoiceReaders::ofdBounds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    QVERIFY(bytes.size() < 1024 * 1024);
    const auto read = OfdInvoice(QrPayload::rule(digitalTypes())).read(bytes);
    QVERIFY(!read.ok());
    QCOMPARE(read.error(), failure);
}

// JBIG2 pictures come back as they were made, in either form; a page that
// would pass the budget, or a stream cut before its page begins, gives no
// picture (one cut later gives the page as far as it came).
void TestEinvoiceReaders::jbig2Pictures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    QImage picture(37, 23, QImage::Format_Grayscale8); // widths that are no multiple of 8
    picture.fill(Qt::white);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((x * 7 + y * 3) % 5 == 0 || (x > 10 && x < 20 && y > 5))
                picture.setPixel(x, y, 0);
    const QByteArray file = testing_support::jbig2Bytes(picture);
    QTest::newRow("file") << file << true;
    QTest::newRow("embedded stream") << testing_support::jbig2Bytes(picture, false) << true;
    QByteArray huge = file;
    huge.replace(13 + 11, 8, QByteArray("\x00\x01\x00\x00\x00\x01\x00\x00", 8)); // 65536 x 65536
    QTest::newRow("page of 4 GP") << huge << false;
    QTest::newRow("cut in the page's header") << file.left(20) << false;
    // Found by the fuzzer: a file header whose page count is cut off.
    QTest::newRow("cut in the file's header") << QByteArray("\x97JB2\r\n\x1a\n\0\0\0", 11) << false;
    QTest::newRow("not JBIG2") << QByteArray("\x97JB2 no more", 12) << false;
    QByteArray unknownLength = file;
    unknownLength.replace(13 + 11 + 19 + 7, 4, QByteArray(4, '\xFF')); // the region's length
    QTest::newRow("region of unknown length") << unknownLength << false;
    QByteArray halftone = file;
    halftone[13 + 11 + 19 + 4] = char(22); // the region made a halftone region
    QTest::newRow("halftone region") << halftone << false;
}

void TestEinvoiceReaders::jbig2Pictures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    const QImage decoded = jbig2_image::read(bytes, 40e6);
    QCOMPARE(!decoded.isNull(), read);
    if (!read)
        return;
    QCOMPARE(decoded.size(), QSize(37, 23));
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x)
            QCOMPARE(qGray(decoded.pixel(x, y)) < 128,
                     (x * 7 + y * 3) % 5 == 0 || (x > 10 && x < 20 && y > 5));
}

void TestEinvoiceReaders::jbig2WorkBounded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("read");
    QTest::newRow("a symbol placed a few times")
        << testing_support::jbig2SymbolFlood(64, 20) << true;
    QTest::newRow("embedded, a few times")
        << testing_support::jbig2SymbolFlood(64, 20, false) << true;
    // 100,000 instances of one 2500 x 2500 symbol: some 200 bytes that
    // would keep the decoder busy for half a minute.
    QTest::newRow("one large symbol 100,000 times")
        << testing_support::jbig2SymbolFlood(2500, 100000) << false;
}

// A text region's cost is its instances times the symbols it places: one
// that asks more than the budget is not decoded.
void TestEinvoiceReaders::jbig2WorkBounded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, read);
    const QImage decoded = jbig2_image::read(bytes, 40e6);
    QCOMPARE(!decoded.isNull(), read);
    if (read) // the region placed the symbol
        QCOMPARE(qGray(decoded.pixel(decoded.width() - 1, decoded.height() - 1)), 0);
    // Told to stop, it stops before the next segment.
    const std::atomic<bool> stop{true};
    QVERIFY(jbig2_image::read(bytes, 40e6, &stop).isNull());
}

namespace {

// An embedded stream of a 64 x 64 page and one text region of `instances`,
// its data no more than the segment walk reads: the flags, the Huffman
// tables' flags where `huffman`, the count.
QByteArray textRegionStream(bool huffman, quint32 instances)
{
    using testing_support::appendU32;
    QByteArray pageInfo;
    for (const quint32 value : {64, 64, 0, 0})
        appendU32(pageInfo, value);
    pageInfo.append(QByteArray(3, '\0'));
    QByteArray region;
    for (const quint32 value : {64, 64, 0, 0})
        appendU32(region, value);
    region.append('\0');                                   // combined by OR
    region.append('\0').append(huffman ? '\x11' : '\x10'); // one strip; Huffman or arithmetic
    if (huffman)
        region.append(QByteArray(2, '\0')); // the standard tables
    appendU32(region, instances);
    region.append(QByteArray(8, '\0'));
    return testing_support::jbig2Segment(0, 48, 1, pageInfo) +
           testing_support::jbig2Segment(1, 6, 1, region) +
           testing_support::jbig2Segment(2, 49, 1, {});
}

} // namespace

void TestEinvoiceReaders::jbig2SegmentsLookedAt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("acceptable");
    QImage picture(37, 23, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    QTest::newRow("a picture") << testing_support::jbig2Bytes(picture) << true;
    const QByteArray flood = testing_support::jbig2SymbolFlood(64, 20);
    QTest::newRow("a symbol placed a few times") << flood << true;
    // Found by the fuzzer: a text region whose instance count keeps the
    // decoder busy for ever (some 50 s before it gives up).
    QTest::newRow("text region of endless instances")
        << QByteArray::fromHex("974a42320d0a1a0a010000000100ffc900872001010000130000002d0000002d"
                               "0000ff000005000000000000000000260100000100000028edededede5ed0030"
                               "0001000000130000002d00ed")
        << false;
    // The dictionary's counts follow the file header (13), the page's
    // segment (11 + 19), its own header (11), flags and adaptive pixels (10).
    constexpr int kExported = 13 + 30 + 11 + 10;
    QByteArray exporting = flood;
    exporting.replace(kExported, 4, QByteArray(4, '\xFF'));
    QTest::newRow("a dictionary exporting 4 billion symbols") << exporting << false;
    QByteArray making = flood;
    making.replace(kExported + 4, 4, QByteArray(4, '\xFF'));
    QTest::newRow("a dictionary of 4 billion new symbols") << making << false;
    // The count is where the region's flags say: read two bytes off, the
    // count of 0x00FF0000 would look like a small one.
    QTest::newRow("arithmetic text region, a few instances") << textRegionStream(false, 20) << true;
    QTest::newRow("arithmetic text region, 16 million instances")
        << textRegionStream(false, 0x00FF0000) << false;
    QTest::newRow("Huffman text region, a few instances") << textRegionStream(true, 20) << true;
    QTest::newRow("Huffman text region, 16 million instances")
        << textRegionStream(true, 0x00FF0000) << false;
    // A segment whose data ends exactly where the stream does is looked at
    // as every other one is.
    const QByteArray page = textRegionStream(false, 20).left(30);
    QTest::newRow("a halftone region ending the stream")
        << page + testing_support::jbig2Segment(1, 22, 1, QByteArray(30, '\0')) << false;
    QTest::newRow("a generic region past the budget, ending the stream")
        << page + testing_support::jbig2Segment(
                      1, 38, 1,
                      QByteArray::fromHex("0001000000010000000000000000000000") +
                          QByteArray(12, '\0')) // 65536 x 65536
        << false;
}

// What the decoder is given is looked at first, segment by segment: kinds a
// picture of a code is not made of, and counts it never needs, are refused
// before any decoding starts.
void TestEinvoiceReaders::jbig2SegmentsLookedAt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, acceptable);
    QCOMPARE(jbig2_image::acceptable(bytes, 40e6), acceptable);
}

// Any of the three forms, told by its content: the payload, the buyer where
// the file names one, and the whole file's bytes for the claim.
void TestEinvoiceReaders::fileKeepsItsBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("buyer");
    QTest::addColumn<QString>("withTax"); // the file's 价税合计, where it gives one
    QTest::addColumn<QString>("trip");
    QTest::newRow("xml") << "a.xml" << XmlSample().bytes() << kSamplePayload << kBuyer << "20000.00"
                         << "";
    QTest::newRow("older xml") << "a.xml" << OlderXmlSample().bytes() << kOlderFields << kBuyer
                               << "526.00"
                               << "";
    QTest::newRow("ofd with the older xml attached")
        << "a.ofd"
        << testing_support::zipArchive(
               {{"OFD.xml", testing_support::ofdRoot({})},
                {"Doc_0/Attachs/original_invoice.xml", OlderXmlSample().bytes()}})
        << kOlderFields << kBuyer << "526.00"
        << "";
    QTest::newRow("xbrl") << "inv_ord_issuer_20220901_1.xml" << XbrlSample().bytes()
                          << "01,10,033002100611,05214427,510.68,20220901,61245386712049312873,"
                          << kBuyer << "526.00"
                          << "";
    QTest::newRow("ofd with an xbrl instance attached")
        << "b.ofd"
        << testing_support::zipArchive(
               {{"OFD.xml", testing_support::ofdRoot({})},
                {"Doc_0/Attachs/inv_ord_issuer_20220901_1.xml", XbrlSample().bytes()}})
        << "01,10,033002100611,05214427,510.68,20220901,61245386712049312873," << kBuyer << "526.00"
        << "";
    QTest::newRow("xml with a BOM, named .txt")
        << "a.txt" << QByteArray("\xEF\xBB\xBF") + XmlSample().bytes() << kSamplePayload << kBuyer
        << "20000.00"
        << "";
    QTest::newRow("ofd") << "a.ofd"
                         << testing_support::zipArchive(
                                {{"OFD.xml", testing_support::ofdRoot({})},
                                 {"Doc_0/Res/q.png", testing_support::png(testing_support::qrImage(
                                                         kOtherPayload, 3))}})
                         << kOtherPayload << ""
                         << ""
                         << "";
    // A railway ticket: its XBRL alone, attached to an OFD, and attached to
    // a PDF (as 12306 issues it) whose QR code gives the payload.
    const QByteArray rai = testing_support::railwaySample().bytes();
    const QString ticket = QStringLiteral("01,51,,24119000000012345678,553.00,20261120,,");
    const QString trip = QStringLiteral("G20 杭州东→北京南");
    QTest::newRow("railway xbrl") << "rai_issuer_1.xml" << rai << ticket << kBuyer << "553.00"
                                  << trip;
    QTest::newRow("railway ofd") << "t.ofd"
                                 << testing_support::zipArchive(
                                        {{"OFD.xml", testing_support::ofdRoot({})},
                                         {"Doc_0/Attachs/rai_issuer_1.xml", rai}})
                                 << ticket << kBuyer << "553.00" << trip;
    // As the railway issues it: its seal an ofd:Signature (signed bytes
    // beside it, no stamp annotation), a page that adds 下载次数 to the print.
    QByteArray signedRoot = testing_support::ofdRoot({});
    signedRoot.replace("</ofd:DocRoot>",
                       "</ofd:DocRoot><ofd:Signatures>Doc_0/Signs/Signatures.xml</ofd:Signatures>");
    QTest::newRow("railway ofd, signed, with a download count")
        << "t.ofd"
        << testing_support::zipArchive(
               {{"OFD.xml", signedRoot},
                {"Doc_0/Signs/Signatures.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Signatures "
                 "xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:MaxSignId>1</ofd:MaxSignId>"
                 "<ofd:Signature ID=\"1\" Type=\"Seal\" BaseLoc=\"Sign_0/Signature.xml\"/>"
                 "</ofd:Signatures>"},
                {"Doc_0/Signs/Sign_0/Signature.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Signature "
                 "xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:SignedInfo><ofd:Provider "
                 "ProviderName=\"x\"/><ofd:StampAnnot ID=\"1\" PageRef=\"1\" "
                 "Boundary=\"0 0 40 40\"/></ofd:SignedInfo><ofd:SignedValue>SignedValue.dat"
                 "</ofd:SignedValue></ofd:Signature>"},
                {"Doc_0/Signs/Sign_0/SignedValue.dat", QByteArray("\x30\x82\x01\x00\xff\x00", 6)},
                {"Doc_0/Pages/Page_0/Content.xml",
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Page "
                                "xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:Content><ofd:Layer>"
                                "<ofd:TextObject ID=\"9\" Boundary=\"0 0 50 5\" Font=\"3\" "
                                "Size=\"3\"><ofd:TextCode X=\"0\" Y=\"3\">下载次数：2"
                                "</ofd:TextCode></ofd:TextObject></ofd:Layer></ofd:Content>"
                                "</ofd:Page>")
                     .toUtf8()},
                {"Doc_0/Attachs/rai_issuer_1.xml", rai}})
        << ticket << kBuyer << "553.00" << trip;
    const QString coded = QStringLiteral("01,51,,24119000000012345678,553.00,20261120,,1A2B");
    QTest::newRow("railway pdf, its code and its attachment")
        << "t.pdf" << pdfWithAttachment(coded, rai) << coded << kBuyer << "553.00" << trip;
    QTest::newRow("railway pdf, no code: the attachment")
        << "t.pdf" << pdfWithAttachment(QString(), rai) << ticket << kBuyer << "553.00" << trip;
    // An attachment speaks only for the invoice of its own number: a code of
    // another ticket takes nothing from it.
    const QString another = QStringLiteral("01,51,,24119000000087654321,553.00,20261120,,1A2B");
    QTest::newRow("railway pdf, its code another ticket's")
        << "t.pdf" << pdfWithAttachment(another, rai) << another << ""
        << ""
        << "";
    QTest::newRow("ofd, its code another invoice's attachment")
        << "c.ofd"
        << testing_support::zipArchive(
               {{"OFD.xml", testing_support::ofdRoot({})},
                {"Doc_0/Res/q.png",
                 testing_support::png(testing_support::qrImage(kOtherPayload, 3))},
                {"Doc_0/Attachs/rai_issuer_1.xml", rai}})
        << kOtherPayload << ""
        << ""
        << "";
    // An attachment is data, not a whole invoice file: past 1 MB it is not read.
    QTest::newRow("an attachment of 2 MB")
        << "t.pdf" << pdfWithAttachment(coded, rai + QByteArray(2 << 20, ' ')) << coded << ""
        << ""
        << "";
    // 50 MB that the PDF says are 100 bytes: dropped once past the bound.
    QTest::newRow("an attachment that inflates past its bound")
        << "t.pdf" << declaringSmall(pdfWithAttachment(coded, rai + QByteArray(50 << 20, ' ')))
        << coded << ""
        << ""
        << "";
}

void TestEinvoiceReaders::fileKeepsItsBytes()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, payload);
    QFETCH(QString, buyer);
    QFETCH(QString, withTax);
    QFETCH(QString, trip);
    testing_support::TempFolder folder;
    const QString path = folder.file(name);
    testing_support::writeBytes(path, bytes);
    const InvoiceFile::Read read = InvoiceFile(QrPayload::rule(digitalTypes())).read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(read->payload, payload);
    QCOMPARE(read->buyerTaxnum, buyer);
    QCOMPARE(read->totalWithTax, withTax);
    QCOMPARE(read->trip, trip);
    QCOMPARE(read->fileName, name);
    QCOMPARE(QCryptographicHash::hash(read->bytes, QCryptographicHash::Sha256),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

void TestEinvoiceReaders::typeMustBeEnabled()
{
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("a.xml"));
    testing_support::writeBytes(path, XmlSample().bytes());
    const InvoiceFile::Read read =
        InvoiceFile(QrPayload::rule()).read(path); // the three original types only
    QCOMPARE(read.error(), QStringLiteral("发票类型未启用：31"));
    QCOMPARE(InvoiceFile::failureNotice(path, read.error()),
             QStringLiteral("未能从文件中读取发票信息：a.xml，发票类型未启用：31"));
}

// An OFD holding two invoices, a document each: a line each, by document;
// a code repeated in the same file is one invoice.
void TestEinvoiceReaders::ofdOfSeveralDocuments()
{
    const QByteArray first = testing_support::png(testing_support::qrImage(kOtherPayload, 3));
    const QByteArray second = testing_support::png(testing_support::qrImage(kSamplePayload, 3));
    const InvoiceFile reader(
        QrPayload::rule(InvoiceTypes::fromSetting(QStringLiteral("31,32"), "user.ini")));
    const auto read = [&reader](const testing_support::ZipEntries& entries) {
        QStringList got;
        const InvoiceFile::ReadAll all =
            reader.readAllBytes(QStringLiteral("两张.ofd"), testing_support::zipArchive(entries),
                                InvoiceFile::Control());
        if (!all)
            return QStringList{all.error()};
        for (const InvoiceFile::Found& f : *all)
            got << QString::number(f.page) + QLatin1Char('|') + f.payload;
        return got;
    };
    QCOMPARE(read({{"OFD.xml", testing_support::ofdRoot({})},
                   {"Doc_0/Res/image_8.png", first},
                   {"Doc_1/Res/image_8.png", second}}),
             (QStringList{"1|" + kOtherPayload, "2|" + kSamplePayload}));
    QCOMPARE(read({{"OFD.xml", testing_support::ofdRoot({})},
                   {"Doc_0/Res/image_8.png", first},
                   {"Doc_0/Pages/Page_0/code.png", first}}),
             (QStringList{"0|" + kOtherPayload}));
}

QTEST_MAIN(TestEinvoiceReaders)
#include "test_einvoice_readers.moc"
