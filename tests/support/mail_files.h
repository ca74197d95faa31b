#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextCodec>

// Mails as mail programs write them, for the tests of the mail readers.
namespace testing_support {

// Text in a charset, as a mail program writes it.
inline QByteArray inCharset(const char* charset, const QString& text)
{
    return QTextCodec::codecForName(charset)->fromUnicode(text);
}

// An RFC 2047 encoded word of `text` in `charset`, base64.
inline QByteArray encodedWord(const char* charset, const QString& text)
{
    return "=?" + QByteArray(charset) + "?B?" + inCharset(charset, text).toBase64() + "?=";
}

// A mail from 张三 of these headers and a multipart/mixed body of these parts.
inline QByteArray mixedMail(const QByteArray& headers, const QList<QByteArray>& parts)
{
    QByteArray m = "From: " + encodedWord("GB18030", QStringLiteral("张三")) +
                   " <zhang@example.cn>\r\nTo: finance@example.cn\r\n"
                   "Date: Mon, 04 Jan 2027 10:00:00 +0800\r\nMIME-Version: 1.0\r\n" +
                   headers + "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n";
    for (const QByteArray& p : parts)
        m += "--b1\r\n" + p + "\r\n";
    return m + "--b1--\r\n";
}

// An attached file: its Content-Type and Content-Disposition lines as given.
inline QByteArray attachedFile(const QByteArray& type, const QByteArray& disposition,
                               const QByteArray& content)
{
    return "Content-Type: " + type + "\r\nContent-Disposition: " + disposition +
           "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + content.toBase64() + "\r\n";
}

// A text part.
inline QByteArray textPart(const QString& text)
{
    return "Content-Type: text/plain; charset=utf-8\r\n\r\n" + text.toUtf8() + "\r\n";
}

} // namespace testing_support
