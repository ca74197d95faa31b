#include "einvoice/pdf_attachments.h"

#include <QRegularExpression>

#include <zlib.h>

#include <optional>

namespace {

bool isNameChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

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

} // namespace

std::vector<QByteArray> pdf_attachments::read(const QByteArray& pdf, int maxBytes, int maxFiles)
{
    std::vector<QByteArray> files;
    if (pdf.contains("/Encrypt"))
        return files;
    static const QRegularExpression length(QStringLiteral("/Length\\s+(\\d+)(\\s+\\d+\\s+R)?"));
    static const QRegularExpression flate(
        QStringLiteral("/Filter\\s*(\\[\\s*)?/FlateDecode\\s*(\\])?"));
    const QByteArray type = "/EmbeddedFile";
    for (int at = pdf.indexOf(type); at >= 0 && static_cast<int>(files.size()) < maxFiles;
         at = pdf.indexOf(type, at + type.size())) {
        // Not the /EmbeddedFiles of the document's name tree.
        if (at + type.size() < pdf.size() && isNameChar(pdf[at + type.size()]))
            continue;
        // The object's dictionary: from its "obj" to its "stream".
        const int begin = pdf.lastIndexOf(" obj", at);
        const int stream = pdf.indexOf("stream", at);
        const int end = pdf.indexOf("endobj", at);
        if (begin < 0 || stream < 0 || (end >= 0 && end < stream))
            continue;
        const QString dictionary = QString::fromLatin1(pdf.mid(begin, stream - begin));
        int data = stream + 6;
        if (data < pdf.size() && pdf[data] == '\r')
            ++data;
        if (data < pdf.size() && pdf[data] == '\n')
            ++data;
        qint64 size = -1;
        const QRegularExpressionMatch declared = length.match(dictionary);
        if (declared.hasMatch() && declared.captured(2).isEmpty())
            size = declared.captured(1).toLongLong();
        if (size < 0 || data + size > pdf.size()) {
            const int stop = pdf.indexOf("endstream", data);
            if (stop < 0)
                continue;
            size = stop - data;
        }
        if (dictionary.contains(QLatin1String("/Filter"))) {
            if (!flate.match(dictionary).hasMatch() ||
                dictionary.contains(QLatin1String("/DecodeParms")))
                continue; // a filter this reader does not undo
            if (auto bytes = inflated(pdf.constData() + data, size, maxBytes))
                files.push_back(std::move(*bytes));
        } else if (size <= maxBytes) {
            files.push_back(pdf.mid(data, static_cast<int>(size)));
        }
    }
    return files;
}
