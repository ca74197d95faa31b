#include "capture/batch_sheet.h"
#include "capture/claim_batch.h"
#include "invoice/invoice_types.h"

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
    void aTripInOneGo();
    void uncheckedLineSaysSoAndKeepsIt();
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

// Two tickets, a hotel and a meal: subtotals by type in the order the types
// first appear, and each ticket's trip its remark unless the batch has one.
void TestClaimBatch::aTripInOneGo()
{
    const InvoiceTypes types = InvoiceTypes::fromSetting(QStringLiteral("32,51"), "user.ini");
    const struct
    {
        const char* payload;
        const char* trip;
    } lines[] = {{"01,51,,24119000000012345678,553.00,20261120,,1A2B", "G20 杭州东→北京南"},
                 {"01,32,,26612000001370829101,480.00,20261121,,", ""},
                 {"01,51,,24119000000012345679,553.00,20261122,,1A2C", "G19 北京南→杭州东"},
                 {"01,32,,26612000001370829102,36.50,20261121,,", ""}};
    ClaimBatch batch;
    for (const auto& l : lines) {
        ClaimBatch::Checked checked;
        checked.status = ClaimBatch::Status::Claimable;
        checked.invoice = QrPayload::parse(QString::fromUtf8(l.payload), types);
        QVERIFY(checked.invoice);
        checked.trip = QString::fromUtf8(l.trip);
        batch.settle(batch.add(QStringLiteral("f")), checked);
    }
    const auto subtotals = batch.subtotals();
    QCOMPARE(subtotals.size(), size_t(2));
    QCOMPARE(subtotals[0].typeName, QStringLiteral("电子发票（铁路电子客票）"));
    QCOMPARE(subtotals[0].count, 2);
    QCOMPARE(subtotals[0].amount, QStringLiteral("1106.00"));
    QCOMPARE(subtotals[1].typeName, QStringLiteral("电子发票（普通发票）"));
    QCOMPARE(subtotals[1].count, 2);
    QCOMPARE(subtotals[1].amount, QStringLiteral("516.50"));

    const auto claims = batch.claims({"张三", "李四", ""}, "20261201", nullptr);
    QCOMPARE(claims.size(), size_t(4));
    QCOMPARE(claims[0].claim.remark, QStringLiteral("G20 杭州东→北京南"));
    QCOMPARE(claims[1].claim.remark, QString());
    QCOMPARE(claims[2].claim.remark, QStringLiteral("G19 北京南→杭州东"));
    const auto named = batch.claims({"张三", "李四", "北京出差"}, "20261201", nullptr);
    QCOMPARE(named[0].claim.remark, QStringLiteral("北京出差"));
}

// A line the check service did not judge is claimable, says so, and its
// claim carries the state; stored, the batch names its claim number.
void TestClaimBatch::uncheckedLineSaysSoAndKeepsIt()
{
    const InvoiceTypes types = InvoiceTypes::fromSetting(QStringLiteral("32"), "user.ini");
    ClaimBatch batch;
    ClaimBatch::Checked checked;
    checked.status = ClaimBatch::Status::Claimable;
    checked.invoice =
        QrPayload::parse(QStringLiteral("01,32,,26612000001370829101,480.00,20261121,,"), types);
    checked.unchecked = QStringLiteral("未核验：核验服务未在时限内应答");
    batch.settle(batch.add(QStringLiteral("f")), checked);
    QCOMPARE(batch.statusText(0), QStringLiteral("可报销（未核验）"));
    std::vector<int> rows;
    const auto claims = batch.claims({"张三", "", ""}, "20261201", &rows);
    QCOMPARE(claims.at(0).claim.unchecked, checked.unchecked);
    batch.markStored(rows, QStringLiteral("20261201-004"));
    QCOMPARE(batch.totalsText(), QStringLiteral("共 1 张，已报销 1 张，二维码金额合计 480.00 元，"
                                                "报销单号 20261201-004"));
    batch.clear();
    QVERIFY(batch.claimNo().isEmpty());
}

QTEST_GUILESS_MAIN(TestClaimBatch)
#include "test_claim_batch.moc"
