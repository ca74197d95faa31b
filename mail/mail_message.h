#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// A mail as the invoice collector reads it (RFC 5322 and MIME, with GMime):
// who sent it, its subject and date, every attached file with its name and
// its content decoded (base64, quoted-printable), the links its text names,
// and what was passed over. Names and texts are decoded as mail writes them:
// RFC 2047 encoded words and RFC 2231 parameters, in UTF-8, GB2312, GBK,
// GB18030 or Big5, and raw 8-bit names in those too; multiparts nested and
// attached mails are walked.
struct MailMessage
{
    struct Attachment
    {
        QString name;     // without a folder; empty where the mail names none
        QString type;     // "application/pdf", as the mail says
        QByteArray bytes; // decoded
    };

    QString sender;  // "张三 <zhang@example.cn>"
    QString subject; // decoded
    QDateTime date;  // as the mail says; invalid where it names none
    std::vector<Attachment> attachments;
    QStringList links;   // the http and https links of its text, each once, in order
    QStringList skipped; // the attachments past the bound, "name（N MB）"

    // A larger attachment is named in `skipped`, not decoded.
    static constexpr qint64 kMaxAttachmentBytes = 20 * 1024 * 1024;
    // The mail of these bytes, or why it is none.
    static Result<MailMessage> parse(const QByteArray& bytes,
                                     qint64 maxAttachmentBytes = kMaxAttachmentBytes);
    // "张三 <zhang@example.cn>，发票，2027-01-04 10:00": the mail as a batch
    // line's source names it.
    QString source() const;
};
