#include "einvoice/original_pages.h"
#include "invoice/qr_payload.h"
#include "sheets/print_preview.h"
#include "support/einvoice_files.h"
#include "support/invoice_pdf.h"
#include "support/sample_invoice.h"
#include "support/test_support.h"

#include <QFile>
#include <QPrinter>
#include <QtTest>

#include <memory>
#include <poppler-qt5.h>

// A claim printed as the office files it: the sheet, then each kept
// original, two to a page: a PDF's pages and pictures as they are, an XML
// or OFD invoice as a page of its fields.
class TestPrintPreview : public QObject
{
    Q_OBJECT

private slots:
    void originalsAsPages_data();
    void originalsAsPages();
    void sheetThenTwoOriginalsAPage();

private:
    static InvoiceFile reader()
    {
        return InvoiceFile(QrPayload::rule(InvoiceTypes::fromSetting("31,32", "user.ini")));
    }
};

void TestPrintPreview::originalsAsPages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("image");
    QTest::addColumn<QString>("field"); // a line of the page of fields
    testing_support::TempFolder folder;
    const QString pdf = folder.file(QStringLiteral("a.pdf"));
    testing_support::writeInvoicePdf(pdf, {testing_support::kSamplePayload});
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTest::newRow("PDF") << "a.pdf" << file.readAll() << true << "";
    QTest::newRow("picture") << "a.png"
                             << testing_support::png(
                                    testing_support::qrImage(testing_support::kSamplePayload, 4))
                             << true << "";
    QTest::newRow("XML") << "a.xml" << testing_support::XmlSample().bytes() << false
                         << "发票号码：24322000000489101796";
    QTest::newRow("unreadable") << "a.xml" << QByteArray("<nothing/>") << false
                                << "电子发票原件：a.xml";
}

void TestPrintPreview::originalsAsPages()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, image);
    QFETCH(QString, field);
    const auto pages = original_pages::of(name, bytes, reader());
    QCOMPARE(pages.size(), size_t(1));
    QCOMPARE(!pages[0].image.isNull(), image);
    if (!field.isEmpty())
        QVERIFY2(pages[0].fields.contains(field), qPrintable(pages[0].fields.join('|')));
}

void TestPrintPreview::sheetThenTwoOriginalsAPage()
{
    testing_support::TempFolder folder;
    const QString out = folder.file(QStringLiteral("claim.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    printer.setPageOrientation(QPageLayout::Portrait);
    const auto xml =
        original_pages::of(QStringLiteral("a.xml"), testing_support::XmlSample().bytes(), reader());
    print_preview::Originals originals;
    for (int i = 0; i < 3; ++i)
        originals.push_back(xml.front());
    print_preview::paint(&printer, QStringLiteral("<h3>报销单</h3><p>报销单号：20270104-001</p>"),
                         originals);
    QFile written(out);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const std::unique_ptr<Poppler::Document> doc(
        Poppler::Document::loadFromData(written.readAll()));
    QVERIFY(doc);
    QCOMPARE(doc->numPages(), 1 + 2); // the sheet, then three originals on two pages
    const std::unique_ptr<Poppler::Page> sheet(doc->page(0));
    QVERIFY(sheet->text(QRectF()).contains(QStringLiteral("20270104-001")));
    const std::unique_ptr<Poppler::Page> second(doc->page(1));
    QCOMPARE(second->text(QRectF()).count(QStringLiteral("24322000000489101796")), 2);
}

QTEST_MAIN(TestPrintPreview)
#include "test_print_preview.moc"
