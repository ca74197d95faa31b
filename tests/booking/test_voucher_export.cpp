// Vouchers from claims: the 金蝶 KIS workbook and the 用友 U8 text, their
// balance, and the refusals that name what is missing.
#include "booking/voucher_export.h"
#include "platform/ini_file.h"
#include "support/openpyxl_reader.h"
#include "support/test_support.h"

#include <QtTest>

namespace {

// A claim as the search gives it.
Ledger::SearchRow row(const QString& number, const StoredValue& amount, const QString& claimant,
                      const QString& claimNo, const QString& category,
                      const QString& claimDate = QStringLiteral("20261215"))
{
    Ledger::SearchRow r;
    r[0] = StoredValue::fromText(QStringLiteral("033001900211"));
    r[1] = StoredValue::fromText(number);
    r[2] = amount;
    r[Ledger::kWithTaxColumn] = amount; // what was paid, known
    r[4] = StoredValue::fromText(claimant);
    r[5] = StoredValue::fromText(claimDate);
    if (!claimNo.isEmpty())
        r[Ledger::kClaimNoColumn] = StoredValue::fromText(claimNo);
    if (!category.isEmpty())
        r[Ledger::kCategoryColumn] = StoredValue::fromText(category);
    return r;
}

CostLists lists()
{
    return CostLists::from(IniFile::parse(QStringLiteral("[Categories]\n"
                                                         "差旅费 = 6601.02\n"
                                                         "办公费 = 0066\n"
                                                         "招待费 =\n"
                                                         "[Vouchers]\n"
                                                         "credit_account = 2241.01\n")));
}

// A batch of two claims on one category and a third on another, then single
// claims without a claim number: two of one claimant's day, one of another
// claimant that day, one of the first claimant the next day.
std::vector<Ledger::SearchRow> claims()
{
    return {row("1", StoredValue::fromReal(100.1), "张三", "20261215-001", "差旅费"),
            row("2", StoredValue::fromReal(200.2), "张三", "20261215-001", "差旅费"),
            row("3", StoredValue::fromText("25.5"), "张三", "20261215-001", "办公费"),
            row("4", StoredValue::fromReal(25.5), "李四", "", "办公费"),
            row("5", StoredValue::fromInteger(30), "李四", "", "办公费"),
            row("6", StoredValue::fromInteger(8), "王五", "", "办公费"),
            row("7", StoredValue::fromInteger(9), "李四", "", "办公费", "20261216")};
}

} // namespace

Q_DECLARE_METATYPE(StoredValue)

class TestVoucherExport : public QObject
{
    Q_OBJECT

private slots:
    void linesBalancePerVoucher();
    void centsRounded_data();
    void centsRounded();
    void kingdeeWorkbook();
    void u8Text();
    void refusalsNameWhatIsMissing_data();
    void refusalsNameWhatIsMissing();
    void deductibleVatSplitOut_data();
    void deductibleVatSplitOut();
};

void TestVoucherExport::linesBalancePerVoucher()
{
    const auto made = VoucherExport::lines(claims(), lists(), QStringLiteral("王芳"));
    QVERIFY2(made.ok(), qPrintable(made.ok() ? QString() : made.error()));
    QStringList got;
    for (const VoucherExport::Line& l : *made)
        got << QStringLiteral("%1 %2 %3 %4 %5 %6/%7")
                   .arg(l.number)
                   .arg(l.attachments)
                   .arg(l.summary, l.account)
                   .arg(l.accountName.isEmpty() ? QStringLiteral("-") : l.accountName)
                   .arg(VoucherExport::amount(l.debitCents), VoucherExport::amount(l.creditCents));
    QCOMPARE(got, (QStringList{
                      "1 3 张三报销 20261215-001 6601.02 差旅费 300.30/0.00",
                      "1 3 张三报销 20261215-001 0066 办公费 25.50/0.00",
                      "1 3 张三报销 20261215-001 2241.01 - 0.00/325.80",
                      // One claimant's single claims of a day: one voucher.
                      "2 2 李四报销 2 张发票 0066 办公费 55.50/0.00",
                      "2 2 李四报销 2 张发票 2241.01 - 0.00/55.50",
                      "3 1 王五报销 0066 办公费 8.00/0.00", "3 1 王五报销 2241.01 - 0.00/8.00",
                      "4 1 李四报销 0066 办公费 9.00/0.00", "4 1 李四报销 2241.01 - 0.00/9.00"}));
    // Debits equal credits in every voucher; one date, word and maker each.
    std::map<int, qint64> balance;
    for (const VoucherExport::Line& l : *made) {
        balance[l.number] += l.debitCents - l.creditCents;
        QCOMPARE(l.date,
                 l.number == 4 ? QStringLiteral("2026-12-16") : QStringLiteral("2026-12-15"));
        QCOMPARE(l.word, QStringLiteral("记"));
        QCOMPARE(l.maker, QStringLiteral("王芳"));
    }
    for (const auto& [number, left] : balance)
        QCOMPARE(left, qint64(0));
}

