#include "capture/batch_sheet.h"
#include "capture/claim_batch.h"
#include "capture/invoice_types.h"

#include <QtTest>

// The batch's totals: the amounts the invoices' codes carry, and the total
// with tax where every counted line knows it.
class TestClaimBatch : public QObject
{
    Q_OBJECT

private slots:
    void totalsSayWhatTheyAdd_data();
    void totalsSayWhatTheyAdd();
    void sourceNamesTheTrip();
};

namespace {

struct LineCase
{
    QString payload;
    QString totalWithTax; // what the line's file gave
    ClaimBatch::Status status = ClaimBatch::Status::Claimable;
};

} // namespace

Q_DECLARE_METATYPE(std::vector<LineCase>)

void TestClaimBatch::totalsSayWhatTheyAdd_data()
{
    QTest::addColumn<std::vector<LineCase>>("lines");
    QTest::addColumn<QString>("text");
    const QString digital = QStringLiteral("01,32,,24322000000489101796,20000.00,20241205,,");
    const QString coded = QStringLiteral("01,10,033002100611,05214427,510.68,20220505,,");
    const QString otherCoded = QStringLiteral("01,10,033002100611,05214428,100,20220505,,");
    QTest::newRow("fully digital: the same total")
        << std::vector<LineCase>{{digital, {}}}
        << "共 1 张，可报销 1 张，二维码金额合计 20000.00 元";
    QTest::newRow("with a code, its file's total")
        << std::vector<LineCase>{{digital, {}}, {coded, "526.00"}}
        << "共 2 张，可报销 2 张，二维码金额合计 20510.68 元，价税合计 20526.00 元";
    QTest::newRow("with a code, total unknown")
        << std::vector<LineCase>{{coded, "526.00"}, {otherCoded, {}}}
        << "共 2 张，可报销 2 张，二维码金额合计 610.68 元";
    QTest::newRow("only claimable lines count")
        << std::vector<LineCase>{{coded, "526.00"}, {otherCoded, {}, ClaimBatch::Status::NotOwn}}
        << "共 2 张，可报销 1 张，二维码金额合计 510.68 元，价税合计 526.00 元";
    QTest::newRow("nothing claimable")
        << std::vector<LineCase>{{coded, "526.00", ClaimBatch::Status::Claimed}}
        << "共 1 张，可报销 0 张，二维码金额合计 0.00 元";
}

void TestClaimBatch::totalsSayWhatTheyAdd()
{
    QFETCH(std::vector<LineCase>, lines);
    QFETCH(QString, text);
    const InvoiceTypes types = InvoiceTypes::fromSetting(QStringLiteral("10,31,32"), "user.ini");
    ClaimBatch batch;
    for (const LineCase& l : lines) {
        const auto invoice = QrPayload::parse(l.payload, types);
        QVERIFY(invoice);
        ClaimBatch::Checked checked;
        checked.status = l.status;
        checked.invoice = invoice;
        checked.totalWithTax = l.totalWithTax;
        batch.settle(batch.add(QStringLiteral("a.ofd")), checked);
    }
    QCOMPARE(batch.totalsText(), text);
}

// A ticket's line names its file, where it was read, and the trip.
void TestClaimBatch::sourceNamesTheTrip()
{
    const InvoiceTypes types = InvoiceTypes::fromSetting(QStringLiteral("51"), "user.ini");
    ClaimBatch batch;
    ClaimBatch::Checked checked;
    checked.status = ClaimBatch::Status::Claimable;
    checked.invoice = QrPayload::parse(
        QStringLiteral("01,51,,24119000000012345678,553.00,20261120,,1A2B"), types);
    checked.readFrom = QStringLiteral("二维码");
    checked.trip = QStringLiteral("G20 杭州东→北京南");
    batch.settle(batch.add(QStringLiteral("t.pdf")), checked);
    QCOMPARE(BatchSheet::lineText(batch, 0, BatchSheet::ColumnSource),
             QStringLiteral("t.pdf（二维码） G20 杭州东→北京南"));
    QCOMPARE(BatchSheet::lineText(batch, 0, BatchSheet::ColumnType),
             QStringLiteral("电子发票（铁路电子客票）"));
}

QTEST_GUILESS_MAIN(TestClaimBatch)
#include "test_claim_batch.moc"
