#pragma once

#include "mail/imap_mailbox.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <pwd.h>
#include <unistd.h>

// A throw-away IMAP server: Debian's dovecot on a loopback port the system
// chose, with a configuration, a self-signed certificate and one user's
// maildir in a temporary folder, stopped and removed with the object. Mails
// are files the tests write into the maildir. Dovecot's processes run as its
// own users, so the folder is handed to them when the tests run as root.
namespace testing_support {

class ImapServer
{
public:
    static constexpr const char* kUser = "clerk";
    static constexpr const char* kPassword = "auth-code-1234";

    ImapServer()
    {
        if (!m_dir.isValid() || !QFile::exists(QStringLiteral("/usr/sbin/dovecot"))) {
            m_error = QStringLiteral("dovecot is not installed (scripts/install-deps)");
            return;
        }
        const passwd* owner = ::getpwnam("dovecot");
        if (!owner) {
            m_error = QStringLiteral("no dovecot user");
            return;
        }
        {
            QTcpServer probe; // a port nothing listens on, for dovecot to take
            if (!probe.listen(QHostAddress::LocalHost)) {
                m_error = probe.errorString();
                return;
            }
            m_port = probe.serverPort();
        }
        const QString d = m_dir.path();
        QDir().mkpath(maildir() + QStringLiteral("/new"));
        QDir().mkpath(maildir() + QStringLiteral("/cur"));
        QDir().mkpath(maildir() + QStringLiteral("/tmp"));
        QProcess openssl; // quietly: its progress dots are no test output
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "/key.pem",
                       "-out", d + "/cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
            m_error = QStringLiteral("openssl could not make a certificate");
            return;
        }
        write(QStringLiteral("passwd"), QStringLiteral("%1:{PLAIN}%2:%3:%4::%5\n")
                                            .arg(QLatin1String(kUser), QLatin1String(kPassword))
                                            .arg(owner->pw_uid)
                                            .arg(owner->pw_gid)
                                            .arg(d + QStringLiteral("/home"))
                                            .toUtf8());
        write(QStringLiteral("dovecot.conf"),
              QStringLiteral(
                  "protocols = imap\nlisten = 127.0.0.1\nbase_dir = %1/run\n"
                  "state_dir = %1/state\nlog_path = %1/dovecot.log\n"
                  "ssl = required\nssl_cert = <%1/cert.pem\nssl_key = <%1/key.pem\n"
                  "auth_mechanisms = plain login\nmail_location = maildir:~/Maildir\n"
                  "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN %1/passwd\n}\n"
                  "userdb {\n  driver = passwd-file\n  args = %1/passwd\n}\n"
                  "service imap-login {\n  inet_listener imap {\n    port = %2\n  }\n"
                  "  inet_listener imaps {\n    port = %3\n    ssl = yes\n  }\n}\n"
                  "service stats {\n  unix_listener stats-writer {\n    mode = 0666\n  }\n}\n"
                  "default_internal_user = dovecot\ndefault_login_user = dovenull\n"
                  "first_valid_uid = 1\n")
                  .arg(d)
                  .arg(0)
                  .arg(m_port)
                  .toUtf8());
        handOver();
        if (QProcess::execute(QStringLiteral("/usr/sbin/dovecot"), {"-c", d + "/dovecot.conf"}) !=
            0) {
            m_error = QStringLiteral("dovecot did not start: ") + log();
            return;
        }
        m_started = true;
    }

    ~ImapServer()
    {
        if (m_started)
            QProcess::execute(QStringLiteral("/usr/bin/doveadm"),
                              {"-c", m_dir.path() + "/dovecot.conf", "stop"});
    }
    ImapServer(const ImapServer&) = delete;
    ImapServer& operator=(const ImapServer&) = delete;

    bool ok() const { return m_started; }
    const QString& error() const { return m_error; }
    quint16 port() const { return m_port; }
    QString certificate() const { return m_dir.path() + QStringLiteral("/cert.pem"); }
    // The server's public key as curl pins it: "sha256//<base64>".
    QString pinnedKey() const
    {
        QProcess key;
        key.start(QStringLiteral("sh"),
                  {"-c", "openssl x509 -in '" + certificate() +
                             "' -pubkey -noout | openssl pkey -pubin -outform der | "
                             "openssl dgst -sha256 -binary | openssl base64"});
        key.waitForFinished(10000);
        return QStringLiteral("sha256//") +
               QString::fromLatin1(key.readAllStandardOutput()).trimmed();
    }
    // How the program reaches this server: its user, the key pinned, no password.
    ImapMailbox::Settings mailbox() const
    {
        ImapMailbox::Settings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = m_port;
        s.user = QLatin1String(kUser);
        s.pinnedKey = pinnedKey();
        s.timeoutSeconds = 10;
        return s;
    }
    QString maildir() const { return m_dir.path() + QStringLiteral("/home/Maildir"); }
    QString log() const
    {
        QFile f(m_dir.path() + QStringLiteral("/dovecot.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Delivers a mail: a new file in the maildir, as a mail server leaves it.
    void deliver(const QByteArray& mail)
    {
        write(QStringLiteral("home/Maildir/new/%1.kovira").arg(++m_delivered), mail);
        handOver();
    }
    // The flags dovecot keeps in the mails' file names ("S" once one is read).
    QStringList fileFlags() const
    {
        QStringList flags;
        for (const QString& f : QDir(maildir() + QStringLiteral("/cur")).entryList(QDir::Files))
            flags << f.section(QStringLiteral(":2,"), 1);
        return flags;
    }
    // Makes the folder's UIDVALIDITY anew, as a server whose folder was rebuilt.
    void renumber()
    {
        for (const QString& f :
             QDir(maildir()).entryList({QStringLiteral("dovecot*")}, QDir::Files))
            QFile::remove(maildir() + QLatin1Char('/') + f);
        QProcess::execute(QStringLiteral("/usr/bin/doveadm"),
                          {"-c", m_dir.path() + "/dovecot.conf", "force-resync", "-u",
                           QLatin1String(kUser), "INBOX"});
    }

private:
    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(m_dir.path() + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    void handOver()
    {
        if (::geteuid() == 0)
            QProcess::execute(QStringLiteral("chown"),
                              {"-R", "dovecot:dovecot", m_dir.path() + "/home"});
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther |
                                                QFile::ReadGroup | QFile::ExeGroup);
    }

    QTemporaryDir m_dir;
    QString m_error;
    quint16 m_port = 0;
    bool m_started = false;
    int m_delivered = 0;
};

} // namespace testing_support
