// Every command-line tool answers --help and --version, and refuses
// arguments it cannot take on standard error with the failure status.
#include "kovira_version.h"

#include <QFileInfo>
#include <QProcess>
#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void toolsAnswer_data();
    void toolsAnswer();
};

void TestCommandLine::toolsAnswer_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // what standard output begins with
    QTest::addColumn<QString>("err"); // what standard error holds
    const QString version = QString::fromLatin1(kovira::kVersion);
    for (const char* path : {KOVIRA_RECHECK, KOVIRA_ARCHIVE, KOVIRA_LEDGER_IMPORT, KOVIRA_DEMO}) {
        const QString tool = QString::fromLocal8Bit(path);
        const QString name = QFileInfo(tool).fileName();
        QTest::addRow("%s --help", qPrintable(name))
            << tool << QStringList{"--help"} << 0 << "usage: " + name + " "
            << "";
        QTest::addRow("%s --version", qPrintable(name))
            << tool << QStringList{"--version"} << 0 << name + " " + version + "\n"
            << "";
        QTest::addRow("%s without arguments", qPrintable(name)) << tool << QStringList{} << 2 << ""
                                                                << "usage: " + name;
        QTest::addRow("%s, an unknown option", qPrintable(name))
            << tool << QStringList{"--frobnicate"} << 2 << ""
            << "frobnicate";
    }
    QTest::newRow("kovira-recheck, a date that is none")
        << QString::fromLocal8Bit(KOVIRA_RECHECK)
        << QStringList{"DB/m.db", "2026-11-01", "20261130"} << 2 << ""
        << "yyyyMMdd";
    QTest::newRow("kovira-archive, --against with export")
        << QString::fromLocal8Bit(KOVIRA_ARCHIVE)
        << QStringList{"export", "DB/m.db", "20261101", "20261130", "a.zip", "--against", "x"} << 2
        << ""
        << "usage: kovira-archive";
}

void TestCommandLine::toolsAnswer()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    p.start(tool, args);
    QVERIFY(p.waitForFinished(30000));
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), status);
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.contains(err), qPrintable(stdErr));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
