#include "einvoice/blockchain_link.h"
#include "einvoice/invoice_file.h"
#include "einvoice/pdf_invoice.h"
#include "einvoice/photo_codes.h"
#include "einvoice/qr_image.h"
#include "invoice/qr_payload.h"
#include "support/einvoice_files.h"
#include "support/invoice_pdf.h"
#include "support/invoice_photo.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSizeF>
#include <QtTest>

#include <poppler-qt5.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace {

const QString kType10 =
    QStringLiteral("01,10,033001900211,12345678,100.00,20210316,12345678901234567890,ABCD,");
const QString kType32 = QStringLiteral("01,32,,26612000001370829031,4099.00,20260710,,4D8B");

InvoiceFile reader()
{
    return InvoiceFile(
        QrPayload::rule(InvoiceTypes::fromSetting(QStringLiteral("08,31,32"), "user.ini")));
}

// A picture in `format` ("PNG", "JPG") of `image`.
QByteArray encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A phone's photo of a printed invoice: grey paper with grain, the code
// turned by some degrees and small in the frame, saved as a JPEG.
QImage photoOf(const QString& payload)
{
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(QColor(0xB8, 0xB4, 0xAC));
    QRandomGenerator grain(7); // the same grain every run
    for (int y = 0; y < photo.height(); y += 2)
        for (int x = 0; x < photo.width(); x += 2) {
            const int g = 0xA8 + int(grain.bounded(32));
            photo.setPixel(x, y, qRgb(g, g - 4, g - 12));
        }
    QPainter p(&photo);
    p.drawImage(900, 500, testing_support::qrImage(payload, 4, 17));
    return photo;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<testing_support::InvoicePage>)

class TestInvoiceFile : public QObject
{
    Q_OBJECT

private slots:
    void samples_data();
    void samples();
    void bounds_data();
    void bounds();
    void sizeBound_data();
    void sizeBound();
    void renderDpi_data();
    void renderDpi();
    void stopsWhenTold();
    void largePagesShareOneBudget();
    void twoCodesOnAPage_data();
    void twoCodesOnAPage();
    void damagedAndMissing();
    void hostileFiles_data();
    void hostileFiles();
    void pictures_data();
    void pictures();
    void textLayer_data();
    void textLayer();
    void decoderTable_data();
    void decoderTable();
    void photoNeedsTheHarderSearch();
    void gbkContentWhereTheTextLayerIsNoise();
    void severalInvoices_data();
    void severalInvoices();
};

void TestInvoiceFile::samples_data()
{
    QTest::addColumn<QStringList>("pages"); // each page's code; empty: none
    QTest::addColumn<QString>("payload");   // empty: not read
    QTest::addColumn<QString>("failure");
    QTest::newRow("type 10") << QStringList{kType10} << kType10 << "";
    QTest::newRow("type 32") << QStringList{kType32} << kType32 << "";
    QTest::newRow("no code") << QStringList{QString()} << ""
                             << "文件中没有二维码";
    QTest::newRow("not an invoice") << QStringList{"https://example.com/"} << ""
                                    << "二维码不是可接受的发票信息";
    QTest::newRow("code on the second page") << QStringList{QString(), kType10} << kType10 << "";
    // A page whose code is no invoice's (a cover, a link) stands for none.
    QTest::newRow("a page of another code, then the invoice")
        << QStringList{"hello", kType10} << kType10 << "";
}

void TestInvoiceFile::samples()
{
    QFETCH(QStringList, pages);
    QFETCH(QString, payload);
    QFETCH(QString, failure);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("invoice.pdf"));
    testing_support::writeInvoicePdf(path, pages);
    const InvoiceFile::Read read = reader().read(path);
    QCOMPARE(read.ok(), failure.isEmpty());
    QCOMPARE(read.ok() ? read->payload : QString(), payload);
    QCOMPARE(read.error(), failure);
}

// What keeps a hostile file from holding the program: the first 5 pages
// only, and no file over 20 MB.
void TestInvoiceFile::bounds_data()
{
    QTest::addColumn<int>("codePage"); // from 0
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("failure");
    QTest::newRow("code on the fifth page") << 4 << 7 << "";
    QTest::newRow("code on the sixth page") << 5 << 7 << "文件中没有二维码";
}

