#include "app/running_copy.h"

#include <QDir>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

// A second start reaches the running copy through its local socket.
class TestRunningCopy : public QObject
{
    Q_OBJECT

private slots:
    void secondStartRaisesTheFirst();
    void noCopyRunning();
    void socketLeftBehindIsReplaced();

private:
    static QString name(const char* which)
    {
        return QStringLiteral("kovira-test-%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QLatin1String(which));
    }
};

void TestRunningCopy::secondStartRaisesTheFirst()
{
    int raised = 0;
    const RunningCopy first(name("raise"), [&raised] { ++raised; });
    QVERIFY(first.listening());
    // The second start asks from its own thread while this one serves.
    auto asked = QtConcurrent::run([] { return RunningCopy::askToRaise(name("raise"), 3000); });
    QTRY_VERIFY(asked.isFinished());
    QVERIFY(asked.result());
    QCOMPARE(raised, 1);
}

void TestRunningCopy::noCopyRunning()
{
    QVERIFY(!RunningCopy::askToRaise(name("none"), 300));
}

void TestRunningCopy::socketLeftBehindIsReplaced()
{
    // What a copy that crashed leaves where the socket goes.
    QFile left(QDir(QDir::tempPath()).filePath(name("stale")));
    QVERIFY(left.open(QIODevice::WriteOnly));
    left.close();
    int raised = 0;
    const RunningCopy copy(name("stale"), [&raised] { ++raised; });
    QVERIFY(copy.listening());
    auto asked = QtConcurrent::run([] { return RunningCopy::askToRaise(name("stale"), 3000); });
    QTRY_VERIFY(asked.isFinished());
    QVERIFY(asked.result());
    QCOMPARE(raised, 1);
}

QTEST_GUILESS_MAIN(TestRunningCopy)
#include "test_running_copy.moc"
