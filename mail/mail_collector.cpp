#include "mail/mail_collector.h"

#include "einvoice/invoice_file.h"
#include "einvoice/zip_archive.h"
#include "mail/link_download.h"
#include "platform/chinese_text.h"

#include <zip.h>

namespace {

// What kind of file these bytes are, by their content: an invoice file's
// extension, ".zip" for a ZIP that is no OFD, empty for anything else.
QString kindOf(const QByteArray& bytes)
{
    QString extension = InvoiceFile::contentExtension(bytes);
    if (extension != QLatin1String(".ofd"))
        return extension == QLatin1String(".xml") && !bytes.contains("<") ? QString() : extension;
    const zip_archive::Archive archive = zip_archive::open(bytes);
    if (archive && zip_name_locate(archive.get(), "OFD.xml", ZIP_FL_NOCASE) >= 0)
        return extension;
    return QStringLiteral(".zip");
}

QString nameOr(const QString& name, const QString& fallback)
{
    return name.isEmpty() ? fallback : name;
}

// The invoice files inside a ZIP (not those in a ZIP inside it), bounded.
void unzip(const QString& zipName, const QByteArray& bytes, MailCollector::Mail& mail)
{
    const zip_archive::Archive archive = zip_archive::open(bytes);
    if (!archive) {
        mail.skipped << zipName + QStringLiteral("（ZIP 无法打开）");
        return;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString inner =
            chinese_text::decoded(zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_RAW));
        if (inner.endsWith(QLatin1Char('/')))
            continue; // a folder
        const QString shown = zipName + QLatin1Char('/') + inner.section(QLatin1Char('/'), -1);
        if (i >= MailCollector::kMaxZipEntries) {
            mail.skipped << zipName + QStringLiteral("（其余 %1 个文件未读）").arg(count - i);
            return;
        }
        const auto entry = zip_archive::entry(
            archive.get(), i,
            std::min(MailMessage::kMaxAttachmentBytes, MailCollector::kMaxZipBytes - total));
        if (!entry) {
            mail.skipped << shown + QStringLiteral("（无法读取或过大）");
            continue;
        }
        total += entry->size();
        const QString kind = kindOf(*entry);
        if (kind.isEmpty() || kind == QLatin1String(".zip"))
            mail.skipped << shown;
        else
            mail.files.push_back({shown, *entry});
    }
}

// A mail without an invoice file: the files behind its links to the hosts
// the settings allow, taken as attachments; the links left are listed.
void follow(MailCollector::Mail& mail, const MailboxSettings& settings)
{
    QStringList left;
    for (const QString& link : mail.links) {
        if (!link_download::allowed(link, settings.links)) {
            left << link;
            continue;
        }
        const auto got = link_download::fetch(link, settings.links, settings.imap.caFile,
                                              settings.imap.timeoutSeconds);
        if (!got) {
            mail.skipped << got.error();
            left << link;
            continue;
        }
        const QString kind = kindOf(got->bytes);
        if (kind.isEmpty() || kind == QLatin1String(".zip")) {
            mail.skipped << QStringLiteral("%1（不是发票文件）").arg(link);
            left << link;
            continue;
        }
        mail.files.push_back(
            {got->name.isEmpty() ? QStringLiteral("下载") + kind : got->name, got->bytes});
    }
    mail.links = left;
}

} // namespace

MailCollector::Mail MailCollector::filesOf(const MailMessage& message, quint32 uid)
{
    Mail mail;
    mail.uid = uid;
    mail.source = message.source();
    mail.skipped = message.skipped;
    int unnamed = 0;
    for (const MailMessage::Attachment& a : message.attachments) {
        const QString kind = kindOf(a.bytes);
        const QString name = nameOr(a.name, QStringLiteral("附件%1%2").arg(++unnamed).arg(kind));
        if (kind == QLatin1String(".zip"))
            unzip(name, a.bytes, mail);
        else if (!kind.isEmpty())
            mail.files.push_back({name, a.bytes});
        else if (!a.name.isEmpty())
            mail.skipped << a.name;
    }
    if (mail.files.empty())
        mail.links = message.links;
    return mail;
}

Result<MailCollector::Collected> MailCollector::collect(ImapMailbox& mailbox,
                                                        const MailboxSettings& settings,
                                                        const Taken& taken,
                                                        const LongAction::Control& control)
{
    using R = Result<Collected>;
    const auto listing = mailbox.list(settings.since);
    if (!listing)
        return R::failure(listing.error());
    Collected collected;
    collected.uidValidity = listing->uidValidity;
    const QSet<quint32> before = taken ? taken(listing->uidValidity) : QSet<quint32>();
    std::vector<quint32> wanted;
    for (const quint32 uid : listing->uids)
        if (!before.contains(uid))
            wanted.push_back(uid);
    for (size_t i = 0; i < wanted.size(); ++i) {
        if (control.stopped())
            break;
        const auto bytes = mailbox.fetch(wanted[i]);
        if (!bytes)
            return R::failure(bytes.error());
        ++collected.looked;
        const auto message = MailMessage::parse(*bytes);
        if (message) {
            Mail mail = filesOf(*message, wanted[i]);
            if (mail.files.empty() && !settings.links.isEmpty())
                follow(mail, settings);
            if (!mail.files.empty() || !mail.links.isEmpty())
                collected.mails.push_back(std::move(mail));
        }
        if (control.progress)
            control.progress(int(i + 1));
    }
    return R::success(std::move(collected));
}
