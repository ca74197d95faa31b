#include "capture/claim_save.h"
#include "ledger/ledger.h"
#include "ledger/sqlite_connection.h"
#include "ledger/sqlite_statement.h"
#include "support/sample_invoice.h"
#include "support/test_support.h"

#include <QtTest>

#include <memory>

using Outcome = ClaimSave::Outcome;
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Ledger::Claim)

namespace {

Ledger::Claim claim(const QString& code, const QString& number, const QString& issueDate,
                    const QString& claimDate, const QString& claimant = QStringLiteral("张三"))
{
    return {code,
            number,
            QStringLiteral("100.00"),
            issueDate,
            QStringLiteral("123456"),
            claimant,
            claimDate,
            QStringLiteral("李四"),
            QStringLiteral("差旅"),
            QString()};
}

const InvoiceTypes kFullyDigital = InvoiceTypes::fromSetting(QStringLiteral("31,32"), "test");

} // namespace

// The save alone, with no window: the form's texts in, one decision out.
class TestClaimSave : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void decisions_data();
    void decisions();
    void storedClaimKeepsEveryText();
    void ledgerFailureNamesIt();
    void paidMadeWhole_data();
    void paidMadeWhole();
    void paidStored();
    void paidRefusals_data();
    void paidRefusals();

private:
    Ledger ledger() const { return Ledger(m_folder->file(QStringLiteral("DB/m.db"))); }

    std::unique_ptr<testing_support::TempFolder> m_folder;
};

void TestClaimSave::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    ledger().create();
    ledger().insertClaim(claim("033001", "0012", "20210316", "20210320"));
}

void TestClaimSave::cleanup()
{
    m_folder.reset();
}

void TestClaimSave::decisions_data()
{
    QTest::addColumn<Ledger::Claim>("texts");
    QTest::addColumn<bool>("fullyDigital");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("claimDate");

    const QString saved = QStringLiteral("添加成功！");
    const QString empty = QStringLiteral("发票代码和发票号码不允许为空！");
    const QString claimDateWrong = QStringLiteral("提示信息：请正确填写报销日期，如：20210316");
    const QString digital = QStringLiteral("26612000001370829031");
    QTest::newRow("new") << claim("033001", "0013", "20210316", "20210320") << false
                         << Outcome::Saved << saved << QString();
    QTest::newRow("already claimed")
        << claim("033001", "0012", "20210316", "20210401") << false << Outcome::AlreadyClaimed
        << QStringLiteral("该发票已于20210320完成报销！") << "20210320";
    QTest::newRow("no number") << claim("033001", "", "20210316", "20210320") << false
                               << Outcome::Refused << empty << QString();
    QTest::newRow("blank at the end")
        << claim("033001", "0013 ", "20210316", "20210320") << false << Outcome::Refused
        << QStringLiteral("发票代码和发票号码首尾不能有空格！") << QString();
    // Digits only, whatever the path: a letter O for a zero is another
    // number of the same invoice.
    QTest::newRow("letter O for a zero in the number")
        << claim("033001", "1000O007", "20210316", "20210320") << false << Outcome::Refused
        << QStringLiteral("发票号码含非数字字符") << QString();
    QTest::newRow("letter in the code")
        << claim("O33001", "10000007", "20210316", "20210320") << false << Outcome::Refused
        << QStringLiteral("发票代码含非数字字符") << QString();
    QTest::newRow("blank inside the code")
        << claim("0330 01", "10000007", "20210316", "20210320") << false << Outcome::Refused
        << QStringLiteral("发票代码含非数字字符") << QString();
    QTest::newRow("claim date of seven") << claim("033001", "0013", "20210316", "2021032") << false
                                         << Outcome::Refused << claimDateWrong << QString();
    QTest::newRow("payload in the claimant")
        << claim("033001", "0013", "20210316", "20210320", testing_support::kSamplePayload) << false
        << Outcome::Refused
        << QStringLiteral("报销人、核验人或备注中含有发票二维码内容，请检查后再录入！")
        << QString();
    QTest::newRow("no claimant") << claim("033001", "0013", "20210316", "20210320", QString())
                                 << false << Outcome::Refused
                                 << QStringLiteral("提示信息：请填写报销人！") << QString();
    QTest::newRow("claimant of blanks")
        << claim("033001", "0013", "20210316", "20210320", QStringLiteral("  ")) << false
        << Outcome::Refused << QStringLiteral("提示信息：请填写报销人！") << QString();
    Ledger::Claim noChecker = claim("033001", "0013", "20210316", "20210320");
    noChecker.chker.clear();
    QTest::newRow("no checker") << noChecker << false << Outcome::Saved << saved << QString();
    // A line break or a control character would split the exports' lines.
    Ledger::Claim brokenRemark = claim("033001", "0013", "20210316", "20210320");
    brokenRemark.remark = QStringLiteral("第一行\r\n第二行");
    QTest::newRow("a line break in the remark")
        << brokenRemark << false << Outcome::Refused
        << QStringLiteral("备注不能含有控制字符（换行、制表符等）") << QString();
    Ledger::Claim nulChecker = claim("033001", "0013", "20210316", "20210320");
    nulChecker.chker = QStringLiteral("李四") + QChar(0);
    QTest::newRow("a NUL in the checker")
        << nulChecker << false << Outcome::Refused
        << QStringLiteral("核验人不能含有控制字符（换行、制表符等）") << QString();
    QTest::newRow("U+FFFE in the claimant")
        << claim("033001", "0013", "20210316", "20210320", QStringLiteral("张\uFFFE三")) << false
        << Outcome::Refused << QStringLiteral("报销人不能含有控制字符（换行、制表符等）")
        << QString();
    QTest::newRow("no code, fully digital not accepted")
        << claim("", digital, "20260710", "20260720") << false << Outcome::Refused << empty
        << QString();
    QTest::newRow("no code, fully digital accepted")
        << claim("", digital, "20260710", "20260720") << true << Outcome::Saved << saved
        << QString();
    QTest::newRow("no code, 19 characters") << claim("", digital.left(19), "20260710", "20260720")
                                            << true << Outcome::Refused << empty << QString();
}