void TestVoucherExport::centsRounded_data()
{
    QTest::addColumn<StoredValue>("amount");
    QTest::addColumn<QString>("booked");
    // Amounts a double holds just below their cents: truncating loses one.
    QTest::newRow("1.15") << StoredValue::fromReal(1.15) << "1.15";
    QTest::newRow("0.29") << StoredValue::fromReal(0.29) << "0.29";
    QTest::newRow("2.01") << StoredValue::fromReal(2.01) << "2.01";
    QTest::newRow("4.35 as text") << StoredValue::fromText(QStringLiteral("4.35")) << "4.35";
}

// Each claim is booked to the cent it holds, so a voucher of many such
// lines still balances against the claims.
void TestVoucherExport::centsRounded()
{
    QFETCH(StoredValue, amount);
    QFETCH(QString, booked);
    const auto made = VoucherExport::lines({row("1", amount, "张三", "20261215-001", "差旅费")},
                                           lists(), QString());
    QVERIFY(made.ok());
    QCOMPARE(VoucherExport::amount(made->front().debitCents), booked);
    QCOMPARE(VoucherExport::amount(made->back().creditCents), booked);
}

void TestVoucherExport::kingdeeWorkbook()
{
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("凭证.xlsx"));
    const auto made = VoucherExport::lines(claims(), lists(), QStringLiteral("王芳"));
    QVERIFY(made.ok());
    const Result<void> written = VoucherExport::write(path, VoucherExport::Layout::Kingdee, *made);
    QVERIFY2(written.ok(), qPrintable(written.ok() ? QString() : written.error()));
    const QJsonArray sheet = testing_support::openpyxlSheets(path)[0].toArray()[1].toArray();
    QCOMPARE(sheet.size(), 10); // the captions and nine lines
    QStringList captions;
    for (const auto& cell : sheet[0].toArray())
        captions << cell.toArray()[0].toString();
    QCOMPARE(captions, VoucherExport::kKingdeeColumns);
    const QJsonArray office = sheet[2].toArray();                        // the batch's office line
    QCOMPARE(office[5].toArray()[0].toString(), QStringLiteral("0066")); // a text cell, zeros kept
    QCOMPARE(office[5].toArray()[1].toString(), QStringLiteral("s"));
    QCOMPARE(office[7].toArray()[0].toDouble(), 25.5); // a number, shown with two decimals
    QCOMPARE(office[7].toArray()[2].toString(), QStringLiteral("0.00"));
    QCOMPARE(sheet[3].toArray()[8].toArray()[0].toDouble(), 325.8);
}

void TestVoucherExport::u8Text()
{
    auto rows = claims();
    rows.resize(1);
    // A comma and a line break in the claimant.
    rows[0][4] = StoredValue::fromText(QStringLiteral("张三,李四\r\n"));
    const auto made = VoucherExport::lines(rows, lists(), QString());
    QVERIFY(made.ok());
    QCOMPARE(
        VoucherExport::u8Text(*made),
        QStringLiteral("2026-12-15,记,1,1,张三，李四  报销 20261215-001,6601.02,100.10,0.00\r\n"
                       "2026-12-15,记,1,1,张三，李四  报销 20261215-001,2241.01,0.00,100.10\r\n"));
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("u8.txt"));
    QVERIFY(VoucherExport::write(path, VoucherExport::Layout::U8, *made).ok());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("\xBC\xC7")); // 记 in the Chinese code page, as U8 reads it
}

void TestVoucherExport::refusalsNameWhatIsMissing_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QString>("named");
    QTest::newRow("no category") << ""
                                 << "10" << true << "发票 033001900211/9 没有费用类别";
    QTest::newRow("a category without an account code")
        << "招待费"
        << "10" << true << "费用类别 招待费 没有科目代码（user.ini 的 [Categories]）";
    QTest::newRow("a category not listed")
        << "会议费"
        << "10" << true << "费用类别 会议费 没有科目代码（user.ini 的 [Categories]）";
    QTest::newRow("a total that is none") << "差旅费"
                                          << "abc" << true << "发票 033001900211/9 的价税合计未知";
    QTest::newRow("no credit account")
        << "差旅费"
        << "10" << false << "没有贷方科目（user.ini 的 [Vouchers] credit_account）";
}

void TestVoucherExport::refusalsNameWhatIsMissing()
{
    QFETCH(QString, category);
    QFETCH(QString, amount);
    QFETCH(bool, credit);
    QFETCH(QString, named);
    CostLists l = lists();
    if (!credit)
        l.creditAccount.clear();
    auto rows = claims();
    rows.push_back(row("9", StoredValue::fromText(amount), "王五", "", category));
    const auto made = VoucherExport::lines(rows, l, QString());
    QVERIFY(!made.ok());
    QVERIFY2(made.error().startsWith(QStringLiteral("不能导出凭证：")), qPrintable(made.error()));
    QVERIFY2(made.error().contains(named), qPrintable(made.error()));
}

