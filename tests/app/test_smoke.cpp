// Starts the built program as a user would, in a fresh working folder.
#include "kovira_version.h"
#include "support/service_host_double.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

// The service host's answer for a client that is up to date: the program's version.
const QByteArray kCurrent = QByteArray("\"") + kovira::kVersion + "\"";

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + name, to + "/" + name);
}

// Waits until `output` holds `text`, reading as the program writes.
bool waitForOutput(QProcess& p, QByteArray& output, const QByteArray& text, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!output.contains(text) && timer.elapsed() < ms) {
        p.waitForReadyRead(100);
        output += p.readAllStandardOutput();
        if (p.state() == QProcess::NotRunning) {
            output += p.readAllStandardOutput();
            break;
        }
    }
    return output.contains(text);
}

bool hasTable(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "select count(*) from sqlite_master where name='FpMain'", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        found = sqlite3_column_int(st, 0) == 1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return found;
}

void pointAtHost(const QString& folder, quint16 port)
{
    testing_support::writeFile(
        folder + "/config/connect.ini",
        QStringLiteral("[connect]\nhost = 127.0.0.1\nport = %1\ntimeout = 2\n"
                       "[check]\nport = %2\n")
            .arg(port)
            .arg(testing_support::closedPort())
            .toUtf8());
}

using Scripts = testing_support::ServiceHostDouble::Scripts;

} // namespace

class TestSmoke : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createsLedgerAndRefusesSecondCopy();
    void existingLedgerUntouched();
    void emptyLedgerFileCreatedIn();
    void unfinishedLedgerRemoved();
    void tricklingHostCostsOneTimeout();
    void newsFromTheHost();
    void outdatedClientRunsUpdater();
    void outdatedClientWithoutUpdater();

private:
    void start(QProcess& p);
    void stop(QProcess& p);
    // Starts the program, waits for `text` in its output, stops it; the output.
    QByteArray runUntil(const QByteArray& text);
    std::unique_ptr<testing_support::TempFolder> m_folder;
};

void TestSmoke::init()
{
    m_folder = std::make_unique<testing_support::TempFolder>();
    copyFolder(QStringLiteral(KOVIRA_RESOURCES "/config"), m_folder->file("config"));
    copyFolder(QStringLiteral(KOVIRA_RESOURCES "/img"), m_folder->file("img"));
    QVERIFY(QFile::copy(QStringLiteral(KOVIRA_VERSION_INI), m_folder->file("config/Version.ini")));
    pointAtHost(m_folder->path(), testing_support::closedPort());
}

void TestSmoke::cleanup()
{
    m_folder.reset();
}

void TestSmoke::start(QProcess& p)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(m_folder->path());
    p.start(QStringLiteral(KOVIRA_BINARY), QStringList());
    QVERIFY(p.waitForStarted());
}

void TestSmoke::stop(QProcess& p)
{
    p.kill();
    p.waitForFinished();
}

void TestSmoke::createsLedgerAndRefusesSecondCopy()
{
    QProcess first;
    start(first);
    QByteArray out;
    QVERIFY2(waitForOutput(first, out, "Table created successfully"), out.constData());
    QVERIFY(out.contains("Opened database successfully\nTable created successfully\n"));
    QVERIFY(hasTable(m_folder->file("DB/m.db")));
    QVERIFY(first.state() == QProcess::Running);

    // A second copy in the same folder refuses to run; the first goes on.
    QProcess second;
    start(second);
    QByteArray secondOut;
    QVERIFY2(waitForOutput(second, secondOut, "程序已经运行！"), secondOut.constData());
    QVERIFY(!secondOut.contains("Opened database"));
    stop(second);
    QVERIFY(first.state() == QProcess::Running);
    stop(first);
}

