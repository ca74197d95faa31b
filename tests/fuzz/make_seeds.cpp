// Writes the fuzz targets' seed corpora from the tests' own cases:
// make_fuzz_seeds tests/fuzz/corpus (each target's files in its folder).
#include "support/einvoice_files.h"
#include "support/invoice_list_files.h"
#include "support/invoice_pdf.h"
#include "support/jbig2_writer.h"
#include "support/sample_invoice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <string>

namespace {

using namespace std::string_literals;
using testing_support::kSamplePayload;
using testing_support::XmlSample;
using testing_support::ZipEntries;

const QString kDigitalPayload = QStringLiteral("01,32,,24322000000489101796,20000.00,20241205,,");

// Each seed is named by its content, as libFuzzer names what it adds.
void seed(const QString& corpus, const QString& target, const QByteArray& bytes)
{
    const QString dir = corpus + QLatin1Char('/') + target;
    QDir().mkpath(dir);
    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
    testing_support::writeBytes(dir + QLatin1Char('/') + name, bytes);
}

// A one-page PDF drawn with plain rectangles in an uncompressed content
// stream, so that mutations reach the page description itself.
QByteArray plainPdf(const QString& payload)
{
    const auto modules = testing_support::qrModules(payload);
    QByteArray content = "0 g\n";
    for (size_t y = 0; y < modules.size(); ++y)
        for (size_t x = 0; x < modules[y].size(); ++x)
            if (modules[y][x])
                content += QByteArray::number(40 + 2 * static_cast<int>(x)) + ' ' +
                           QByteArray::number(780 - 2 * static_cast<int>(y)) + " 2 2 re\n";
    content += "f\n";
    return testing_support::pdfOfObjects(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
         "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
             "endstream"});
}

// The bytes a writer of the tests' samples puts in a file.
QByteArray written(const std::function<void(const QString& path)>& write)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("seed.pdf"));
    write(path);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

QByteArray writtenPdf(const QStringList& pages)
{
    return written(
        [&pages](const QString& path) { testing_support::writeInvoicePdf(path, pages); });
}