void TestClaimSave::decisions()
{
    QFETCH(Ledger::Claim, texts);
    QFETCH(bool, fullyDigital);
    QFETCH(Outcome, outcome);
    QFETCH(QString, notice);
    QFETCH(QString, claimDate);
    const size_t before = ledger().findClaimByInvoice(texts.fpcode, texts.fpnum).size();
    const ClaimSave save(ledger(), fullyDigital ? kFullyDigital : InvoiceTypes());
    const ClaimSave::Decision d = save.save(texts);
    QCOMPARE(d.outcome, outcome);
    QCOMPARE(d.notice, notice);
    QCOMPARE(d.claimDate, claimDate);
    const size_t after = ledger().findClaimByInvoice(texts.fpcode, texts.fpnum).size();
    QCOMPARE(after, before + (outcome == Outcome::Saved ? 1 : 0));
}

void TestClaimSave::storedClaimKeepsEveryText()
{
    const Ledger::Claim texts = claim("044001", "0099", "20210316", "20210320");
    QCOMPARE(ClaimSave(ledger()).save(texts).outcome, Outcome::Saved);
    const auto rows = ledger().findClaimByInvoice("044001", "0099");
    QCOMPARE(rows.size(), size_t(1));
    QCOMPARE(rows[0].claimant.text, texts.claimant);
    QCOMPARE(rows[0].claimdate.text, texts.claimdate);
    QCOMPARE(rows[0].chker.text, texts.chker);
    QCOMPARE(rows[0].remark.text, texts.remark);
}

void TestClaimSave::ledgerFailureNamesIt()
{
    QVERIFY(QFile::remove(ledger().path()));
    const ClaimSave::Decision d =
        ClaimSave(ledger()).save(claim("044001", "0099", "20210316", "20210320"));
    QCOMPARE(d.outcome, Outcome::LedgerFailed);
    QVERIFY2(d.notice.startsWith(QStringLiteral("数据库操作失败：")), qPrintable(d.notice));
}