void TestVoucherExport::deductibleVatSplitOut_data()
{
    QTest::addColumn<QString>("code"); // empty: fully digital
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("qrAmount");
    QTest::addColumn<QString>("tax");       // as the claim knows it; empty: unknown
    QTest::addColumn<QString>("withTax");   // empty: unknown
    QTest::addColumn<QStringList>("lines"); // account debit/credit, or the refusal
    QTest::newRow("a coded 普通发票, its total typed")
        << "033001900211"
        << "增值税电子普通发票"
        << "100.00"
        << "13.00"
        << "113.00" << QStringList{"6601.02 113.00/0.00", "2241.01 0.00/113.00"};
    QTest::newRow("a 专用发票: its tax to the input VAT")
        << ""
        << "电子发票（增值税专用发票）"
        << "20000.00"
        << "2300.88"
        << "20000.00"
        << QStringList{"6601.02 17699.12/0.00", "2221.01.01 2300.88/0.00", "2241.01 0.00/20000.00"};
    QTest::newRow("a railway ticket: fare ÷ 1.09 × 9%")
        << ""
        << "电子发票（铁路电子客票）"
        << "553.00"
        << ""
        << "553.00"
        << QStringList{"6601.02 507.34/0.00", "2221.01.01 45.66/0.00", "2241.01 0.00/553.00"};
    QTest::newRow("an air ticket stating its tax")
        << ""
        << "电子发票（航空运输电子客票行程单）"
        << "1290.00"
        << "98.26"
        << "1290.00"
        << QStringList{"6601.02 1191.74/0.00", "2221.01.01 98.26/0.00", "2241.01 0.00/1290.00"};
    // Its amount holds the development fund, which carries no VAT: 9% of
    // the whole would overstate the tax, so an unstated one is unknown.
    QTest::newRow("an air ticket stating no tax")
        << ""
        << "电子发票（航空运输电子客票行程单）"
        << "1290.00"
        << ""
        << "1290.00" << QStringList{"不能导出凭证：发票 1 的税额未知"};
    QTest::newRow("a fully digital 普通发票: the QR amount is the total")
        << ""
        << "电子发票（普通发票）"
        << "4099.00"
        << ""
        << "" << QStringList{"6601.02 4099.00/0.00", "2241.01 0.00/4099.00"};
    QTest::newRow("a coded invoice whose total is unknown")
        << "033001900211"
        << "增值税电子普通发票"
        << "100.00"
        << ""
        << "" << QStringList{"不能导出凭证：发票 033001900211/1 的价税合计未知"};
    QTest::newRow("a 专用发票 whose tax is unknown")
        << "033001900211"
        << "增值税专用发票"
        << "100.00"
        << ""
        << "113.00" << QStringList{"不能导出凭证：发票 033001900211/1 的税额未知"};
}

// The books take what was paid: the expense before a deductible tax, the
// tax to the input VAT account, the whole paid credited; every voucher balances.
void TestVoucherExport::deductibleVatSplitOut()
{
    QFETCH(QString, code);
    QFETCH(QString, type);
    QFETCH(QString, qrAmount);
    QFETCH(QString, tax);
    QFETCH(QString, withTax);
    QFETCH(QStringList, lines);
    CostLists l = lists();
    l.inputVatAccount = QStringLiteral("2221.01.01");
    l.deductible = QStringList{"01", "08", "20", "31", "51", "61"};
    Ledger::SearchRow r = row("1", StoredValue::fromText(qrAmount), "张三", "", "差旅费");
    r[0] = StoredValue::fromText(code);
    r[Ledger::kTypeColumn] = StoredValue::fromText(type);
    r[Ledger::kTaxColumn] = tax.isEmpty() ? StoredValue::null() : StoredValue::fromText(tax);
    r[Ledger::kWithTaxColumn] =
        withTax.isEmpty() ? StoredValue::null() : StoredValue::fromText(withTax);
    const auto made = VoucherExport::lines({r}, l, QString());
    QStringList got;
    qint64 balance = 0;
    if (made.ok())
        for (const VoucherExport::Line& line : *made) {
            got << line.account + QLatin1Char(' ') + VoucherExport::amount(line.debitCents) +
                       QLatin1Char('/') + VoucherExport::amount(line.creditCents);
            balance += line.debitCents - line.creditCents;
        }
    else
        got << made.error();
    QCOMPARE(got, lines);
    QCOMPARE(balance, qint64(0));
}

QTEST_GUILESS_MAIN(TestVoucherExport)
#include "test_voucher_export.moc"
