#include "mail/imap_mailbox.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace {

// What the server says, gathered with a bound.
struct Sink
{
    QByteArray* bytes = nullptr;
    bool tooLarge = false;
};

size_t gather(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (!sink->bytes)
        return n;
    if (sink->bytes->size() + qint64(n) > ImapMailbox::kMaxMailBytes + 64 * 1024) {
        sink->tooLarge = true;
        return 0; // curl stops the transfer
    }
    sink->bytes->append(data, int(n));
    return n;
}

// A quoted IMAP string.
QByteArray quoted(const QString& text)
{
    QByteArray q = text.toUtf8();
    q.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + q + '"';
}

} // namespace

struct ImapMailbox::Connection
{
    CURL* curl = nullptr;
    ~Connection()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

ImapMailbox::ImapMailbox(Settings settings) : m_settings(std::move(settings))
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ImapMailbox::~ImapMailbox() = default;

Result<void> ImapMailbox::connected()
{
    if (m_connection)
        return Result<void>::success();
    auto c = std::make_unique<Connection>();
    c->curl = curl_easy_init();
    if (!c->curl)
        return Result<void>::failure(QStringLiteral("无法建立邮箱连接"));
    CURL* curl = c->curl;
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_settings.user.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_settings.password.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(m_settings.timeoutSeconds));
    // A stalled server: less than a byte a second for the whole time limit.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(m_settings.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // curl reads an answer line by line into this buffer and loses a longer
    // line: larger than any line of a mail's piece (kPiece).
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "imap,imaps");
    if (m_settings.security == Security::StartTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    if (m_settings.pinnedKey.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    } else {
        // The key named in the settings is the whole trust: a self-signed
        // certificate no authority signed.
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, m_settings.pinnedKey.toUtf8().constData());
    }
    if (!m_settings.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, m_settings.caFile.toLocal8Bit().constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, gather);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, gather);
    m_connection = std::move(c);
    return Result<void>::success();
}

Result<void> ImapMailbox::command(const QByteArray& text, bool inFolder, QByteArray* answer,
                                  QByteArray* said)
{
    if (auto ready = connected(); !ready)
        return ready;
    CURL* curl = m_connection->curl;
    QUrl url;
    url.setScheme(m_settings.security == Security::Tls ? QStringLiteral("imaps")
                                                       : QStringLiteral("imap"));
    url.setHost(m_settings.host);
    url.setPort(m_settings.port);
    url.setPath(inFolder ? QLatin1Char('/') + m_settings.folder : QStringLiteral("/"));
    curl_easy_setopt(curl, CURLOPT_URL, url.toEncoded().constData());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, text.constData());
    Sink body{answer};
    Sink headers{said};
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &headers);
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (body.tooLarge || headers.tooLarge)
        return Result<void>::failure(
            QStringLiteral("邮件超过 %1 MB").arg(kMaxMailBytes / (1024 * 1024)));
    if (code == CURLE_OK)
        return Result<void>::success();
    const QString why = QString::fromUtf8(*detail ? detail : curl_easy_strerror(code));
    QString what;
    switch (code) {
    case CURLE_LOGIN_DENIED:
        what = QStringLiteral("邮箱拒绝登录（用户名或授权码不对）");
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        what = QStringLiteral("邮箱服务器的证书未通过验证");
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_OPERATION_TIMEDOUT:
        what = QStringLiteral("无法连接邮箱服务器");
        break;
    default:
        what = QStringLiteral("邮箱操作失败");
    }
    m_connection.reset(); // a failed connection is made anew next time
    m_identified = false;
    return Result<void>::failure(what + QStringLiteral("：") + why);
}

