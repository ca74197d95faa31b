#pragma once

#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

// The copy of the program already running, reached through a local socket
// named after the user: a second start asks it to bring its main window
// forward before it says 程序已经运行！ and ends.
class RunningCopy
{
public:
    // The socket's name for this session's user.
    static QString socketName();

    // Listens under `name`; each request calls `raise` on this thread. A
    // socket left behind by a copy that crashed is replaced.
    RunningCopy(const QString& name, std::function<void()> raise);
    ~RunningCopy();
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    bool listening() const;

    // Asks the copy listening under `name` to raise its window; false when
    // none answered within `timeoutMs`.
    static bool askToRaise(const QString& name, int timeoutMs = 1000);

private:
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_raise;
};
