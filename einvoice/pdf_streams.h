#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A PDF's streams read from the file's bytes, without Poppler: what the
// attachments reader and the content's own text need. A stream is inflated
// in pieces and dropped as soon as it inflates past its bound, whatever size
// the PDF declares for it; a filter other than FlateDecode (or none) is not
// undone.
namespace pdf_streams {

// The data of the stream whose object's dictionary runs from `begin` to the
// keyword "stream" at `stream`; nullopt where its filter is not undone, it
// is cut short, or it is larger than `maxBytes`.
std::optional<QByteArray> data(const QByteArray& pdf, int begin, int stream, int maxBytes);

// The text the pages' content streams show (Tj, TJ, ' and "), each string's
// bytes read as GBK (GB18030): what 12306's railway tickets print in a font
// that is neither embedded nor mapped to Unicode, so that Poppler's text
// layer reads as noise. A line break where the text moves to a new line.
// At most `maxBytes` of content are read.
QString gbkText(const QByteArray& pdf, int maxBytes);

} // namespace pdf_streams