QByteArray pagesPdf(const std::vector<testing_support::InvoicePage>& pages)
{
    return written(
        [&pages](const QString& path) { testing_support::writeInvoicePdfPages(path, pages); });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);

    for (const QString& payload :
         {kSamplePayload, kDigitalPayload,
          QStringLiteral("01，10，033001900211，12345678，100.00，20210316，1234，ABCD，"),
          QStringLiteral("01,11,1,2,3,4,5,6,"), QStringLiteral(",01,,,,,,,"),
          QStringLiteral("01,04,1,2,3,4,5,6,𠀀,"), QStringLiteral("hello"), QString(),
          QStringLiteral("01,32, ,23952000000059262590,293.20,20231223, ,0D5B"),
          QStringLiteral("https://bcfp.shenzhen.chinatax.gov.cn/verify/scan?hash=00a1&"
                         "bill_num=29554063&total_amount=29550")})
        seed(corpus, QStringLiteral("qr_payload"), payload.toUtf8());

    for (const char* ini :
         {"[Info]\ncorpname = 杭州示例科技有限公司\ntaxnum = 91330106MA2H8K3L7Q\n\n[Claims]\n"
          "types = 08,31,32\nremember = on\nconfirm_saves: off\n",
          "\xEF\xBB\xBF[Info]\r\ncorpname=x\r\n; comment\r\n[Claims]\r\ntypes=31\r\n",
          "# only a comment\n[connect]\nhost = 127.0.0.1\nport = 9000\n"})
        seed(corpus, QStringLiteral("ini_file"), QByteArray(ini));

    // The first byte picks the exchange (1: news) and whether it timed out (2).
    for (const std::string& reply :
         {"\x00\"1.0.0\""s, "\x01[[\"标题\",\"https://example.com/a\"],[\"b\",\"javascript:x\"]]"s,
          "\x01[[\"<b>x</b>\",\"http://h/\"]]"s, "\x02[\"x\""s, "\x00{\"a\":1}"s, "\x03"s})
        seed(corpus, QStringLiteral("service_reply"), QByteArray::fromStdString(reply));

    for (const char* body :
         {R"({"message":"ok"})", R"({"message":"ok","data":{"gfsbh_dzfp":"X"}})",
          R"({"message":"ok","data":{"gfsbh_dzfp":"X","message":"该发票已被红冲"}})",
          R"({"message":"ok","data":{"gfsbh_dzfp":"","gfsbh_pp":"X"}})",
          R"({"message":"ok","data":{"je_dzfp":"120.00","je_pp":100.0}})",
          R"({"message":"ok","data":{"gfsbh_dzfp":"91330106MA2H8K3L7Q","message":"x"}})",
          R"([{"message":"x"}])"})
        seed(corpus, QStringLiteral("check_answer"), QByteArray(body));

    XmlSample prefixed;
    prefixed.prefix = QStringLiteral("fp:");
    XmlSample ordinary;
    ordinary.label = QStringLiteral("02");
    ordinary.issueTime = QStringLiteral("2024年12月05日");
    XmlSample declared;
    declared.header = QStringLiteral("<!DOCTYPE a [<!ENTITY x \"y\">]>");
    for (const XmlSample& xml : {XmlSample(), prefixed, ordinary, declared})
        seed(corpus, QStringLiteral("xml_invoice"), xml.bytes());
    testing_support::OlderXmlSample older;
    seed(corpus, QStringLiteral("xml_invoice"), older.bytes());
    older.graphCode = testing_support::png(testing_support::qrImage(kSamplePayload, 2));
    seed(corpus, QStringLiteral("xml_invoice"), older.bytes());
    testing_support::XbrlSample xbrl;
    seed(corpus, QStringLiteral("xml_invoice"), xbrl.bytes());
    seed(corpus, QStringLiteral("xml_invoice"), testing_support::railwaySample().bytes());
    seed(corpus, QStringLiteral("xml_invoice"), testing_support::airSample().bytes());

    const std::vector<std::pair<QString, QString>> data = {
        {"发票号码", "24322000000489101796"},
        {"开票日期", "2024年12月05日"},
        {"合计金额", "17699.12"},
        {"合计税额", "2300.88"},
        {"购买方纳税人识别号", "91330106MA2H8K3L7Q"},
        {"发票类型", "电子发票（增值税专用发票）"}};
    const QByteArray code = testing_support::png(testing_support::qrImage(kDigitalPayload, 2));
    for (const ZipEntries& entries :
         {ZipEntries{{"OFD.xml", testing_support::ofdRoot(data)}},
          ZipEntries{{"OFD.xml", testing_support::ofdRoot({})}, {"Doc_0/Res/image_80.png", code}},
          ZipEntries{{"OFD.xml", testing_support::ofdRoot({{"发票号码", "1"}})},
                     {"Doc_0/Attachs/invoice.xml", XmlSample().bytes()}},
          ZipEntries{{"OFD.xml", testing_support::ofdRoot({})},
                     {"Doc_0/Res/image_8.jb2",
                      testing_support::jbig2Bytes(testing_support::qrImage(kDigitalPayload, 2))}}})
        seed(corpus, QStringLiteral("ofd_invoice"), testing_support::zipArchive(entries));

    seed(corpus, QStringLiteral("picture_invoice"),
         testing_support::png(testing_support::qrImage(kSamplePayload, 2)));
    seed(corpus, QStringLiteral("picture_invoice"),
         testing_support::png(testing_support::qrImage(kDigitalPayload, 2, 20)));
    // JBIG2, which the picture reader falls back to: a file and a bare stream.
    seed(corpus, QStringLiteral("picture_invoice"),
         testing_support::jbig2Bytes(testing_support::qrImage(kSamplePayload, 1)));
    seed(corpus, QStringLiteral("picture_invoice"),
         testing_support::jbig2Bytes(testing_support::qrImage(kSamplePayload, 1), false));
    seed(corpus, QStringLiteral("pdf_invoice"), plainPdf(kSamplePayload));
    seed(corpus, QStringLiteral("pdf_invoice"), plainPdf(QStringLiteral("hello")));
    seed(corpus, QStringLiteral("pdf_invoice"), writtenPdf({QString(), kDigitalPayload}));
    // A ticket's text in a font neither embedded nor mapped, its bytes GBK.
    seed(corpus, QStringLiteral("pdf_invoice"),
         testing_support::gbkTextPdf({QStringLiteral("电子发票（铁路电子客票）"),
                                      QStringLiteral("发票号码：24119000000012345678"),
                                      QStringLiteral("开票日期：2026年11月20日"),
                                      QStringLiteral("合 计 ￥507.34 ￥45.66"),
                                      QStringLiteral("（小写）￥553.00")}));
    // Two blockchain invoices merged into one file: links and their pages' text.
    seed(corpus, QStringLiteral("pdf_invoice"),
         pagesPdf({testing_support::blockchainPage("29554063"),
                   testing_support::blockchainPage("29554064")}));

    // The tax platform's list: a workbook of both sheets, its CSV, a bulk download.
    {
        using namespace testing_support;
        const std::vector<ListRow> rows = {
            {text("发票代码"), text("发票号码"), text("数电发票号码"), text("开票日期"),
             text("金额"), text("价税合计"), text("发票状态"), text("入账状态")},
            {text(""), text(""), text("24322000000489101796"), text("2026-12-01"),
             number("17699.12"), number("20000"), text("正常"), inlined("已入账（扣税）")},
            {text("033001900211"), text("10000002"), text(""), number("46359"), text("100.00"),
             text("113.00"), text("已红冲"), text("未入账")},
            {text("合计"), text(""), text(""), text(""), number("17799.12"), number("20113")}};
        const QByteArray book = listWorkbook({{QStringLiteral("信息汇总表"), {{text("税率")}}},
                                              {QStringLiteral("发票基础信息"), rows}});
        seed(corpus, QStringLiteral("invoice_list"), book);
        seed(corpus, QStringLiteral("invoice_list"), listCsv(rows));
        seed(corpus, QStringLiteral("invoice_list"),
             zipArchive({{"a.pdf", "%PDF"}, {"全量发票查询导出结果.xlsx", book}}));
    }

    // Texts end at a lone backslash; the last byte picks the number of columns.
    for (const std::string& cells :
         {"\x03"
          "abc\\def"s,
          "\x08报销人\\核验人\x00\\a<b>&\""s, "\x01\xF0\x9F\x98\x80\xED\xA0\x80"s})
        seed(corpus, QStringLiteral("workbook_writer"), QByteArray::fromStdString(cells));
    return 0;
}