void TestInvoiceFile::bounds()
{
    QFETCH(int, codePage);
    QFETCH(int, pages);
    QFETCH(QString, failure);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("long.pdf"));
    QStringList codes;
    for (int i = 0; i < pages; ++i)
        codes << (i == codePage ? kType10 : QString());
    testing_support::writeInvoicePdf(path, codes);
    std::vector<int> tried;
    const InvoiceFile::Read read =
        reader().read(path, {[&tried](int page) { tried.push_back(page); }, nullptr});
    QCOMPARE(read.error(), failure);
    QVERIFY(int(tried.size()) <= PdfInvoice::kMaxPages);
}

void TestInvoiceFile::sizeBound_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("failure");
    QTest::newRow("exactly 20 MB") << InvoiceFile::kMaxBytes << "文件已损坏或不是 PDF 文件";
    QTest::newRow("one byte over") << InvoiceFile::kMaxBytes + 1 << "文件超过 20 MB";
}

// A file of 20 MB is read (here: found to be no PDF); one byte more is not.
void TestInvoiceFile::sizeBound()
{
    QFETCH(qint64, size);
    QFETCH(QString, failure);
    testing_support::TempFolder folder;
    const QString large = folder.file(QStringLiteral("large.pdf"));
    QFile file(large);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    file.close();
    QCOMPARE(reader().read(large).error(), failure);
}

void TestInvoiceFile::renderDpi_data()
{
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<double>("pixelsLeft");
    QTest::addColumn<double>("dpi");
    QTest::newRow("A4") << QSizeF(595, 842) << PdfInvoice::kMaxPixels << 200.0;
    QTest::newRow("A3") << QSizeF(842, 1191) << PdfInvoice::kMaxPixels << 200.0;
    QTest::newRow("4000 pt square") << QSizeF(4000, 4000) << PdfInvoice::kMaxPixels << 113.84;
    QTest::newRow("empty") << QSizeF(0, 0) << PdfInvoice::kMaxPixels << 200.0;
    QTest::newRow("A4, 1 MP left") << QSizeF(595, 842) << 1e6 << 101.72;
    QTest::newRow("A4, nothing left") << QSizeF(595, 842) << -5.0 << 0.0;
}

void TestInvoiceFile::renderDpi()
{
    QFETCH(QSizeF, points);
    QFETCH(double, pixelsLeft);
    QFETCH(double, dpi);
    const double got = PdfInvoice::renderDpi(points, pixelsLeft);
    QVERIFY2(std::abs(got - dpi) < 0.01, qPrintable(QString::number(got)));
    const double pixels = points.width() / 72 * got * points.height() / 72 * got;
    QVERIFY(pixels <= std::max(pixelsLeft, 0.0) * 1.0001);
}

// Seen while fuzzing: five pages that each take the whole 40 MP took five
// times as long as one. The first spends the file's pixels; no other is rendered.
void TestInvoiceFile::largePagesShareOneBudget()
{
    QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Pages /Kids [3 0 R 3 0 R 3 0 R 3 0 R 3 0 R] /Count 5 >>"
                     " endobj\n3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 6000 6000] >>"
                     " endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("large.pdf"));
    testing_support::writeFile(path, pdf);
    std::vector<int> pages;
    const InvoiceFile::Read read =
        reader().read(path, {[&pages](int page) { pages.push_back(page); }, nullptr});
    QCOMPARE(read.error(), QStringLiteral("文件中没有二维码"));
    QCOMPARE(pages, std::vector<int>{0});
}

void TestInvoiceFile::stopsWhenTold()
{
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("invoice.pdf"));
    testing_support::writeInvoicePdf(path, {QString(), QString(), kType10});
    std::atomic<bool> stop{false};
    const InvoiceFile::Read read =
        reader().read(path, {[&stop](int page) { stop = page >= 1; }, &stop});
    QCOMPARE(read.error(), ReadControl::kCancelled);
}

// A page may carry a web address's code beside the invoice's: whichever
// comes first, the invoice's is taken.
void TestInvoiceFile::twoCodesOnAPage_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    const QString url = QStringLiteral("https://inv-veri.example/check?id=1");
    QTest::newRow("address first") << url << kType10;
    QTest::newRow("invoice first") << kType10 << url;
    QTest::newRow("address first, fully digital") << url << kType32;
}

void TestInvoiceFile::twoCodesOnAPage()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("invoice.pdf"));
    testing_support::writeInvoicePdfCodes(path, {{left, right}});
    const InvoiceFile::Read read = reader().read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(read->payload, left.startsWith(QLatin1String("https")) ? right : left);
}