void TestClaimSave::paidMadeWhole_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("qrAmount");
    QTest::addColumn<QString>("withTax"); // a file's 价税合计, or typed
    QTest::addColumn<QString>("paid");    // before tax / tax / with tax
    QTest::newRow("coded, its total known") << "033001900211"
                                            << "100.00"
                                            << "113.00"
                                            << "100.00/13.00/113.00";
    QTest::newRow("coded, no total: the amount with two places") << "033001900211"
                                                                 << "100"
                                                                 << ""
                                                                 << "100.00/ / ";
    QTest::newRow("fully digital") << ""
                                   << "4099.00"
                                   << "4099.00"
                                   << " / /4099.00";
    QTest::newRow("fully digital, no file") << ""
                                            << "4099.00"
                                            << ""
                                            << " / /4099.00";
    QTest::newRow("an amount that is none") << "033001900211"
                                            << "12O"
                                            << "113.00"
                                            << " / /113.00";
}

// What a claim paid, made whole from what the QR code and the file give.
void TestClaimSave::paidMadeWhole()
{
    QFETCH(QString, code);
    QFETCH(QString, qrAmount);
    QFETCH(QString, withTax);
    QFETCH(QString, paid);
    Ledger::Claim c = claim(code, "10000001", "20210316", "20210320");
    c.ttamount = qrAmount;
    c.withTax = withTax;
    const Ledger::Claim made = ClaimSave::withPaid(c);
    const auto shown = [](const QString& v) { return v.isEmpty() ? QStringLiteral(" ") : v; };
    QCOMPARE(shown(made.beforeTax) + "/" + shown(made.tax) + "/" + shown(made.withTax), paid);
}

// Kept beside the claim; three figures that do not add up are refused.
void TestClaimSave::paidStored()
{
    Ledger::Claim c = claim("033001900211", "10000002", "20210316", "20210320");
    c.withTax = QStringLiteral("113.00");
    QCOMPARE(ClaimSave(ledger()).save(c).outcome, Outcome::Saved);
    SqliteConnection db(ledger().path(), SqliteConnection::Mode::OpenExisting);
    SqliteStatement read(db, "select beforetax, tax, withtax from FpClaimInfo");
    QVERIFY(read.step());
    QCOMPARE((QStringList{read.column(0).text, read.column(1).text, read.column(2).text}),
             (QStringList{"100.00", "13.00", "113.00"}));

    Ledger::Claim wrong = claim("033001900211", "10000003", "20210316", "20210320");
    wrong.tax = QStringLiteral("13.00");
    wrong.withTax = QStringLiteral("114.00");
    const ClaimSave::Decision refused = ClaimSave(ledger()).save(wrong);
    QCOMPARE(refused.outcome, Outcome::Refused);
    QCOMPARE(refused.notice, ClaimSave::kAmountsDisagree);
}

void TestClaimSave::paidRefusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("withTax");
    QTest::addColumn<QString>("refusal"); // empty: stored
    QTest::newRow("coded, adding up") << "033001900211"
                                      << "100.00"
                                      << "13.00"
                                      << "113.00"
                                      << "";
    QTest::newRow("coded, not adding up") << "033001900211"
                                          << "100.00"
                                          << "13.00"
                                          << "114.00" << ClaimSave::kAmountsDisagree;
    QTest::newRow("a total that is no amount") << "033001900211"
                                               << "100.00"
                                               << ""
                                               << "一百" << ClaimSave::kPaidNotAmount;
    QTest::newRow("fully digital, its amount as the total") << ""
                                                            << "4099.00"
                                                            << ""
                                                            << "4099"
                                                            << "";
    QTest::newRow("fully digital, another total") << ""
                                                  << "4099.00"
                                                  << ""
                                                  << "4199.00" << ClaimSave::kDigitalTotalDiffers;
    QTest::newRow("fully digital, its tax beside the total") << ""
                                                             << "4099.00"
                                                             << "471.57"
                                                             << ""
                                                             << "";
}

// What a claim paid is stored only as one consistent set of figures.
void TestClaimSave::paidRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, amount);
    QFETCH(QString, tax);
    QFETCH(QString, withTax);
    QFETCH(QString, refusal);
    Ledger::Claim c =
        claim(code, code.isEmpty() ? "26612000001370829031" : "10000004", "20210316", "20210320");
    c.ttamount = amount;
    c.tax = tax;
    c.withTax = withTax;
    QCOMPARE(ClaimSave::paidRefusal(ClaimSave::withPaid(c)), refusal);
}

QTEST_GUILESS_MAIN(TestClaimSave)
#include "test_claim_save.moc"
