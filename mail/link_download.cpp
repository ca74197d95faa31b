#include "mail/link_download.h"

#include "mail/mail_message.h"

#include <QRegularExpression>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace link_download {

namespace {

struct Sink
{
    QByteArray bytes;
    QByteArray headers;
    bool tooLarge = false;
};

size_t body(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->bytes.size() + qint64(n) > MailMessage::kMaxAttachmentBytes) {
        sink->tooLarge = true;
        return 0;
    }
    sink->bytes.append(data, int(n));
    return n;
}

size_t header(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->headers.size() < 64 * 1024)
        sink->headers.append(data, int(n));
    return n;
}

struct Easy
{
    CURL* curl = curl_easy_init();
    ~Easy()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

// The name a server gives its file, or the link's last part.
QString nameOf(const QByteArray& headers, const QUrl& url)
{
    static const QRegularExpression disposition(
        QStringLiteral("content-disposition:[^\\r\\n]*filename\\*?=(?:UTF-8'')?\"?([^\";\\r\\n]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = disposition.match(QString::fromUtf8(headers));
    QString name = m.hasMatch() ? QUrl::fromPercentEncoding(m.captured(1).toUtf8())
                                : url.path().section(QLatin1Char('/'), -1);
    return name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1).trimmed();
}

} // namespace

bool allowed(const QString& url, const QStringList& hosts)
{
    const QUrl u(url);
    if (!u.isValid() || u.scheme().toLower() != QLatin1String("https"))
        return false;
    const QString host = u.host().toLower();
    for (const QString& h : hosts)
        if (!h.isEmpty() && (host == h || host.endsWith(QLatin1Char('.') + h)))
            return true;
    return false;
}

Result<File> fetch(const QString& url, const QStringList& hosts, const QString& caFile,
                   int timeoutSeconds)
{
    using R = Result<File>;
    QString at = url;
    for (int hop = 0; hop < 2; ++hop) {
        if (!allowed(at, hosts))
            return R::failure(QStringLiteral("不跟随此链接（设置 links 中没有其主机）：") + at);
        Easy easy;
        if (!easy.curl)
            return R::failure(QStringLiteral("无法下载"));
        Sink sink;
        const QByteArray target = QUrl(at).toEncoded();
        curl_easy_setopt(easy.curl, CURLOPT_URL, target.constData());
        curl_easy_setopt(easy.curl, CURLOPT_PROTOCOLS_STR, "https");
        curl_easy_setopt(easy.curl, CURLOPT_FOLLOWLOCATION, 0L); // each hop's host is checked here
        curl_easy_setopt(easy.curl, CURLOPT_CONNECTTIMEOUT, long(timeoutSeconds));
        curl_easy_setopt(easy.curl, CURLOPT_TIMEOUT, long(timeoutSeconds));
        curl_easy_setopt(easy.curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy.curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy.curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.isEmpty())
            curl_easy_setopt(easy.curl, CURLOPT_CAINFO, caFile.toLocal8Bit().constData());
        curl_easy_setopt(easy.curl, CURLOPT_WRITEFUNCTION, body);
        curl_easy_setopt(easy.curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(easy.curl, CURLOPT_HEADERFUNCTION, header);
        curl_easy_setopt(easy.curl, CURLOPT_HEADERDATA, &sink);
        const CURLcode code = curl_easy_perform(easy.curl);
        if (sink.tooLarge)
            return R::failure(QStringLiteral("链接的文件超过 20 MB：") + url);
        if (code != CURLE_OK)
            return R::failure(QStringLiteral("无法下载 %1：%2")
                                  .arg(at, QString::fromUtf8(curl_easy_strerror(code))));
        long status = 0;
        curl_easy_getinfo(easy.curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300 && status < 400) {
            char* next = nullptr;
            curl_easy_getinfo(easy.curl, CURLINFO_REDIRECT_URL, &next);
            if (!next)
                return R::failure(QStringLiteral("无法下载 %1：跳转没有目标").arg(at));
            at = QString::fromUtf8(next);
            continue;
        }
        if (status != 200)
            return R::failure(QStringLiteral("无法下载 %1：服务器答复 %2").arg(at).arg(status));
        return R::success({nameOf(sink.headers, QUrl(at)), sink.bytes});
    }
    return R::failure(QStringLiteral("无法下载 %1：跳转超过一次").arg(url));
}

} // namespace link_download
