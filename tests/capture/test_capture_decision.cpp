#include "capture/capture_decision.h"
#include "ledger/ledger.h"
#include "support/check_service_double.h"
#include "support/sample_invoice.h"
#include "support/test_support.h"

#include <QtTest>

#include <memory>

using Outcome = CaptureDecision::Outcome;
Q_DECLARE_METATYPE(Outcome)

namespace {

const QString& kPayload = testing_support::kSamplePayload;
const QString& kTaxnum = testing_support::kSampleTaxnum;

} // namespace

// The decision alone, with no window: a ledger in a temporary folder, a check
// service double and a notice script.
class TestCaptureDecision : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void outcomes_data();
    void outcomes();
    void claimedInvoiceCarriesEarlierClaim();
    void manualModeNeverAsksTheService();
    void filesBuyerDecidesWithoutTheService_data();
    void filesBuyerDecidesWithoutTheService();
    void ledgerFailureCarriesNotice();

private:
    CaptureDecision decision(quint16 port)
    {
        return CaptureDecision(ledger(), OnlineCheck("127.0.0.1", port, m_notices.asker()),
                               kTaxnum);
    }
    Ledger ledger() const { return Ledger(m_folder->file(QStringLiteral("DB/m.db"))); }

    std::unique_ptr<testing_support::TempFolder> m_folder;
    testing_support::NoticeScript m_notices;
};

void TestCaptureDecision::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    ledger().create();
    m_notices = {};
}

void TestCaptureDecision::cleanup()
{
    m_folder.reset();
}

void TestCaptureDecision::outcomes_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("answer"); // to an OK/Cancel notice
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("asked"); // requests the service saw

    const QString clean = R"({"message":"ok","data":{}})";
    QTest::newRow("clean") << kPayload << clean << true << Outcome::ReadyToClaim << 1;
    QTest::newRow("too few separators")
        << "01,10,033001900211,12345678" << clean << true << Outcome::Rejected << 0;
    QTest::newRow("unknown type") << QString(kPayload).replace(3, 2, "11") << clean << true
                                  << Outcome::Rejected << 0;
    QTest::newRow("other buyer") << kPayload
                                 << R"({"message":"ok","data":{"gfsbh_dzfp":"913300000000000000"}})"
                                 << true << Outcome::NotOwn << 1;
    QTest::newRow("amount differs, cancel")
        << kPayload << R"({"message":"ok","data":{"je_dzfp":"99.00"}})" << false
        << Outcome::Abandoned << 1;
    QTest::newRow("amount differs, OK")
        << kPayload << R"({"message":"ok","data":{"je_dzfp":"99.00"}})" << true
        << Outcome::ReadyToClaim << 1;
}

void TestCaptureDecision::outcomes()
{
    QFETCH(QString, payload);
    QFETCH(QString, reply);
    QFETCH(bool, answer);
    QFETCH(Outcome, outcome);
    QFETCH(int, asked);
    testing_support::CheckServiceDouble service(reply.toStdString());
    m_notices.answers = {answer};
    const auto result = decision(quint16(service.port)).decide(payload, true);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(int(service.seen().size()), asked);
    if (outcome != Outcome::Rejected) {
        QCOMPARE(result.invoice.typeName, QStringLiteral("增值税电子普通发票"));
        QCOMPARE(result.invoice.number, QStringLiteral("12345678"));
    }
}

void TestCaptureDecision::claimedInvoiceCarriesEarlierClaim()
{
    ledger().insertClaim({"033001900211", "12345678", "100.00", "20210316", "x", "张三", "20210320",
                          "李四", QString(), QString()});
    testing_support::CheckServiceDouble service;
    const auto result = decision(quint16(service.port)).decide(kPayload, true);
    QCOMPARE(result.outcome, Outcome::AlreadyClaimed);
    QCOMPARE(result.claim.claimant, QStringLiteral("张三"));
    QCOMPARE(result.claim.claimdate, QStringLiteral("20210320"));
    QCOMPARE(result.claim.chker, QStringLiteral("李四"));
    QVERIFY(result.claim.remark.isEmpty());
    QVERIFY(service.seen().empty());
}

void TestCaptureDecision::manualModeNeverAsksTheService()
{
    testing_support::CheckServiceDouble service(
        R"({"message":"ok","data":{"gfsbh_dzfp":"913300000000000000"}})");
    const auto result = decision(quint16(service.port)).decide(kPayload, false);
    QCOMPARE(result.outcome, Outcome::ReadyToClaim);
    QVERIFY(service.seen().empty());
    QVERIFY(m_notices.notices.empty());
}

// An e-invoice file that names its buyer: another company is refused as the
// service's answer would be, without asking it; our own number still asks.
void TestCaptureDecision::filesBuyerDecidesWithoutTheService_data()
{
    QTest::addColumn<QString>("buyer");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("notices");
    QTest::newRow("another company") << "91110000000000000X" << Outcome::NotOwn << 0 << 1;
    QTest::newRow("ours") << kTaxnum << Outcome::ReadyToClaim << 1 << 0;
    QTest::newRow("ours, blanks and case")
        << " " + kTaxnum.toLower() + " " << Outcome::ReadyToClaim << 1 << 0;
    QTest::newRow("not named") << "" << Outcome::ReadyToClaim << 1 << 0;
}

void TestCaptureDecision::filesBuyerDecidesWithoutTheService()
{
    QFETCH(QString, buyer);
    QFETCH(Outcome, outcome);
    QFETCH(int, asked);
    QFETCH(int, notices);
    testing_support::CheckServiceDouble service;
    const auto result = decision(quint16(service.port)).decide(kPayload, true, buyer);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(int(service.seen().size()), asked);
    QCOMPARE(int(m_notices.notices.size()), notices);
    if (notices > 0)
        QCOMPARE(m_notices.lastText(), QStringLiteral("当前发票信息非本企业发票请核对！"));
}

void TestCaptureDecision::ledgerFailureCarriesNotice()
{
    QVERIFY(QFile::remove(ledger().path()));
    const auto result = decision(testing_support::closedPort()).decide(kPayload, true);
    QCOMPARE(result.outcome, Outcome::LedgerFailed);
    QVERIFY(result.failure.startsWith(QStringLiteral("数据库操作失败：")));
    QCOMPARE(result.invoice.code, QStringLiteral("033001900211"));
}

QTEST_GUILESS_MAIN(TestCaptureDecision)
#include "test_capture_decision.moc"
