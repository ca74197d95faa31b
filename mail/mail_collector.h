#pragma once

#include "mail/imap_mailbox.h"
#include "mail/mail_message.h"
#include "mail/mailbox_settings.h"
#include "platform/long_action.h"
#include "platform/result.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The invoice files of a mailbox's mails: each mail's attachments that are
// invoice files by their content (PDF, OFD, XML, JPEG, PNG) and those inside
// its ZIPs, with the mail named as a batch line's source names it.
class MailCollector
{
public:
    struct File
    {
        QString name; // as the mail names it; "a.zip/b.pdf" for one inside a ZIP
        QByteArray bytes;
    };
    struct Mail
    {
        quint32 uid = 0;
        QString source; // "张三 <zhang@example.cn>，发票，2027-01-04 10:00"
        std::vector<File> files;
        QStringList links;   // where it holds no invoice file: the links of its text
        QStringList skipped; // what was passed over, named: too large, not an invoice file
    };
    struct Collected
    {
        quint32 uidValidity = 0;
        std::vector<Mail> mails; // those with a file or a link, in the mailbox's order
        int looked = 0;          // the mails looked at
    };

    // A ZIP's entries taken at most, and their bytes together.
    static constexpr int kMaxZipEntries = 200;
    static constexpr qint64 kMaxZipBytes = 64LL * 1024 * 1024;

    // The invoice files of one mail.
    static Mail filesOf(const MailMessage& message, quint32 uid);

    // The mails of the folder since the settings' day but those `taken`
    // names for the folder's UIDVALIDITY (a folder whose UIDVALIDITY changed
    // is looked at whole again). Progress counts the mails fetched.
    using Taken = std::function<QSet<quint32>(quint32 uidValidity)>;
    static Result<Collected> collect(ImapMailbox& mailbox, const MailboxSettings& settings,
                                     const Taken& taken, const LongAction::Control& control);
};
