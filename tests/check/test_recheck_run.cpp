// The re-check of claimed invoices against a check service double: changed
// states found and logged, the daily limit and a stop end the run politely.
#include "check/recheck_run.h"
#include "support/check_service_double.h"
#include "support/test_support.h"

#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>

namespace {

const QString kTaxnum = QStringLiteral("91330106MA2H8K3L7Q");

std::string answer(const char* data)
{
    return std::string(R"({"message":"查验成功","data":)") + data + "}";
}

} // namespace

class TestRecheckRun : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void changedStatesFoundAndLogged();
    void dailyLimitStopsWithTheCountLeft();
    void stopLeavesTheRest();
    void stopAfterTheLastIsNoStop();
    void commandLineSaysWhatChanged();
    void commandLineTellsAnUnansweredRun_data();
    void commandLineTellsAnUnansweredRun();
    void commandLineLeavesAnOlderRegister();

private:
    // kovira-recheck in the folder's work/, its settings naming the service.
    int recheck(const QStringList& args, QString* out, quint16 port = 0);
    RecheckRun::Report run(const std::atomic<bool>* stop = nullptr,
                           const std::function<void(int)>& progress = {});

    std::unique_ptr<testing_support::TempFolder> m_folder;
    std::unique_ptr<Ledger> m_ledger;
    std::unique_ptr<testing_support::CheckServiceDouble> m_service;
};

void TestRecheckRun::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    m_ledger = std::make_unique<Ledger>(m_folder->file(QStringLiteral("DB/m.db")));
    m_ledger->create();
    for (int n = 1; n <= 7; ++n)
        QVERIFY(m_ledger
                    ->insertClaimOnce({"033001", QString::number(n), "100.00", "20261101",
                                       "12345678901234567890", "张三", "20261110", "李四", "", ""})
                    .empty());
    m_service = std::make_unique<testing_support::CheckServiceDouble>(
        answer(R"({"fpztDm":"0","gfsbh_dzfp":"91330106MA2H8K3L7Q"})"));
}

RecheckRun::Report TestRecheckRun::run(const std::atomic<bool>* stop,
                                       const std::function<void(int)>& progress)
{
    const RecheckRun recheck(OnlineCheck(QStringLiteral("127.0.0.1"), quint16(m_service->port)),
                             kTaxnum, *m_ledger);
    Ledger::SearchCriteria all{{}, {}, {}, {}, "0", "9", "0", "9"};
    return recheck.run(m_ledger->recheckTargets(all), progress, stop);
}

void TestRecheckRun::changedStatesFoundAndLogged()
{
    m_service->setBodyFor("2", answer(R"({"fpztDm":"3","message":"该发票已被红冲"})"));
    m_service->setBodyFor("5", answer(R"({"fpztDm":"2"})"));
    m_service->setBodyFor("6", R"({"message":"查无此票"})"); // a state of its own
    m_service->setBodyFor("7", answer("{}"));                // says nothing: kept, not a change
    const RecheckRun::Report report = run();
    QCOMPARE(report.asked, 7);
    QCOMPARE(report.unanswered, 1);
    QCOMPARE(report.left(), 0);
    QVERIFY(!report.limited && !report.stopped);
    QVERIFY(report.incomplete());
    QCOMPARE(report.changed.size(), size_t(3));
    QCOMPARE(report.changed[0].number, QStringLiteral("2"));
    QCOMPARE(report.changed[0].state, QStringLiteral("红冲"));
    QCOMPARE(report.changed[1].state, QStringLiteral("作废"));
    QCOMPARE(report.changed[2].state, QStringLiteral("查无此票"));
    QCOMPARE(RecheckRun::lines(report),
             (QStringList{"已重新核验 6 张，核验状态有变化 3 张",
                          "1 张未得到核验结果（核验服务未应答或应答格式不符），核验状态未变",
                          "033001/2：正常 → 红冲", "033001/5：正常 → 作废",
                          "033001/6：正常 → 查无此票"}));
    QCOMPARE(m_ledger->logOf("033001", "2").back().newValues, QStringLiteral("核验状态：红冲"));
    QCOMPARE(m_service->seen().size(), size_t(7));
    // Asked again, nothing has changed since.
    QVERIFY(run().changed.empty());
}

void TestRecheckRun::dailyLimitStopsWithTheCountLeft()
{
    m_service->setBody(answer(R"({"message":"超过该张发票当日查验次数"})"));
    const RecheckRun::Report report = run();
    QVERIFY(report.limited);
    QCOMPARE(report.asked, 0);
    QCOMPARE(report.left(), 7);
    QVERIFY(m_service->seen().size() <= 3); // the three asked at once, no more
    QCOMPARE(RecheckRun::lines(report).at(1),
             QStringLiteral("核验服务已达当日查验次数上限，尚有 7 张未重新核验，请明日再试"));
}

void TestRecheckRun::stopLeavesTheRest()
{
    std::atomic<bool> stop{false};
    const RecheckRun::Report report = run(&stop, [&stop](int asked) {
        if (asked >= 2)
            stop = true;
    });
    QVERIFY(report.stopped);
    QVERIFY(report.asked >= 2 && report.asked < 7);
    QCOMPARE(report.left(), 7 - report.asked);
}

