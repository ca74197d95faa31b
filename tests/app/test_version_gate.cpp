#include "app/version_file.h"
#include "app/version_gate.h"
#include "support/service_reply.h"
#include "support/test_support.h"

#include <QProcess>
#include <QtTest>

using Verdict = version_gate::Verdict;
Q_DECLARE_METATYPE(Verdict)

class TestVersionGate : public QObject
{
    Q_OBJECT

private slots:
    void judge_data();
    void judge();
    void versionFile_data();
    void versionFile();
    void handOffRunsUpdaterOnce();
    void handOffSkipsWhenUpdaterRuns();
    void handOffReportsMissingUpdater();
};

void TestVersionGate::judge_data()
{
    QTest::addColumn<QByteArray>("file"); // bytes of config/Version.ini
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply"); // JSON text, when Ok
    QTest::addColumn<Verdict>("verdict");
    const int ok = int(ServiceClient::Status::Ok);
    QTest::newRow("same") << QByteArray("1.0.1") << ok << QByteArray("\"1.0.1\"") << Verdict::Pass;
    QTest::newRow("line end in file only")
        << QByteArray("1.0.1\n") << ok << QByteArray("\"1.0.1\"") << Verdict::Fail;
    QTest::newRow("line end in both")
        << QByteArray("1.0.1\n") << ok << QByteArray("\"1.0.1\\n\"") << Verdict::Pass;
    QTest::newRow("CRLF read as LF")
        << QByteArray("1.0.1\r\n") << ok << QByteArray("\"1.0.1\\n\"") << Verdict::Pass;
    QTest::newRow("CRLF never matches CR LF reply")
        << QByteArray("1.0.1\r\n") << ok << QByteArray("\"1.0.1\\r\\n\"") << Verdict::Fail;
    QTest::newRow("newer version")
        << QByteArray("1.0.1") << ok << QByteArray("\"1.0.2\"") << Verdict::Fail;
    QTest::newRow("reply a number") << QByteArray("1") << ok << QByteArray("1") << Verdict::Pass;
    QTest::newRow("reply an object")
        << QByteArray("1.0.1") << ok << QByteArray("{\"v\":\"1.0.2\"}") << Verdict::Pass;
    QTest::newRow("malformed") << QByteArray("1.0.1") << int(ServiceClient::Status::Malformed)
                               << QByteArray() << Verdict::Pass;
    QTest::newRow("unreachable") << QByteArray("1.0.1") << int(ServiceClient::Status::Unreachable)
                                 << QByteArray() << Verdict::Pass;
    QTest::newRow("missing file, empty reply")
        << QByteArray() << ok << QByteArray("\"\"") << Verdict::Pass;
}

void TestVersionGate::judge()
{
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(Verdict, verdict);
    testing_support::TempFolder folder;
    const QString path = folder.file(QStringLiteral("config/Version.ini"));
    if (!file.isEmpty())
        testing_support::writeFile(path, file);
    const auto r = testing_support::reply(static_cast<ServiceClient::Status>(status), reply);
    const QString local = version_file::read(path);
    QCOMPARE(version_gate::judge(local, r), verdict);
}

void TestVersionGate::versionFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("first");
    QTest::newRow("one line") << QByteArray("1.0.1") << "1.0.1"
                              << "1.0.1";
    QTest::newRow("line end kept") << QByteArray("1.0.1\n") << "1.0.1\n"
                                   << "1.0.1\n";
    QTest::newRow("CRLF and CR") << QByteArray("1.0.1\r\nbuild\r7") << "1.0.1\nbuild\n7"
                                 << "1.0.1\n";
}

void TestVersionGate::versionFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, content);
    QFETCH(QString, first);
    testing_support::TempFolder folder;
    testing_support::writeFile(folder.file(QStringLiteral("v.ini")), file);
    QCOMPARE(version_file::read(folder.file(QStringLiteral("v.ini"))), content);
    QCOMPARE(version_file::firstLine(content), first);
    QCOMPARE(version_file::read(folder.file(QStringLiteral("missing.ini"))), QString());
}

namespace {
// A stand-in updater that records each run.
void writeUpdater()
{
    testing_support::writeFile(QStringLiteral("update.exe"),
                               "#!/bin/sh\necho run >> runs\necho output for nobody\n");
    QFile::setPermissions(QStringLiteral("update.exe"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

void TestVersionGate::handOffRunsUpdaterOnce()
{
    testing_support::CurrentFolder folder;
    writeUpdater();
    QVERIFY(version_gate::handOff());
    QCOMPARE(testing_support::readFile(QStringLiteral("runs")), QByteArray("run\n"));
}

void TestVersionGate::handOffSkipsWhenUpdaterRuns()
{
    testing_support::CurrentFolder folder;
    writeUpdater();
    QDir().mkpath(QStringLiteral("running"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), QStringLiteral("running/update.exe")));
    QProcess running;
    running.start(folder.file(QStringLiteral("running/update.exe")), {QStringLiteral("30")});
    QVERIFY(running.waitForStarted());
    QVERIFY(version_gate::handOff());
    running.kill();
    running.waitForFinished();
    QVERIFY(!QFileInfo::exists(QStringLiteral("runs")));
}

void TestVersionGate::handOffReportsMissingUpdater()
{
    testing_support::CurrentFolder folder;
    QVERIFY(!version_gate::handOff());
}

QTEST_GUILESS_MAIN(TestVersionGate)
#include "test_version_gate.moc"
