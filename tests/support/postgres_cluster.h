#pragma once

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <unistd.h>

// A throw-away PostgreSQL cluster: initdb into a temporary folder, the server
// on a Unix socket in that folder only (no TCP), stopped and removed with the
// object. Run as the postgres user when the tests run as root, since the
// server refuses to run as root.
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
        if (::geteuid() == 0 &&
            QProcess::execute(QStringLiteral("chown"),
                              {QStringLiteral("postgres:"), m_dir.path()}) != 0) {
            m_error = QStringLiteral("cannot hand the folder to the postgres user");
            return;
        }
        if (!run("initdb", {"-D", data(), "-A", "trust", "-U", "kovira", "-E", "UTF8", "--locale=C",
                            "--no-sync"}))
            return;
        m_started = run("pg_ctl", {"-D", data(), "-l", m_dir.filePath("log"), "-w", "-o",
                                   "-k " + m_dir.path() + " -c listen_addresses=''", "start"});
    }

    ~PostgresCluster()
    {
        if (m_started)
            run("pg_ctl", {"-D", data(), "-m", "immediate", "-w", "stop"});
    }

    bool ok() const { return m_started; }
    const QString& error() const { return m_error; }
    // A libpq URI of the cluster's own database, over its socket.
    QString url() const
    {
        return QStringLiteral("postgresql:///postgres?host=%1&user=kovira").arg(m_dir.path());
    }
    // Stops the server, to try what clients see when it is down.
    void stop()
    {
        if (m_started)
            run("pg_ctl", {"-D", data(), "-m", "fast", "-w", "stop"});
        m_started = false;
    }

private:
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }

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
};

} // namespace testing_support
