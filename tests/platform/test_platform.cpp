#include "platform/process_query.h"
#include "platform/shell_launch.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void countsItself();
    void countsNothingForUnknownName();
    void countsAProcessByItsName();
    void countsOnlyThisLoginSession();
    void countsOnlyThisUsersProcesses();
    void shellLaunchWaitsAndDrainsOutput();
    void shellLaunchReportsMissingProgram();
};

void TestPlatform::countsItself()
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QCOMPARE(platform::countProcesses(self.toStdString()), std::optional<int>(1));
}

void TestPlatform::countsNothingForUnknownName()
{
    QCOMPARE(platform::countProcesses("no-such-image-name.exe"), std::optional<int>(0));
}

void TestPlatform::countsAProcessByItsName()
{
    testing_support::CurrentFolder folder;
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), QStringLiteral("update.exe")));
    QProcess sleeper;
    sleeper.start(folder.file(QStringLiteral("update.exe")), {QStringLiteral("30")});
    QVERIFY(sleeper.waitForStarted());
    QCOMPARE(platform::countProcesses("update.exe"), std::optional<int>(1));
    sleeper.kill();
    sleeper.waitForFinished();
    QCOMPARE(platform::countProcesses("update.exe"), std::optional<int>(0));
}

// The same user's copy in another login session (logged in twice) is not
// counted; one of this session is.
void TestPlatform::countsOnlyThisLoginSession()
{
    testing_support::CurrentFolder folder;
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), QStringLiteral("kovira-login.exe")));
    const QString ours = QString::fromStdString(platform::loginSession());
    const auto start = [&folder](QProcess& p, const QString& session) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (session.isEmpty())
            env.remove(QStringLiteral("XDG_SESSION_ID"));
        else
            env.insert(QStringLiteral("XDG_SESSION_ID"), session);
        p.setProcessEnvironment(env);
        p.start(folder.file(QStringLiteral("kovira-login.exe")), {QStringLiteral("30")});
        return p.waitForStarted();
    };
    QProcess other;
    QVERIFY(start(other, ours + QStringLiteral("9")));
    QCOMPARE(platform::countProcesses("kovira-login.exe"), std::optional<int>(0));
    QProcess mine;
    QVERIFY(start(mine, ours));
    QCOMPARE(platform::countProcesses("kovira-login.exe"), std::optional<int>(1));
    for (QProcess* p : {&other, &mine}) {
        p->kill();
        p->waitForFinished();
    }
}

// Another user's copy (another session on a terminal server) is not counted.
void TestPlatform::countsOnlyThisUsersProcesses()
{
    if (::geteuid() != 0)
        QSKIP("starting another user's process needs root");
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/kovira-users-XXXXXX"));
    QVERIFY(shared.isValid());
    QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadOther | QFile::ExeOther);
    const QString image = shared.filePath(QStringLiteral("kovira-other.exe"));
    QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), image));
    QProcess other; // as nobody
    other.start(QStringLiteral("setpriv"),
                {"--reuid=65534", "--regid=65534", "--clear-groups", image, QStringLiteral("30")});
    QVERIFY(other.waitForStarted());
    QTRY_VERIFY(QFileInfo(QStringLiteral("/proc/%1/exe").arg(other.processId())).symLinkTarget() ==
                image);
    QCOMPARE(platform::countProcesses("kovira-other.exe"), std::optional<int>(0));
    QProcess mine;
    mine.start(image, {QStringLiteral("30")});
    QVERIFY(mine.waitForStarted());
    QCOMPARE(platform::countProcesses("kovira-other.exe"), std::optional<int>(1));
    for (QProcess* p : {&other, &mine}) {
        p->kill();
        p->waitForFinished();
    }
}

void TestPlatform::shellLaunchWaitsAndDrainsOutput()
{
    testing_support::CurrentFolder folder;
    // Far more output than a pipe buffer holds, then a marker written last.
    testing_support::writeFile(QStringLiteral("update.exe"),
                               "#!/bin/sh\n"
                               "i=0; while [ $i -lt 3000 ]; do "
                               "echo 'line of output that nobody reads ..........'; "
                               "echo 'err' >&2; i=$((i+1)); done\n"
                               "sleep 0.2\n"
                               "echo done > marker\n");
    QFile::setPermissions(QStringLiteral("update.exe"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(platform::runThroughShell("./update.exe"));
    QCOMPARE(testing_support::readFile(QStringLiteral("marker")), QByteArray("done\n"));
}

void TestPlatform::shellLaunchReportsMissingProgram()
{
    testing_support::CurrentFolder folder;
    QVERIFY(!platform::runThroughShell("./update.exe"));
    testing_support::writeFile(QStringLiteral("update.exe"), "not a program");
    QVERIFY(!platform::runThroughShell("./update.exe")); // not executable
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
