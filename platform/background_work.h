#pragma once

#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

// Work beside the UI thread, the one way the program does it. Each job runs
// on this object's own threads, at most `atOnce` at a time, in the order
// started; what a job hands back (Job::deliver, any number of times) runs on
// the thread of `context`. Two ways to end work early, in one place:
// - stopAll(): the jobs are told to stop (Job::stopped) and still deliver
//   what they have, as a search shows the rows read so far;
// - dropAll(): the jobs are told to stop, jobs not yet begun never begin,
//   and nothing the dropped jobs deliver arrives: a window that has moved on
//   never sees an old answer. Going away drops everything and waits for the
//   running jobs, each bounded by its own limits.
class BackgroundWork
{
public:
    class Job;
    using Work = std::function<void(const Job&)>;

    explicit BackgroundWork(QObject* context, int atOnce = 1);
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    void start(Work work);
    // Runs `work` beside the UI thread and `done` with its result on the
    // context's thread, unless dropped meanwhile.
    template <typename T> void run(std::function<T(const Job&)> work, std::function<void(T)> done);

    void stopAll();
    void dropAll();

    // What the context hears of a job that threw (out of memory included)
    // instead of delivering: `failed` with the reason, on the context's
    // thread, unless the job was dropped. Without it the failure is only
    // written as a diagnostic line.
    void onFailure(std::function<void(const QString& reason)> failed);
    // The reason a notice gives for what a job threw: "内存不足" for want of
    // memory, else the exception's own text.
    static QString reasonOf(const std::exception& e);

    // Runs `work` on a thread of its own and waits for it while the calling
    // (UI) thread goes on painting and running its timers; keys and clicks
    // wait, in order, until it is done, so nothing acts twice meanwhile.
    // What `work` throws is thrown here. Without an application, or off its
    // thread, `work` runs where called.
    static void awaited(const std::function<void()>& work);

private:
    struct State;
    std::shared_ptr<State> m_state;
    QThreadPool m_pool;
};

// What a job sees of its work: whether to stop, and the way back.
class BackgroundWork::Job
{
public:
    // Told to stop (stopAll, dropAll): end soon.
    bool stopped() const { return m_stop->load(); }
    // The same, for a reader that takes a flag.
    const std::atomic<bool>* stopFlag() const { return m_stop.get(); }
    // Runs `f` on the context's thread, unless the work was dropped meanwhile.
    void deliver(std::function<void()> f) const;

private:
    friend class BackgroundWork;
    Job(std::shared_ptr<State> state, int generation, std::shared_ptr<std::atomic<bool>> stop)
        : m_state(std::move(state)), m_generation(generation), m_stop(std::move(stop))
    {
    }

    std::shared_ptr<State> m_state;
    int m_generation;
    std::shared_ptr<std::atomic<bool>> m_stop;
};

template <typename T>
void BackgroundWork::run(std::function<T(const Job&)> work, std::function<void(T)> done)
{
    start([work = std::move(work), done = std::move(done)](const Job& job) {
        auto result = std::make_shared<T>(work(job));
        job.deliver([done, result] { done(std::move(*result)); });
    });
}
