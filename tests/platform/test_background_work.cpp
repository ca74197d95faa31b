#include "platform/background_work.h"

#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

// The one way work runs beside the UI thread: answers arrive on the
// context's thread, stopped work still answers, dropped work never does.
class TestBackgroundWork : public QObject
{
    Q_OBJECT

private slots:
    void answersOnTheContextThread();
    void stoppedWorkStillAnswers();
    void droppedWorkNeverAnswers();
    void atMostSoManyAtOnce();
    void goingAwayWaitsAndDrops();
    void awaitedKeepsTheThreadAnswering();
    void failureReachesTheContext_data();
    void failureReachesTheContext();
};

namespace {

// Spins until `flag` is raised or two seconds pass.
bool waitFor(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 2000 && !flag.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag.load();
}

} // namespace

void TestBackgroundWork::answersOnTheContextThread()
{
    QObject context;
    BackgroundWork work(&context);
    QThread* ranOn = nullptr;
    QThread* answeredOn = nullptr;
    int answer = 0;
    work.run<int>(
        [&ranOn](const BackgroundWork::Job&) {
            ranOn = QThread::currentThread();
            return 42;
        },
        [&](int value) {
            answeredOn = QThread::currentThread();
            answer = value;
        });
    QTRY_COMPARE(answer, 42);
    QVERIFY(ranOn != QThread::currentThread());
    QCOMPARE(answeredOn, QThread::currentThread());
}

void TestBackgroundWork::stoppedWorkStillAnswers()
{
    QObject context;
    BackgroundWork work(&context);
    std::atomic<bool> started{false};
    bool answered = false;
    work.start([&](const BackgroundWork::Job& job) {
        started = true;
        while (!job.stopped())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        job.deliver([&] { answered = true; });
    });
    QVERIFY(waitFor(started));
    work.stopAll();
    QTRY_VERIFY(answered);
    // Work started afterwards is not stopped.
    std::optional<bool> laterStopped;
    work.run<bool>([](const BackgroundWork::Job& job) { return job.stopped(); },
                   [&](bool stopped) { laterStopped = stopped; });
    QTRY_VERIFY(laterStopped.has_value());
    QVERIFY(!*laterStopped);
}

void TestBackgroundWork::droppedWorkNeverAnswers()
{
    QObject context;
    BackgroundWork work(&context);
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    int answers = 0;
    work.start([&](const BackgroundWork::Job& job) {
        started = true;
        waitFor(release);
        job.deliver([&] { ++answers; });
    });
    std::atomic<bool> queuedRan{false};
    work.start([&](const BackgroundWork::Job&) { queuedRan = true; }); // waits its turn
    QVERIFY(waitFor(started));
    work.dropAll();
    release = true;
    work.run<int>([](const BackgroundWork::Job&) { return 1; }, [&](int) { answers += 10; });
    QTRY_COMPARE(answers, 10); // only the work started after the drop
    QTest::qWait(50);
    QCOMPARE(answers, 10);
    QVERIFY(!queuedRan);
}

void TestBackgroundWork::atMostSoManyAtOnce()
{
    QObject context;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    int done = 0;
    {
        BackgroundWork work(&context, 3);
        for (int i = 0; i < 12; ++i)
            work.run<int>(
                [&](const BackgroundWork::Job&) {
                    const int now = ++running;
                    int seen = most.load();
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    --running;
                    return 0;
                },
                [&](int) { ++done; });
        QTRY_COMPARE(done, 12);
    }
    QVERIFY(most.load() <= 3);
    QVERIFY(most.load() >= 2);
}

void TestBackgroundWork::goingAwayWaitsAndDrops()
{
    QObject context;
    std::atomic<bool> finished{false};
    bool answered = false;
    {
        BackgroundWork work(&context);
        std::atomic<bool> started{false};
        work.start([&](const BackgroundWork::Job& job) {
            started = true;
            while (!job.stopped())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            finished = true;
            job.deliver([&] { answered = true; });
        });
        QVERIFY(waitFor(started));
    }
    QVERIFY(finished); // waited for
    QTest::qWait(50);
    QVERIFY(!answered); // and dropped
}

// A write the UI waits for runs on another thread while timers (painting,
// the window system's pings) go on; its result and failure come back.
void TestBackgroundWork::awaitedKeepsTheThreadAnswering()
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    std::thread::id ranOn;
    BackgroundWork::awaited([&ranOn] {
        ranOn = std::this_thread::get_id();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    QVERIFY(ranOn != std::this_thread::get_id());
    QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));

    bool caught = false;
    try {
        BackgroundWork::awaited([] { throw std::runtime_error("disk full"); });
    } catch (const std::runtime_error& e) {
        caught = QString::fromUtf8(e.what()) == QLatin1String("disk full");
    }
    QVERIFY(caught);
    BackgroundWork::awaited([] {}); // done at once: the wait still ends
}

void TestBackgroundWork::failureReachesTheContext_data()
{
    QTest::addColumn<int>("thrown"); // 0: out of memory, 1: a runtime error, 2: no exception type
    QTest::addColumn<QString>("reason");
    QTest::newRow("out of memory") << 0 << QStringLiteral("内存不足");
    QTest::newRow("a runtime error") << 1 << QStringLiteral("stream ended");
    QTest::newRow("anything else") << 2 << QStringLiteral("未知错误");
}

// A job that throws never answers, but its context hears why on its own
// thread, so that a window can close its progress box and say so.
void TestBackgroundWork::failureReachesTheContext()
{
    QFETCH(int, thrown);
    QFETCH(QString, reason);
    QObject context;
    BackgroundWork work(&context);
    QString heard;
    QThread* heardOn = nullptr;
    work.onFailure([&](const QString& why) {
        heard = why;
        heardOn = QThread::currentThread();
    });
    bool answered = false;
    work.run<int>(
        [thrown](const BackgroundWork::Job&) -> int {
            if (thrown == 0)
                throw std::bad_alloc();
            if (thrown == 1)
                throw std::runtime_error("stream ended");
            throw 7;
        },
        [&answered](int) { answered = true; });
    QTRY_COMPARE(heard, reason);
    QCOMPARE(heardOn, QThread::currentThread());
    QVERIFY(!answered);
}

QTEST_GUILESS_MAIN(TestBackgroundWork)
#include "test_background_work.moc"