void TestSmoke::existingLedgerUntouched()
{
    // A file without the table, as another tool might have left it.
    {
        sqlite3* db = nullptr;
        QDir().mkpath(m_folder->file("DB"));
        sqlite3_open(m_folder->file("DB/m.db").toUtf8().constData(), &db);
        sqlite3_exec(db, "create table other(x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const QByteArray before = testing_support::readFile(m_folder->file("DB/m.db"));
    const QDateTime modified = QFileInfo(m_folder->file("DB/m.db")).lastModified();

    QProcess p;
    start(p);
    QByteArray out;
    // The notice line shows the window stage was reached without touching the ledger.
    QTest::qWait(1500);
    out += p.readAllStandardOutput();
    QVERIFY(p.state() == QProcess::Running);
    stop(p);
    QVERIFY(!out.contains("Opened database"));
    QCOMPARE(testing_support::readFile(m_folder->file("DB/m.db")), before);
    QCOMPARE(QFileInfo(m_folder->file("DB/m.db")).lastModified(), modified);
}

QByteArray TestSmoke::runUntil(const QByteArray& text)
{
    QProcess p;
    start(p);
    QByteArray out;
    waitForOutput(p, out, text);
    stop(p);
    return out;
}

void TestSmoke::emptyLedgerFileCreatedIn()
{
    testing_support::writeFile(m_folder->file("DB/m.db"), QByteArray());
    const QByteArray out = runUntil("Table created successfully");
    QVERIFY2(out.contains("Table created successfully"), out.constData());
    QVERIFY(hasTable(m_folder->file("DB/m.db")));
}

void TestSmoke::unfinishedLedgerRemoved()
{
    // SQLite cannot make its journal where a folder stands: the file is
    // created, the table is not.
    QVERIFY(QDir().mkpath(m_folder->file("DB/m.db-journal")));
    const QByteArray out = runUntil("数据库操作失败：");
    QVERIFY2(out.contains("数据库操作失败："), out.constData());
    QVERIFY(!QFileInfo::exists(m_folder->file("DB/m.db")));
    QVERIFY(QFileInfo(m_folder->file("DB")).isDir()); // it held the journal folder already

    // Without the obstacle the next start creates the ledger.
    QVERIFY(QDir(m_folder->file("DB/m.db-journal")).removeRecursively());
    const QByteArray again = runUntil("Table created successfully");
    QVERIFY2(again.contains("Table created successfully"), again.constData());
    QVERIFY(hasTable(m_folder->file("DB/m.db")));
}

void TestSmoke::tricklingHostCostsOneTimeout()
{
    // A byte every 500 ms, each wait well inside the 2 s time-out.
    testing_support::ServiceHostDouble host(Scripts{
        {"\"checkClientVersion\"", testing_support::ServiceHostDouble::trickle(kCurrent, 500)}});
    pointAtHost(m_folder->path(), host.port);
    QElapsedTimer t;
    t.start();
    QProcess p;
    start(p);
    QByteArray out;
    QVERIFY2(waitForOutput(p, out, "News unavailable"), out.constData());
    const qint64 elapsed = t.elapsed();
    stop(p);
    QVERIFY2(elapsed < 4000, qPrintable(QString::number(elapsed)));
    QVERIFY(out.contains(
        QStringLiteral("Version check skipped: 127.0.0.1:%1:").arg(host.port).toUtf8()));
    QCOMPARE(host.requests().size(), size_t(1)); // not asked again for the news
}

void TestSmoke::newsFromTheHost()
{
    testing_support::ServiceHostDouble host(
        Scripts{{"\"checkClientVersion\"", {{kCurrent}, 0}},
                {"\"news\"", {{R"([["通知","https://news.example/1"]])"}, 0}}});
    pointAtHost(m_folder->path(), host.port);
    QProcess p;
    start(p);
    QByteArray out;
    QVERIFY2(waitForOutput(p, out, "已建立连接"), out.constData());
    // The line is written once the connection stands; the request follows it.
    QTRY_COMPARE_WITH_TIMEOUT(host.requests().size(), size_t(2), 10000);
    QTest::qWait(200);
    out += p.readAllStandardOutput();
    QVERIFY(p.state() == QProcess::Running);
    QVERIFY(!out.contains("News unavailable"));
    stop(p);
    QCOMPARE(host.requests(), (std::vector<QByteArray>{"\"checkClientVersion\"", "\"news\""}));
}

void TestSmoke::outdatedClientRunsUpdater()
{
    testing_support::ServiceHostDouble host(
        Scripts{{"\"checkClientVersion\"", {{"\"9.9.9\""}, 0}}});
    pointAtHost(m_folder->path(), host.port);
    testing_support::writeFile(m_folder->file("update.exe"),
                               "#!/bin/sh\necho updating\necho ran >> updater-ran\n");
    QFile::setPermissions(m_folder->file("update.exe"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess p;
    start(p);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(testing_support::readFile(m_folder->file("updater-ran")), QByteArray("ran\n"));
    const QByteArray out = p.readAllStandardOutput();
    QVERIFY(out.startsWith("Opened database successfully\nTable created successfully\n1.0.0\n"));
    QVERIFY(!out.contains("已建立连接")); // no main window, so no news
}

void TestSmoke::outdatedClientWithoutUpdater()
{
    testing_support::ServiceHostDouble host(
        Scripts{{"\"checkClientVersion\"", {{"\"9.9.9\""}, 0}}});
    pointAtHost(m_folder->path(), host.port);
    QProcess p;
    start(p);
    QByteArray out;
    QVERIFY2(waitForOutput(p, out, "程序版本已过期，未能启动升级程序："), out.constData());
    stop(p);
}

QTEST_GUILESS_MAIN(TestSmoke)
#include "test_smoke.moc"