void TestInvoiceFile::damagedAndMissing()
{
    testing_support::TempFolder folder;
    const QString damaged = folder.file(QStringLiteral("damaged.pdf"));
    testing_support::writeInvoicePdf(damaged, {kType10});
    QByteArray bytes = testing_support::readFile(damaged);
    testing_support::writeFile(damaged, bytes.left(bytes.size() / 3));
    QCOMPARE(reader().read(damaged).error(), QStringLiteral("文件已损坏或不是 PDF 文件"));
    testing_support::writeFile(damaged, "not a pdf at all");
    QCOMPARE(reader().read(damaged).error(), QStringLiteral("文件已损坏或不是 PDF 文件"));
    QCOMPARE(reader().read(folder.file(QStringLiteral("none.pdf"))).error(),
             QStringLiteral("文件不存在"));
    QCOMPARE(InvoiceFile::failureNotice(damaged, QStringLiteral("文件不存在")),
             QStringLiteral("未能从文件中读取发票二维码：damaged.pdf，文件不存在"));

    // Encrypted with a password to open it (qpdf, a test tool).
    const QString plain = folder.file(QStringLiteral("plain.pdf"));
    const QString locked = folder.file(QStringLiteral("locked.pdf"));
    testing_support::writeInvoicePdf(plain, {kType10});
    QCOMPARE(QProcess::execute(QStringLiteral("qpdf"),
                               {"--encrypt", "user", "owner", "256", "--", plain, locked}),
             0);
    QCOMPARE(reader().read(locked).error(), QStringLiteral("文件已加密"));
}

// Files that once held the fuzzer: each still gets its plain answer (how
// long they take is measured by make bench).
void TestInvoiceFile::hostileFiles_data()
{
    QTest::addColumn<QString>("file"); // in tests/einvoice/data
    QTest::addColumn<QString>("failure");
    // Two pages, the second with a damaged /MediaBox key and a font size
    // that makes Poppler allocate 2.5 GB of glyph caches it never fills.
    QTest::newRow("huge glyph cache") << "huge-glyph-cache.pdf"
                                      << "文件中没有二维码";
}

void TestInvoiceFile::hostileFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, failure);
    const QString path = QStringLiteral(KOVIRA_TEST_DATA "/") + file;
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(reader().read(path).error(), failure);
}

void TestInvoiceFile::decoderTable_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<qreal>("degrees");
    for (int module : {2, 4, 8})
        for (qreal degrees : {0.0, 90.0, 180.0, 7.0})
            QTest::addRow("%d px, %g degrees", module, degrees) << module << degrees;
}

void TestInvoiceFile::decoderTable()
{
    QFETCH(int, module);
    QFETCH(qreal, degrees);
    QCOMPARE(qr_image::decode(testing_support::qrImage(kType10, module, degrees)),
             QStringList{kType10});
}

// A photo, a screenshot or a scan of the printed invoice: its code is read
// as a rendered page's, whatever the file's name says; a picture too large
// or without a code says so.
void TestInvoiceFile::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("payload"); // empty: not read
    QTest::addColumn<QString>("failure");
    const QImage code = testing_support::qrImage(kType10, 4);
    QTest::newRow("screenshot") << "a.png" << encoded(code, "PNG") << kType10 << "";
    QTest::newRow("photo, turned, JPEG")
        << "IMG_2034.jpg" << encoded(photoOf(kType32), "JPG", 80) << kType32 << "";
    QTest::newRow("a PNG named .jpeg") << "b.jpeg" << encoded(code, "PNG") << kType10 << "";
    // A phone's photo of a paper special invoice: slanted, a shadow across
    // the code, soft and compressed; found in its corner.
    const QString paper = QStringLiteral("01,01,4400154130,12270238,6405.98,20160612,,E236,");
    QTest::newRow("phone photo of paper")
        << "IMG_0612.jpg" << testing_support::invoicePhoto(paper) << paper << "";
    QImage blank(800, 600, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QTest::newRow("no code") << "c.png" << encoded(blank, "PNG") << ""
                             << "图片中没有二维码";
    QTest::newRow("not an invoice")
        << "d.png" << encoded(testing_support::qrImage("https://example.com/", 4), "PNG") << ""
        << "二维码不是可接受的发票信息";
    QTest::newRow("damaged") << "e.png" << QByteArray("\x89PNG\r\n\x1A\n broken") << ""
                             << "文件不是可读的图片，或超过 4000 万像素";
    // 42 megapixels: refused by the header's size, before it is decoded.
    QImage huge(7000, 6000, QImage::Format_Grayscale8);
    huge.fill(Qt::white);
    QTest::newRow("over 40 megapixels") << "f.png" << encoded(huge, "PNG") << ""
                                        << "文件不是可读的图片，或超过 4000 万像素";
}

