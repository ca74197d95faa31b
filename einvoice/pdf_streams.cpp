#include "einvoice/pdf_streams.h"

#include <QRegularExpression>
#include <QTextCodec>

#include <cstring>

#include <zlib.h>

namespace pdf_streams {

namespace {

// `raw` inflated, or nullopt where it is not a zlib stream or inflates past
// `maxBytes`.
std::optional<QByteArray> inflated(const char* raw, qint64 size, int maxBytes)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    QByteArray out;
    char piece[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw));
    z.avail_in = static_cast<uInt>(std::min<qint64>(size, 0x7fffffff));
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const int produced = static_cast<int>(sizeof piece - z.avail_out);
        if (out.size() + produced > maxBytes) {
            inflateEnd(&z);
            return std::nullopt; // past the bound: dropped
        }
        out.append(piece, produced);
        if (rc == Z_OK && produced == 0 && z.avail_in == 0)
            break; // cut short
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// A literal string's bytes from `at` (its opening parenthesis); `at` ends
// after its closing one.
QByteArray literal(const QByteArray& s, int& at)
{
    QByteArray out;
    int depth = 0;
    for (++at; at < s.size(); ++at) {
        const char c = s[at];
        if (c == '\\' && at + 1 < s.size()) {
            const char e = s[++at];
            if (e >= '0' && e <= '7') {
                int value = 0;
                for (int k = 0; k < 3 && at < s.size() && s[at] >= '0' && s[at] <= '7'; ++k, ++at)
                    value = value * 8 + (s[at] - '0');
                --at;
                out += char(value);
            } else {
                const char* const from = "nrtbf";
                const char* const to = "\n\r\t\b\f";
                const char* known = std::strchr(from, e);
                out += known && *known ? to[known - from] : e;
            }
        } else if (c == '(') {
            ++depth;
            out += c;
        } else if (c == ')') {
            if (depth-- == 0) {
                ++at;
                return out;
            }
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// A hex string's bytes from `at` (its '<'); `at` ends after its '>'.
QByteArray hex(const QByteArray& s, int& at)
{
    const int end = s.indexOf('>', at);
    const QByteArray digits = s.mid(at + 1, (end < 0 ? s.size() : end) - at - 1);
    at = end < 0 ? s.size() : end + 1;
    return QByteArray::fromHex(digits);
}

// The shown strings of one content stream, GBK bytes joined, a line break
// for each move to a new line.
QByteArray shown(const QByteArray& content)
{
    QByteArray text;
    QByteArray pending; // the strings since the last operator
    bool inText = false;
    for (int at = 0; at < content.size();) {
        const char c = content[at];
        if (isSpace(c)) {
            ++at;
        } else if (c == '%') { // a comment, to the line's end
            while (at < content.size() && content[at] != '\n' && content[at] != '\r')
                ++at;
        } else if (c == '(') {
            pending += literal(content, at);
        } else if (c == '<' && at + 1 < content.size() && content[at + 1] != '<') {
            pending += hex(content, at);
        } else if (c == '[' || c == ']' || c == '<' || c == '>' || c == '{' || c == '}' ||
                   c == '/') {
            ++at;
            if (c == '/')
                while (at < content.size() && !isSpace(content[at]) &&
                       !QByteArray("()<>[]{}/%").contains(content[at]))
                    ++at;
        } else {
            int end = at;
            while (end < content.size() && !isSpace(content[end]) &&
                   !QByteArray("()<>[]{}/%").contains(content[end]))
                ++end;
            const QByteArray word = content.mid(at, end - at);
            at = end;
            if (word == "BT") {
                inText = true;
            } else if (word == "ET") {
                inText = false;
                text += '\n';
            } else if (inText && (word == "Tj" || word == "TJ" || word == "'" || word == "\"")) {
                if (word != "Tj" && word != "TJ")
                    text += '\n';
                text += pending;
            } else if (inText && (word == "Td" || word == "TD" || word == "Tm" || word == "T*")) {
                text += '\n';
            }
            if (!word.isEmpty() && !(word[0] >= '0' && word[0] <= '9') && word[0] != '-' &&
                word[0] != '.' && word[0] != '+')
                pending.clear(); // an operator takes its operands
        }
    }
    return text;
}

} // namespace

std::optional<QByteArray> data(const QByteArray& pdf, int begin, int stream, int maxBytes)
{
    static const QRegularExpression length(QStringLiteral("/Length\\s+(\\d+)(\\s+\\d+\\s+R)?"));
    static const QRegularExpression flate(
        QStringLiteral("/Filter\\s*(\\[\\s*)?/FlateDecode\\s*(\\])?"));
    const QString dictionary = QString::fromLatin1(pdf.mid(begin, stream - begin));
    int at = stream + 6;
    if (at < pdf.size() && pdf[at] == '\r')
        ++at;
    if (at < pdf.size() && pdf[at] == '\n')
        ++at;
    qint64 size = -1;
    const QRegularExpressionMatch declared = length.match(dictionary);
    if (declared.hasMatch() && declared.captured(2).isEmpty())
        size = declared.captured(1).toLongLong();
    if (size < 0 || at + size > pdf.size()) {
        const int stop = pdf.indexOf("endstream", at);
        if (stop < 0)
            return std::nullopt;
        size = stop - at;
    }
    if (dictionary.contains(QLatin1String("/Filter"))) {
        if (!flate.match(dictionary).hasMatch() ||
            dictionary.contains(QLatin1String("/DecodeParms")))
            return std::nullopt; // a filter this reader does not undo
        return inflated(pdf.constData() + at, size, maxBytes);
    }
    if (size > maxBytes)
        return std::nullopt;
    return pdf.mid(at, static_cast<int>(size));
}

QString gbkText(const QByteArray& pdf, int maxBytes)
{
    if (pdf.contains("/Encrypt"))
        return QString();
    QByteArray text;
    int left = maxBytes;
    for (int stream = pdf.indexOf("stream"); stream >= 0 && left > 0;
         stream = pdf.indexOf("stream", stream + 6)) {
        // Not "endstream"; the object's dictionary from its "obj".
        if (stream >= 3 && pdf.mid(stream - 3, 3) == "end")
            continue;
        const int begin = pdf.lastIndexOf(" obj", stream);
        if (begin < 0)
            continue;
        const QByteArray dictionary = pdf.mid(begin, stream - begin);
        // Images, fonts and files are no page content.
        if (dictionary.contains("/Subtype") || dictionary.contains("/Type"))
            continue;
        const auto content = data(pdf, begin, stream, left);
        if (!content || !content->contains("BT"))
            continue;
        left -= content->size();
        text += shown(*content);
    }
    QTextCodec* gbk = QTextCodec::codecForName("GB18030");
    return gbk ? gbk->toUnicode(text) : QString::fromLatin1(text);
}

} // namespace pdf_streams