// 停止 pressed once every claim was asked: the run ended whole.
void TestRecheckRun::stopAfterTheLastIsNoStop()
{
    std::atomic<bool> stop{false};
    const RecheckRun::Report report = run(&stop, [&stop](int asked) {
        if (asked == 7)
            stop = true;
    });
    QCOMPARE(report.asked, 7);
    QVERIFY(!report.stopped);
    QCOMPARE(RecheckRun::lines(report), QStringList{"已重新核验 7 张，核验状态有变化 0 张"});
}

// kovira-recheck in a working folder of its own: the service and the tax
// number from its config files; one line per change, the exit status says
// whether anything changed.
int TestRecheckRun::recheck(const QStringList& args, QString* out, quint16 port)
{
    testing_support::writeFile(m_folder->file(QStringLiteral("work/config/connect.ini")),
                               QStringLiteral("[check]\nhost = 127.0.0.1\nport = %1\n")
                                   .arg(port ? port : m_service->port)
                                   .toUtf8());
    testing_support::writeFile(m_folder->file(QStringLiteral("work/config/user.ini")),
                               "[Info]\ncorpname = x\ntaxnum = 91330106MA2H8K3L7Q\n");
    QProcess p;
    p.setWorkingDirectory(m_folder->file(QStringLiteral("work")));
    p.start(QStringLiteral(KOVIRA_RECHECK), args);
    p.waitForFinished(60000);
    *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitCode();
}

void TestRecheckRun::commandLineSaysWhatChanged()
{
    const QString path = m_ledger->path();
    QString out;
    QCOMPARE(recheck({path, "20261101", "20261130"}, &out), 0);
    QVERIFY2(out.contains(QStringLiteral("已重新核验 7 张，核验状态有变化 0 张")), qPrintable(out));
    m_service->setBodyFor("4", answer(R"({"fpztDm":"3"})"));
    QCOMPARE(recheck({path, "20261101", "20261130"}, &out), 1);
    QVERIFY2(out.startsWith(QStringLiteral("033001 4 红冲\n")), qPrintable(out));
    QCOMPARE(recheck({path, "20261201", "20261231"}, &out), 0); // no claims then
    QCOMPARE(recheck({path, "2026-11-01", "20261130"}, &out), 2);
    QCOMPARE(recheck({m_folder->file(QStringLiteral("none.db")), "20261101", "20261130"}, &out), 2);
}

void TestRecheckRun::commandLineTellsAnUnansweredRun_data()
{
    QTest::addColumn<QString>("given"); // the answer to every claim; "down": nobody listens
    QTest::addColumn<int>("status");    // HTTP status
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("summary");
    const QString reversed = QString::fromStdString(answer(R"({"fpztDm":"3"})"));
    QTest::newRow("every claim answered, none changed")
        << reversed << 200 << 0 << QStringLiteral("已重新核验 7 张，核验状态有变化 0 张");
    const QString none = QStringLiteral("已重新核验 0 张，核验状态有变化 0 张");
    QTest::newRow("the service down") << "down" << 200 << 3 << none;
    QTest::newRow("HTTP 500 to all") << reversed << 500 << 3 << none;
    QTest::newRow("the daily limit before the first")
        << QString::fromStdString(answer(R"({"message":"超过该张发票当日查验次数"})")) << 200 << 3
        << none;
    for (const char* data : {R"({"fpztDm":["3"]})", R"({"fpztDm":3.0})", R"({"fpztDm":"8"})", "{}"})
        QTest::newRow(data) << QString::fromStdString(answer(data)) << 200 << 3 << none;
}

// Claims found 红冲 stay 红冲 whatever a later run is told, and the exit
// status tells a scheduled task that not every claim got an answer.
void TestRecheckRun::commandLineTellsAnUnansweredRun()
{
    QFETCH(QString, given);
    QFETCH(int, status);
    QFETCH(int, exitCode);
    QFETCH(QString, summary);
    const QString path = m_ledger->path();
    QString out;
    m_service->setBody(answer(R"({"fpztDm":"3"})"));
    QCOMPARE(recheck({path, "20261101", "20261130"}, &out), 1);

    m_service->setBody(given.toStdString());
    m_service->setStatus(status);
    const quint16 port = given == QLatin1String("down") ? testing_support::closedPort() : 0;
    QCOMPARE(recheck({path, "20261101", "20261130"}, &out, port), exitCode);
    QVERIFY2(out.contains(summary), qPrintable(out));
    Ledger::SearchCriteria all{{}, {}, {}, {}, "0", "9", "0", "9"};
    int reversedClaims = 0;
    m_ledger->search(all, [&](const Ledger::SearchRow& row) {
        reversedClaims += row[Ledger::kStateColumn].text == QStringLiteral("红冲");
    });
    QCOMPARE(reversedClaims, 7);
}

// A register older than the tool's schema is refused, not climbed.
void TestRecheckRun::commandLineLeavesAnOlderRegister()
{
    const QString path = m_ledger->path();
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "pragma user_version = 4", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const QByteArray before = testing_support::readFile(path);
    QString out;
    QCOMPARE(recheck({path, "20261101", "20261130"}, &out), 2);
    QVERIFY(m_service->seen().empty());
    QCOMPARE(testing_support::readFile(path), before);
}

QTEST_GUILESS_MAIN(TestRecheckRun)
#include "test_recheck_run.moc"
