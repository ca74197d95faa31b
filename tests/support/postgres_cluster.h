#pragma once

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <string>

// A throw-away PostgreSQL cluster: initdb into a temporary folder, the server
// on a Unix socket in that folder only (no TCP), stopped and removed with the
// object. Run as the postgres user when the tests run as root, since the
// server refuses to run as root. The cluster collates as zh_CN.UTF-8, so a
// statement that loses its own `collate "C"` gives other results.
//
// A watchdog process owns the cluster too: it waits on a pipe that only this
// process holds open, and when that closes (the object is destroyed, or the
// test aborts, crashes or is killed) it stops the server and removes the
// folder.
namespace testing_support {

class PostgresCluster
{
public:
    PostgresCluster()
    {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql"))
                                         .entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (versions.isEmpty()) {
            m_error = QStringLiteral("no PostgreSQL server under /usr/lib/postgresql");
            return;
        }
        m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(versions.last());
        m_dir.setAutoRemove(false); // the watchdog removes it, however the test ends
        startWatchdog();
        if (::geteuid() == 0 &&
            QProcess::execute(QStringLiteral("chown"),
                              {QStringLiteral("postgres:"), m_dir.path()}) != 0) {
            m_error = QStringLiteral("cannot hand the folder to the postgres user");
            return;
        }
        if (!run("initdb", {"-D", data(), "-A", "trust", "-U", "kovira", "-E", "UTF8",
                            "--locale=zh_CN.UTF-8", "--no-sync"}))
            return;
        start();
    }

    ~PostgresCluster()
    {
        if (m_started)
            run("pg_ctl", {"-D", data(), "-m", "immediate", "-w", "stop"});
        if (m_watchdog >= 0) {
            ::close(m_watchdog); // the watchdog removes the folder
            m_watchdog = -1;
        }
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool ok() const { return m_started; }
    const QString& error() const { return m_error; }
    // A libpq URI of the cluster's own database, over its socket.
    QString url() const
    {
        return QStringLiteral("postgresql:///postgres?host=%1&user=kovira").arg(m_dir.path());
    }
    // The folder of the server's socket: the host a message names.
    QString socketFolder() const { return m_dir.path(); }
    // Stops the server, to try what clients see when it is down.
    void stop()
    {
        if (m_started)
            run("pg_ctl", {"-D", data(), "-m", "fast", "-w", "stop"});
        m_started = false;
    }
    // Starts it (again).
    void start()
    {
        m_started = run("pg_ctl", {"-D", data(), "-l", m_dir.filePath("log"), "-w", "-o",
                                   "-k " + m_dir.path() + " -c listen_addresses=''", "start"});
    }

private:
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }

    // A shell that reads the pipe until it closes, then stops the server and
    // removes the folder. The write end is this process's alone (close on
    // exec), so the server and the tools never keep it open.
    void startWatchdog()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            m_dir.setAutoRemove(true);
            return;
        }
        const QString stop = (::geteuid() == 0 ? QStringLiteral("runuser -u postgres -- ") : "") +
                             m_bin +
                             QStringLiteral("pg_ctl -D '%1' -m immediate -w stop").arg(data());
        const std::string script =
            QStringLiteral("while read -r _; do :; done; %1 >/dev/null 2>&1; rm -rf '%2'")
                .arg(stop, m_dir.path())
                .toStdString();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[0], 0);
            ::setsid(); // outlives a kill of the test's process group
            ::execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[0]);
        if (pid < 0) {
            ::close(fds[1]);
            m_dir.setAutoRemove(true);
            return;
        }
        m_watchdog = fds[1];
    }

    bool run(const char* tool, const QStringList& args)
    {
        QProcess p;
        const QString program = m_bin + QLatin1String(tool);
        if (::geteuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{"-u", "postgres", "--", program} + args);
        else
            p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            m_error = QStringLiteral("%1 failed: %2")
                          .arg(QLatin1String(tool), QString::fromLocal8Bit(p.readAll()));
            return false;
        }
        return true;
    }

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_error;
    bool m_started = false;
    int m_watchdog = -1; // the pipe's write end
};

} // namespace testing_support
