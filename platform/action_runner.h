#pragma once

#include "platform/background_work.h"
#include "platform/long_action.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QProgressDialog;
class QTimer;
class QWidget;

// Shows a window's long actions beside the UI thread, one at a time: the
// progress box (after half a second) with its stop button, then the end
// notice of the lines the action returned, or "<title>失败：<reason>" when
// it threw; then `ended` with those lines. Going away stops a running
// action and waits for it.
class ActionRunner
{
public:
    using Notice = std::function<void(const QString& title, const QString& text)>;
    ActionRunner(QWidget* window, Notice notice);
    ~ActionRunner();
    ActionRunner(const ActionRunner&) = delete;
    ActionRunner& operator=(const ActionRunner&) = delete;

    bool running() const { return m_running; }
    // Starts `action` unless one runs (then false).
    bool start(LongAction action, std::function<void(const QStringList& lines)> ended = {});

private:
    void end(const QStringList& lines);

    QWidget* m_window;
    Notice m_notice;
    bool m_running = false;
    QString m_title;
    QString m_noticeTitle;
    std::function<void(const QStringList&)> m_ended;
    std::shared_ptr<std::atomic<int>> m_done = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<QProgressDialog> m_box;
    std::unique_ptr<QTimer> m_timer;
    std::unique_ptr<BackgroundWork> m_work; // last: goes first, waiting for the work
};
