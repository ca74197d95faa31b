// GMime (GLib) first: its headers use names that Qt's keywords take.
#include <gmime/gmime.h>

#include "mail/mail_message.h"

#include <QRegularExpression>

#include <memory>
#include <mutex>

namespace {

// GMime is set up once for the program; it keeps no state between mails.
void setUp()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

template <typename T> struct Unref
{
    void operator()(T* p) const
    {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using Owned = std::unique_ptr<T, Unref<T>>;

QString utf8(const char* text)
{
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

struct Walk
{
    MailMessage* mail;
    qint64 maxBytes;
    int depth;
};

// The http and https links of a text, each once.
void addLinks(const QString& text, QStringList& links)
{
    static const QRegularExpression link(QStringLiteral("https?://[^\\s\"'<>()]+"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto m = link.globalMatch(text); m.hasNext();) {
        QString url = m.next().captured(0);
        while (url.endsWith(QLatin1Char('.')) || url.endsWith(QLatin1Char(',')) ||
               url.endsWith(QChar(0x3002)) || url.endsWith(QChar(0xFF0C)))
            url.chop(1);
        url.replace(QLatin1String("&amp;"), QLatin1String("&"));
        if (!links.contains(url))
            links << url;
    }
}

void visit(GMimeObject* parent, GMimeObject* part, gpointer data);

// A mail inside the mail (message/rfc822), walked as its own, a few deep.
void visitAttachedMail(GMimeMessagePart* part, Walk& walk)
{
    GMimeMessage* inner = g_mime_message_part_get_message(part);
    if (!inner || walk.depth >= 4)
        return;
    Walk deeper{walk.mail, walk.maxBytes, walk.depth + 1};
    g_mime_message_foreach(inner, visit, &deeper);
}

void visit(GMimeObject* /*parent*/, GMimeObject* part, gpointer data)
{
    Walk& walk = *static_cast<Walk*>(data);
    if (GMIME_IS_MESSAGE_PART(part)) {
        visitAttachedMail(GMIME_MESSAGE_PART(part), walk);
        return;
    }
    if (!GMIME_IS_PART(part))
        return; // a multipart: its parts are visited in turn
    GMimePart* leaf = GMIME_PART(part);
    GMimeContentType* type = g_mime_object_get_content_type(part);
    QString mediaType = QStringLiteral("text/plain");
    if (type) {
        char* mime = g_mime_content_type_get_mime_type(type);
        mediaType = utf8(mime).toLower();
        g_free(mime);
    }
    const QString name = utf8(g_mime_part_get_filename(leaf))
                             .section(QLatin1Char('/'), -1)
                             .section(QLatin1Char('\\'), -1);
    const bool text =
        GMIME_IS_TEXT_PART(part) && name.isEmpty() && !g_mime_part_is_attachment(leaf);
    GMimeDataWrapper* content = g_mime_part_get_content(leaf);
    if (!content)
        return;
    GMimeStream* encoded = g_mime_data_wrapper_get_stream(content);
    const gint64 size = encoded ? g_mime_stream_length(encoded) : -1;
    // Base64 holds three bytes in four; anything else is at most its length.
    const qint64 decodedAtMost =
        g_mime_data_wrapper_get_encoding(content) == GMIME_CONTENT_ENCODING_BASE64
            ? size / 4 * 3 + 3
            : size;
    if (text) {
        if (decodedAtMost > walk.maxBytes)
            return; // a text that large names no link worth following
        char* body = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
        addLinks(QString::fromUtf8(body ? body : ""), walk.mail->links);
        g_free(body);
        return;
    }
    if (size < 0 || decodedAtMost > walk.maxBytes) {
        walk.mail->skipped << QStringLiteral("%1（%2 MB）")
                                  .arg(name.isEmpty() ? mediaType : name)
                                  .arg(double(std::max<gint64>(size, 0)) / 4 * 3 / (1024 * 1024), 0,
                                       'f', 1);
        return;
    }
    Owned<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, out.get());
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.get()));
    walk.mail->attachments.push_back(
        {name, mediaType, QByteArray(reinterpret_cast<const char*>(bytes->data), int(bytes->len))});
}

} // namespace

Result<MailMessage> MailMessage::parse(const QByteArray& bytes, qint64 maxAttachmentBytes)
{
    setUp();
    Owned<GMimeStream> stream(
        g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    Owned<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
    GMimeParserOptions* options = g_mime_parser_options_new();
    // Raw 8-bit names and subjects, as Chinese mail programs write them.
    const char* fallback[] = {"UTF-8", "GB18030", "BIG5", nullptr};
    g_mime_parser_options_set_fallback_charsets(options, fallback);
    g_mime_parser_options_set_rfc2047_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    g_mime_parser_options_set_parameter_compliance_mode(options, GMIME_RFC_COMPLIANCE_LOOSE);
    Owned<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), options));
    g_mime_parser_options_free(options);
    if (!message)
        return Result<MailMessage>::failure(QStringLiteral("不是可读的邮件"));
    MailMessage mail;
    if (InternetAddressList* from = g_mime_message_get_from(message.get())) {
        char* text = internet_address_list_to_string(from, nullptr, FALSE);
        mail.sender = utf8(text);
        g_free(text);
    }
    mail.subject = utf8(g_mime_message_get_subject(message.get()));
    if (GDateTime* date = g_mime_message_get_date(message.get()))
        mail.date = QDateTime::fromSecsSinceEpoch(
            g_date_time_to_unix(date), Qt::OffsetFromUTC,
            int(g_date_time_get_utc_offset(date) / G_TIME_SPAN_SECOND));
    Walk walk{&mail, maxAttachmentBytes, 0};
    g_mime_message_foreach(message.get(), visit, &walk);
    return Result<MailMessage>::success(std::move(mail));
}

QString MailMessage::source() const
{
    QStringList parts;
    for (const QString& p :
         {sender, subject,
          date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString()})
        if (!p.isEmpty())
            parts << p;
    return parts.join(QStringLiteral("，"));
}
