#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// A long piece of work a window starts and ActionRunner shows: its title,
// what its progress box says, and the work itself, which runs beside the UI
// thread with a control and ends with the lines of its end notice (the first
// line also the window's status line).
struct LongAction
{
    struct Control
    {
        std::function<void(int done)> progress; // up to `maximum`, now and then
        const std::atomic<bool>* stop = nullptr;

        bool stopped() const { return stop && stop->load(); }
    };

    QString title;    // of the progress box and the notices; "<title>失败：…" on a throw
    QString label;    // the progress box's text
    QString stopText; // its button ("取消", "停止"); empty: the work cannot be stopped
    int maximum = 0;  // what `progress` counts to; 0: the box only says it works
    std::function<QStringList(const Control&)> run;
    QString noticeTitle{}; // the end notice's title, where it is not `title`
};
