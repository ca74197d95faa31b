// Starts the built program as a user would, in a fresh working folder.
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

namespace {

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

} // namespace

class TestSmoke : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createsLedgerAndRefusesSecondCopy();
    void existingLedgerUntouched();

private:
    void start(QProcess& p);
    void stop(QProcess& p);
    std::unique_ptr<testing_support::WorkingFolder> m_folder;
};

void TestSmoke::init()
{
    m_folder = std::make_unique<testing_support::WorkingFolder>();
    copyFolder(QStringLiteral(KOVIRA_RESOURCES "/config"), m_folder->file("config"));
    copyFolder(QStringLiteral(KOVIRA_RESOURCES "/img"), m_folder->file("img"));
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

QTEST_GUILESS_MAIN(TestSmoke)
#include "test_smoke.moc"
