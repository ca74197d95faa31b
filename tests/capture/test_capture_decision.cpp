#include "capture/capture_decision.h"
#include "einvoice/blockchain_link.h"
#include "ledger/ledger.h"
#include "support/check_service_double.h"
#include "support/sample_invoice.h"
#include "support/test_support.h"

#include <QtTest>

#include <memory>

using Outcome = CaptureDecision::Outcome;
using Kind = OnlineCheck::Finding::Kind;
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(QList<Kind>)

namespace {

const QString& kPayload = testing_support::kSamplePayload;
const QString& kTaxnum = testing_support::kSampleTaxnum;

} // namespace

// The decision alone, with no window and asking nothing: a ledger in a
// temporary folder and a check service double.
class TestCaptureDecision : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void outcomes_data();
    void outcomes();
    void blockchainLinkScanned();
    void claimedInvoiceCarriesEarlierClaim();
    void manualModeNeverAsksTheService();
    void filesBuyerDecidesWithoutTheService_data();
    void filesBuyerDecidesWithoutTheService();
    void ledgerFailureCarriesNotice();

private:
    CaptureDecision decision(quint16 port)
    {
        return CaptureDecision(ledger(), OnlineCheck("127.0.0.1", port), kTaxnum);
    }
    Ledger ledger() const { return Ledger(m_folder->file(QStringLiteral("DB/m.db"))); }

    std::unique_ptr<testing_support::TempFolder> m_folder;
};

namespace {

// The kinds of what the service's answer says against the claim.
QList<Kind> kindsFound(const CaptureDecision& decision, const QrPayload& invoice)
{
    QList<Kind> kinds;
    for (const auto& f : decision.findings(invoice, decision.fetch(invoice)))
        kinds << f.kind;
    return kinds;
}

} // namespace

void TestCaptureDecision::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    ledger().create();
}

void TestCaptureDecision::cleanup()
{
    m_folder.reset();
}

void TestCaptureDecision::outcomes_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QList<Kind>>("found");
    QTest::addColumn<int>("asked"); // requests the service saw

    const QString clean = R"({"message":"ok","data":{"fpztDm":"0"}})";
    QTest::newRow("clean") << kPayload << clean << Outcome::CheckNeeded << QList<Kind>() << 1;
    QTest::newRow("too few separators")
        << "01,10,033001900211,12345678" << clean << Outcome::Rejected << QList<Kind>() << 0;
    QTest::newRow("unknown type") << QString(kPayload).replace(3, 2, "11") << clean
                                  << Outcome::Rejected << QList<Kind>() << 0;
    QTest::newRow("other buyer") << kPayload
                                 << R"({"message":"ok","data":{"gfsbh_dzfp":"913300000000000000"}})"
                                 << Outcome::CheckNeeded << QList<Kind>{Kind::OtherBuyer} << 1;
    QTest::newRow("amount differs") << kPayload << R"({"message":"ok","data":{"je_dzfp":"99.00"}})"
                                    << Outcome::CheckNeeded << QList<Kind>{Kind::OtherAmount} << 1;
    QTest::newRow("reversed") << kPayload
                              << R"({"message":"ok","data":{"message":"该发票已被红冲"}})"
                              << Outcome::CheckNeeded << QList<Kind>{Kind::Anomaly} << 1;
}

void TestCaptureDecision::outcomes()
{
    QFETCH(QString, payload);
    QFETCH(QString, reply);
    QFETCH(Outcome, outcome);
    QFETCH(QList<Kind>, found);
    QFETCH(int, asked);
    testing_support::CheckServiceDouble service(reply.toStdString());
    const CaptureDecision d = decision(quint16(service.port));
    const auto result = d.first(payload, true);
    QCOMPARE(result.outcome, outcome);
    if (outcome != Outcome::Rejected) {
        QCOMPARE(result.invoice.typeName, QStringLiteral("增值税电子普通发票"));
        QCOMPARE(result.invoice.number, QStringLiteral("12345678"));
        QCOMPARE(kindsFound(d, result.invoice), found);
    }
    QCOMPARE(int(service.seen().size()), asked);
}

// A blockchain invoice's link scanned: no code or date in it, so it is not
// claimed, and the clerk is told to open its file.
void TestCaptureDecision::blockchainLinkScanned()
{
    const CaptureDecision d = decision(1);
    const auto result =
        d.first(QStringLiteral("https://bcfp.shenzhen.chinatax.gov.cn/verify/"
                               "scan?hash=00a1&bill_num=29554063&total_amount=29550"),
                true);
    QCOMPARE(result.outcome, Outcome::Rejected);
    QCOMPARE(result.failure, blockchain_link::kScanned);
    QCOMPARE(
        d.first(QStringLiteral("https://example.com/?bill_num=1&total_amount=2"), true).failure,
        QrPayload::kNotPayload);
}

void TestCaptureDecision::claimedInvoiceCarriesEarlierClaim()
{
    ledger().insertClaim({"033001900211", "12345678", "100.00", "20210316", "x", "张三", "20210320",
                          "李四", QString(), QString()});
    testing_support::CheckServiceDouble service;
    const auto result = decision(quint16(service.port)).first(kPayload, true);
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
    const auto result = decision(quint16(service.port)).first(kPayload, false);
    QCOMPARE(result.outcome, Outcome::ReadyToClaim);
    QVERIFY(service.seen().empty());
}

// An e-invoice file that names its buyer: another company is refused as the
// service's answer would be, without asking it; our own number still asks.
void TestCaptureDecision::filesBuyerDecidesWithoutTheService_data()
{
    QTest::addColumn<QString>("buyer");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("another company") << "91110000000000000X" << Outcome::NotOwn;
    QTest::newRow("ours") << kTaxnum << Outcome::CheckNeeded;
    QTest::newRow("ours, blanks and case") << " " + kTaxnum.toLower() + " " << Outcome::CheckNeeded;
    QTest::newRow("not named") << "" << Outcome::CheckNeeded;
}

void TestCaptureDecision::filesBuyerDecidesWithoutTheService()
{
    QFETCH(QString, buyer);
    QFETCH(Outcome, outcome);
    testing_support::CheckServiceDouble service;
    const auto result = decision(quint16(service.port)).first(kPayload, true, buyer);
    QCOMPARE(result.outcome, outcome);
    QVERIFY(service.seen().empty()); // the service is asked only after this step
    QCOMPARE(result.invoice.number, QStringLiteral("12345678"));
}

void TestCaptureDecision::ledgerFailureCarriesNotice()
{
    QVERIFY(QFile::remove(ledger().path()));
    const auto result = decision(testing_support::closedPort()).first(kPayload, true);
    QCOMPARE(result.outcome, Outcome::LedgerFailed);
    QVERIFY(result.failure.startsWith(QStringLiteral("数据库操作失败：")));
    QCOMPARE(result.invoice.code, QStringLiteral("033001900211"));
}

QTEST_GUILESS_MAIN(TestCaptureDecision)
#include "test_capture_decision.moc"
