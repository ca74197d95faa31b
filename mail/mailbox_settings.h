#pragma once

#include "mail/imap_mailbox.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The [Mailbox] section of config/user.ini: where the invoices arrive.
//
//   host = imap.163.com        the IMAP server
//   port = 993                 993 for tls (the default), 143 for starttls
//   security = tls             tls or starttls
//   user = finance@163.com
//   folder = INBOX
//   since = 2026-12-01         only mail received since that day is looked at
//   links = dl.example.cn      hosts whose download links may be followed
//   fingerprint = sha256//…    a self-signed server's public key, as pinned
//   mark_read = off            on: taken mail is marked read
//
// The password or authorisation code is never here: the system's credential
// store keeps it.
struct MailboxSettings
{
    ImapMailbox::Settings imap; // without the password
    QDate since;
    QStringList links; // hosts, lower case
    bool markRead = false;
    // What of the section could not be taken, one line each; empty when all was.
    QStringList problems;

    // Whether a mailbox is named at all (host and user).
    bool configured() const { return !imap.host.isEmpty() && !imap.user.isEmpty(); }
    // "finance@163.com@imap.163.com/INBOX": the mailbox as the register keeps it.
    QString key() const;

    static MailboxSettings load(const QString& path);
};
