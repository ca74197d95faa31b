#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <memory>
#include <vector>

// One folder of a mailbox on an IMAP server, read and never changed, on
// libcurl's IMAP: TLS on connecting (imaps, 993) or STARTTLS (143), the
// server's certificate checked against the system's authorities, or where
// `pinnedKey` names one, against that public key alone (a company server's
// self-signed certificate); then the login, the IMAP ID command (which 163,
// 126 and yeah.net demand before a folder is opened), and only commands that
// change nothing: STATUS, UID SEARCH and UID FETCH … BODY.PEEK[], which sets
// no flag (markRead, where asked, stores \Seen).
class ImapMailbox
{
public:
    enum class Security
    {
        Tls,      // TLS from the first byte (imaps)
        StartTls, // a plain connection that turns to TLS before the login
    };
    struct Settings
    {
        QString host;
        int port = 993;
        Security security = Security::Tls;
        QString user, password;
        QString folder = QStringLiteral("INBOX");
        // "sha256//<base64>" of the server's public key, as curl pins it; empty:
        // the system's authorities decide.
        QString pinnedKey{};
        QString caFile{}; // an authority of its own to trust besides the system's; empty: none
        int timeoutSeconds = 30;
    };

    // What the folder holds: its UIDVALIDITY and the UIDs of the mails since a day.
    struct Listing
    {
        quint32 uidValidity = 0;
        std::vector<quint32> uids; // ascending
    };

    // A larger mail is refused whole.
    static constexpr qint64 kMaxMailBytes = 64LL * 1024 * 1024;

    explicit ImapMailbox(Settings settings);
    ~ImapMailbox();
    ImapMailbox(const ImapMailbox&) = delete;
    ImapMailbox& operator=(const ImapMailbox&) = delete;

    // The folder's mails received since `since` (all where it is null).
    Result<Listing> list(const QDate& since);
    // The whole mail `uid`, as the server holds it.
    Result<QByteArray> fetch(quint32 uid);
    // Marks the mails read (\Seen): only where the settings ask for it.
    Result<void> markRead(const std::vector<quint32>& uids);

private:
    struct Connection;
    // Runs one command (on the folder where `inFolder`), its untagged
    // answers in `answer`, everything the server said in `said`.
    Result<void> command(const QByteArray& text, bool inFolder, QByteArray* answer,
                         QByteArray* said = nullptr);
    Result<void> connected();

    Settings m_settings;
    std::unique_ptr<Connection> m_connection;
    bool m_identified = false;
};