Result<ImapMailbox::Listing> ImapMailbox::list(const QDate& since)
{
    using R = Result<Listing>;
    if (!m_identified) {
        QByteArray ignored;
        if (const auto id =
                command("ID (\"name\" \"kovira\" \"vendor\" \"kovira\")", false, &ignored);
            !id)
            return R::failure(id.error());
        m_identified = true;
    }
    QByteArray status;
    if (const auto done =
            command("STATUS " + quoted(m_settings.folder) + " (UIDVALIDITY)", false, &status);
        !done)
        return R::failure(done.error());
    static const QRegularExpression validity(QStringLiteral("UIDVALIDITY\\s+(\\d+)"));
    const auto v = validity.match(QString::fromLatin1(status));
    if (!v.hasMatch())
        return R::failure(
            QStringLiteral("邮箱服务器没有给出文件夹 %1 的 UIDVALIDITY").arg(m_settings.folder));
    Listing listing;
    listing.uidValidity = v.captured(1).toUInt();
    QByteArray search = "UID SEARCH ALL";
    if (since.isValid())
        search = "UID SEARCH SINCE " +
                 QLocale::c().toString(since, QStringLiteral("d-MMM-yyyy")).toLatin1();
    QByteArray found;
    if (const auto done = command(search, true, &found); !done)
        return R::failure(done.error());
    for (const QByteArray& line : found.split('\n')) {
        const QByteArray l = line.trimmed();
        if (!l.startsWith("* SEARCH"))
            continue;
        for (const QByteArray& n : l.mid(8).simplified().split(' ')) {
            bool ok = false;
            const quint32 uid = n.toUInt(&ok);
            if (ok && uid > 0)
                listing.uids.push_back(uid);
        }
    }
    std::sort(listing.uids.begin(), listing.uids.end());
    return R::success(std::move(listing));
}

Result<QByteArray> ImapMailbox::fetch(quint32 uid)
{
    using R = Result<QByteArray>;
    // The mail's size first, then the mail in pieces: curl hands a custom
    // command's literal over with the server's lines, which it keeps under
    // 300 KB an answer.
    QByteArray sized;
    if (const auto done =
            command("UID FETCH " + QByteArray::number(uid) + " (RFC822.SIZE)", true, &sized);
        !done)
        return R::failure(done.error());
    static const QRegularExpression size(QStringLiteral("RFC822\\.SIZE (\\d+)"));
    const auto s = size.match(QString::fromLatin1(sized));
    if (!s.hasMatch())
        return R::failure(QStringLiteral("邮箱中没有邮件 %1").arg(uid));
    const qint64 total = s.captured(1).toLongLong();
    if (total > kMaxMailBytes)
        return R::failure(
            QStringLiteral("邮件 %1 超过 %2 MB").arg(uid).arg(kMaxMailBytes / (1024 * 1024)));
    constexpr qint64 kPiece = 192 * 1024; // a piece's answer stays within curl's buffer
    static const QRegularExpression literal(
        QStringLiteral("\\* \\d+ FETCH \\([^\\r\\n]*BODY\\[\\]<\\d+> \\{(\\d+)\\}\\r\\n"));
    QByteArray mail;
    mail.reserve(int(total));
    while (mail.size() < total) {
        QByteArray said;
        QByteArray answer;
        const QByteArray piece = "UID FETCH " + QByteArray::number(uid) + " BODY.PEEK[]<" +
                                 QByteArray::number(mail.size()) + "." +
                                 QByteArray::number(kPiece) + ">";
        if (const auto done = command(piece, true, &answer, &said); !done)
            return R::failure(done.error());
        const auto m = literal.match(QString::fromLatin1(said));
        if (!m.hasMatch())
            return R::failure(QStringLiteral("邮件 %1 不完整").arg(uid));
        const qint64 n = m.captured(1).toLongLong();
        const qint64 at = m.capturedEnd(0);
        if (n <= 0 || at + n > said.size())
            return R::failure(QStringLiteral("邮件 %1 不完整").arg(uid));
        mail += said.mid(int(at), int(n));
    }
    if (mail.size() != total)
        return R::failure(QStringLiteral("邮件 %1 不完整").arg(uid));
    return R::success(std::move(mail));
}

Result<void> ImapMailbox::markRead(const std::vector<quint32>& uids)
{
    QByteArray set;
    for (const quint32 uid : uids)
        set += (set.isEmpty() ? "" : ",") + QByteArray::number(uid);
    if (set.isEmpty())
        return Result<void>::success();
    QByteArray ignored;
    return command("UID STORE " + set + " +FLAGS.SILENT (\\Seen)", true, &ignored);
}
