#include "mail/mailbox_settings.h"

#include "platform/ini_file.h"

namespace {

const QString kSection = QStringLiteral("Mailbox");

} // namespace

QString MailboxSettings::key() const
{
    return QStringLiteral("%1@%2/%3").arg(imap.user, imap.host.toLower(), imap.folder);
}

MailboxSettings MailboxSettings::load(const QString& path)
{
    MailboxSettings s;
    const auto ini = IniFile::load(path, IniFile::Encoding::Locale);
    if (!ini || !ini->hasSection(kSection))
        return s;
    const auto text = [&ini](const char* key) {
        return ini->value(kSection, QLatin1String(key)).value_or(QString()).trimmed();
    };
    s.imap.host = text("host");
    s.imap.user = text("user");
    const QString security = text("security").toLower();
    if (security == QLatin1String("starttls")) {
        s.imap.security = ImapMailbox::Security::StartTls;
        s.imap.port = 143;
    } else if (!security.isEmpty() && security != QLatin1String("tls")) {
        s.problems
            << QStringLiteral("security = %1：应为 tls 或 starttls，按 tls 连接").arg(security);
    }
    if (const QString port = text("port"); !port.isEmpty()) {
        bool ok = false;
        const int n = port.toInt(&ok);
        if (ok && n > 0 && n < 65536)
            s.imap.port = n;
        else
            s.problems << QStringLiteral("port = %1：不是端口号").arg(port);
    }
    if (const QString folder = text("folder"); !folder.isEmpty())
        s.imap.folder = folder;
    if (const QString since = text("since"); !since.isEmpty()) {
        s.since = QDate::fromString(since, Qt::ISODate);
        if (!s.since.isValid())
            s.problems << QStringLiteral("since = %1：不是日期（yyyy-MM-dd）").arg(since);
    }
    for (const QString& host : text("links").split(QLatin1Char(','), Qt::SkipEmptyParts))
        s.links << host.trimmed().toLower();
    const QString pin = text("fingerprint");
    if (!pin.isEmpty()) {
        if (pin.startsWith(QLatin1String("sha256//")))
            s.imap.pinnedKey = pin;
        else
            s.problems << QStringLiteral("fingerprint：应为 sha256// 加公钥摘要的 base64");
    }
    s.markRead = ini->choice(kSection, QStringLiteral("mark_read")).value_or(false);
    return s;
}
