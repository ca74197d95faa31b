#include "platform/background_work.h"

#include "platform/console.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <exception>
#include <mutex>
#include <new>
#include <thread>

struct BackgroundWork::State
{
    QObject* context;
    std::atomic<int> generation{0}; // raised by dropAll: older jobs deliver nothing
    std::mutex mutex;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::function<void(const QString&)> failed; // set on the context's thread before any job

    // The stop flag of jobs started from now on.
    std::shared_ptr<std::atomic<bool>> currentStop()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return stop;
    }
    // Tells the jobs started so far to stop; later ones start afresh.
    void raiseStop()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stop->store(true);
        stop = std::make_shared<std::atomic<bool>>(false);
    }
};

BackgroundWork::BackgroundWork(QObject* context, int atOnce) : m_state(std::make_shared<State>())
{
    m_state->context = context;
    m_pool.setMaxThreadCount(atOnce);
}

BackgroundWork::~BackgroundWork()
{
    dropAll();
    m_pool.waitForDone();
}

void BackgroundWork::start(Work work)
{
    const Job job(m_state, m_state->generation.load(), m_state->currentStop());
    m_pool.start([work = std::move(work), job] {
        if (job.m_state->generation.load() != job.m_generation)
            return; // dropped before it began
        QString reason;
        try {
            work(job);
            return;
        } catch (const std::exception& e) {
            reason = reasonOf(e);
        } catch (...) {
            reason = QStringLiteral("未知错误");
        }
        console::line(QStringLiteral("Background work failed: ") + reason);
        if (const auto failed = job.m_state->failed)
            job.deliver([failed, reason] { failed(reason); });
    });
}

void BackgroundWork::onFailure(std::function<void(const QString&)> failed)
{
    m_state->failed = std::move(failed);
}

QString BackgroundWork::reasonOf(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("内存不足");
    return QString::fromUtf8(e.what());
}

void BackgroundWork::stopAll()
{
    m_state->raiseStop();
}

void BackgroundWork::dropAll()
{
    ++m_state->generation;
    m_state->raiseStop();
    m_pool.clear();
}

void BackgroundWork::Job::deliver(std::function<void()> f) const
{
    const std::shared_ptr<State> state = m_state;
    const int generation = m_generation;
    QMetaObject::invokeMethod(
        state->context,
        [state, generation, f = std::move(f)] {
            if (state->generation.load() == generation)
                f();
        },
        Qt::QueuedConnection);
}

void BackgroundWork::awaited(const std::function<void()>& work)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted: it ends the loop however soon the work is done.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
