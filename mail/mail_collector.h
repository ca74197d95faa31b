#pragma once

#include "mail/imap_mailbox.h"
#include "mail/mail_message.h"
#include "mail/mailbox_settings.h"
#include "platform/long_action.h"
#include "platform/result.h"

#include <QSet>
#include <QString>
#include <QStringList>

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

    // The mails of the folder since the settings' day that `taken` (UIDs of
    // this UIDVALIDITY) does not hold; `takenValidity` is the UIDVALIDITY
    // `taken` was kept under (another: every mail is looked at again).
    // Progress counts the mails fetched, up to the number found.
    static Result<Collected> collect(ImapMailbox& mailbox, const MailboxSettings& settings,
                                     quint32 takenValidity, const QSet<quint32>& taken,
                                     const LongAction::Control& control);
};
