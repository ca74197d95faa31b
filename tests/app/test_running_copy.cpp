#include "app/running_copy.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

// A second start reaches the running copy through its local socket.
class TestRunningCopy : public QObject
{
    Q_OBJECT

private slots:
    void secondStartRaisesTheFirst();
    void noCopyRunning();
    void socketLeftBehindIsReplaced_data();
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

void TestRunningCopy::socketLeftBehindIsReplaced_data()
{
    QTest::addColumn<bool>("socket"); // else a plain file
    QTest::newRow("a dead socket") << true;
    QTest::newRow("a plain file") << false;
}

// What a copy that crashed leaves where the socket goes stops a plain
// listen ("address in use"); the running copy listens all the same.
void TestRunningCopy::socketLeftBehindIsReplaced()
{
    QFETCH(bool, socket);
    const QString path = QDir(QDir::tempPath()).filePath(name("stale"));
    QFile::remove(path);
    if (socket) {
        // Bound and closed without being removed, as a killed process leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(size_t(native.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    } else {
        QFile left(path);
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
    }
    {
        QLocalServer plain;
        QVERIFY(!plain.listen(name("stale"))); // it really is in the way
    }
    QVERIFY(QFile::exists(path));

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