void TestInvoiceFile::pictures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, payload);
    QFETCH(QString, failure);
    testing_support::TempFolder folder;
    const QString path = folder.file(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const InvoiceFile::Read read = reader().read(path);
    QCOMPARE(read.ok() ? QString() : read.error(), failure);
    if (!read.ok())
        return;
    QCOMPARE(read->payload, payload);
    QCOMPARE(read->bytes, bytes); // kept with the claim as the original
    QCOMPARE(read->fileName, name);
    QCOMPARE(InvoiceFile::readFrom(read->source), QStringLiteral("发票信息读自照片中的二维码"));
}

// A ticket PDF whose text Poppler reads as noise (a font neither embedded
// nor mapped, the bytes GBK): the content's own strings give the invoice.
void TestInvoiceFile::gbkContentWhereTheTextLayerIsNoise()
{
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("12306.pdf"));
    testing_support::writeBytes(
        path, testing_support::gbkTextPdf(
                  {QStringLiteral("电子发票（铁路电子客票）"),
                   QStringLiteral("发票号码：24119000000012345678"),
                   QStringLiteral("开票日期：2026年11月20日"),
                   QStringLiteral("购买方 纳税人识别号：91330106MA2H8K3L7Q"),
                   QStringLiteral("合 计 ￥507.34 ￥45.66"),
                   QStringLiteral("价税合计（大写）伍佰伍拾叁圆整 （小写）￥553.00")}));
    const std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
    QVERIFY(doc);
    const std::unique_ptr<Poppler::Page> page(doc->page(0));
    QVERIFY(!page->text(QRectF()).contains(QStringLiteral("发票号码"))); // noise, as seen
    const InvoiceFile::Read read =
        InvoiceFile(QrPayload::rule(InvoiceTypes::fromSetting(QStringLiteral("51"), "user.ini")))
            .read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(read->payload, QStringLiteral("01,51,,24119000000012345678,553.00,20261120,,"));
    QCOMPARE(read->tax, QStringLiteral("45.66"));
    QCOMPARE(read->buyerTaxnum, QStringLiteral("91330106MA2H8K3L7Q"));
    QCOMPARE(read->source, InvoiceFile::Source::TextLayer);
}

// The photo fixture is one the plain decoding misses: what finds it is the
// harder search.
void TestInvoiceFile::photoNeedsTheHarderSearch()
{
    const QString paper = QStringLiteral("01,01,4400154130,12270238,6405.98,20160612,,E236,");
    const QImage photo = qr_image::read(testing_support::invoicePhoto(paper));
    QVERIFY(!photo.isNull());
    QVERIFY(!qr_image::decode(photo).contains(paper));
    QCOMPARE(photo_codes::find(
                 photo, [&paper](const QString& t) { return t == paper; }, qr_image::kMaxPixels),
             QStringList{paper});
    // Within the budget it is given, or not at all.
    QVERIFY(photo_codes::find(
                photo, [&paper](const QString& t) { return t == paper; }, 1e6)
                .isEmpty());
}

// A PDF without a code is read from its printed text: the amount the
// invoice's code would carry, the buyer the text names.
void TestInvoiceFile::textLayer_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("payload"); // empty: not read
    QTest::addColumn<QString>("buyer");
    const QStringList coded = {"电子发票（普通发票）",
                               "发票代码：033002100611",
                               "发票号码：05214427",
                               "开票日期：2022年05月05日",
                               "购买方 名称：杭州示例科技有限公司 纳税人识别号：91330106MA2H8K3L7Q",
                               "销售方 名称：示例销售有限公司 纳税人识别号：91320000000000001A",
                               "合    计 ¥510.68 ¥15.32",
                               "价税合计（大写） 伍佰贰拾陆圆整 （小写）¥526.00"};
    QTest::newRow("with a code: before tax")
        << coded << "01,10,033002100611,05214427,510.68,20220505,,"
        << "91330106MA2H8K3L7Q";
    QStringList exempt = coded;
    exempt[6] = QStringLiteral("合    计 ¥526.00 ***");
    QTest::newRow("with a code, tax-exempt")
        << exempt << "01,10,033002100611,05214427,526.00,20220505,,"
        << "91330106MA2H8K3L7Q";
    QTest::newRow("fully digital, special: with tax")
        << QStringList{"电子发票（增值税专用发票）", "发票号码：24322000000489101796",
                       "开票日期：2024年12月05日", "合 计 ¥17699.12 ¥2300.88",
                       "价税合计（大写） 贰万圆整 （小写）¥20000.00"}
        << "01,31,,24322000000489101796,20000.00,20241205,,"
        << "";
    QTest::newRow("no number") << QStringList{"开票日期：2022年05月05日", "（小写）¥526.00"} << ""
                               << "";
}

