#include "platform/action_runner.h"

#include "platform/progress_box.h"

#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

ActionRunner::ActionRunner(QWidget* window, Notice notice)
    : m_window(window), m_notice(std::move(notice)), m_timer(std::make_unique<QTimer>()),
      m_work(std::make_unique<BackgroundWork>(window))
{
    m_work->onFailure(
        [this](const QString& why) { end({m_title + QStringLiteral("失败：") + why}); });
    // The box follows the work's count ten times a second, however often it counts.
    m_timer->setInterval(100);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] {
        if (m_box)
            m_box->setValue(m_done->load());
    });
}

ActionRunner::~ActionRunner()
{
    m_work.reset(); // a running action is told to stop and waited for
}

bool ActionRunner::start(LongAction action, std::function<void(const QStringList& lines)> ended)
{
    if (m_running)
        return false;
    m_running = true;
    m_title = action.title;
    m_noticeTitle = action.noticeTitle.isEmpty() ? action.title : action.noticeTitle;
    m_ended = std::move(ended);
    m_done->store(0);
    m_box =
        progress_box::make(m_window, action.title, action.label, action.stopText, action.maximum);
    if (action.stopText.isEmpty())
        m_box->setCancelButton(nullptr);
    else
        QObject::connect(m_box.get(), &QProgressDialog::canceled, m_box.get(),
                         [this] { m_work->stopAll(); });
    m_timer->start();
    const auto done = m_done;
    m_work->run<QStringList>(
        [run = std::move(action.run), done](const BackgroundWork::Job& job) {
            return run({[done](int count) { done->store(count); }, job.stopFlag()});
        },
        [this](const QStringList& lines) { end(lines); });
    return true;
}

void ActionRunner::end(const QStringList& lines)
{
    if (!m_running)
        return;
    m_running = false;
    m_timer->stop();
    m_box.reset();
    if (!lines.isEmpty())
        m_notice(m_noticeTitle, lines.join(QLatin1Char('\n')));
    const auto ended = std::move(m_ended);
    m_ended = nullptr;
    if (ended)
        ended(lines);
}