void TestInvoiceFile::textLayer()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, payload);
    QFETCH(QString, buyer);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("converted.pdf"));
    testing_support::writeInvoicePdfText(path, lines);
    const InvoiceFile::Read read = reader().read(path);
    if (payload.isEmpty()) {
        QCOMPARE(read.error(), QStringLiteral("文件中没有二维码"));
        return;
    }
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(read->payload, payload);
    QCOMPARE(read->buyerTaxnum, buyer);
    QCOMPARE(InvoiceFile::sourceName(read->source), QStringLiteral("文字层"));
}

// A file's invoices, page by page: Shenzhen's blockchain invoices read from
// their link and their page's text (never under a guessed code), several
// invoices merged into one PDF each one of its own, a page repeating an
// invoice none more.
void TestInvoiceFile::severalInvoices_data()
{
    using testing_support::blockchainPage;
    using Pages = std::vector<testing_support::InvoicePage>;
    QTest::addColumn<Pages>("pages");
    QTest::addColumn<QStringList>("read"); // page|payload|type|total|tax each; or the refusal
    const QString first = QStringLiteral("01,10,144032209110,29554063,261.50,20220815,,");
    const QString blockchain = QStringLiteral("|深圳电子普通发票|295.50|34.00");
    QTest::newRow("a blockchain invoice")
        << Pages{blockchainPage("29554063")} << QStringList{"0|" + first + blockchain};
    QTest::newRow("no code printed")
        << Pages{blockchainPage("29554063", QString())} << QStringList{blockchain_link::kNoCode};
    QTest::newRow("the link names another number")
        << Pages{blockchainPage("29554063", "144032209110", "29554064")}
        << QStringList{blockchain_link::kOtherNumber};
    QTest::newRow("the link names another total")
        << Pages{blockchainPage("29554063", "144032209110", QString(), "29650")}
        << QStringList{blockchain_link::kOtherTotal};
    QTest::newRow("three blockchain invoices merged")
        << Pages{blockchainPage("29554063"), blockchainPage("29554064"), blockchainPage("29554065")}
        << QStringList{"1|" + first + blockchain,
                       "2|" + QString(first).replace("29554063", "29554064") + blockchain,
                       "3|" + QString(first).replace("29554063", "29554065") + blockchain};
    QTest::newRow("two invoices by their codes")
        << Pages{{{kType10}, {}}, {{}, {}}, {{kType32}, {}}}
        << QStringList{"1|" + kType10 + "|||", "3|" + kType32 + "|||"};
    QTest::newRow("one invoice's code on both its pages")
        << Pages{{{kType10}, {}}, {{kType10}, {}}} << QStringList{"0|" + kType10 + "|||"};
}

void TestInvoiceFile::severalInvoices()
{
    using Pages = std::vector<testing_support::InvoicePage>;
    QFETCH(Pages, pages);
    QFETCH(QStringList, read);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("merged.pdf"));
    testing_support::writeInvoicePdfPages(path, pages);
    const InvoiceFile::ReadAll all = reader().readAll(path);
    QStringList got;
    if (!all)
        got << all.error();
    else
        for (const InvoiceFile::Found& f : *all)
            got << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(f.page)
                       .arg(f.payload, f.typeName, f.totalWithTax, f.tax);
    QCOMPARE(got, read);
    // One invoice read alone is the file's first.
    const InvoiceFile::Read one = reader().read(path);
    QCOMPARE(one.ok(), all.ok());
    if (one)
        QCOMPARE(one->payload, all->front().payload);
}

QTEST_MAIN(TestInvoiceFile)
#include "test_invoice_file.moc"
