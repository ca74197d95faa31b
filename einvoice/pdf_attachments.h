#pragma once

#include <QByteArray>

#include <vector>

// The files attached to a PDF (its streams of /Type /EmbeddedFile), read
// from the file's bytes and inflated in pieces: a stream that inflates past
// `maxBytes` is dropped as soon as it does, whatever size the PDF declares
// for it, so a small file that would inflate to gigabytes costs no more
// than the bound. Streams in a filter other than FlateDecode (or none) are
// left out; so are the streams of an encrypted PDF, which read as noise.
namespace pdf_attachments {

std::vector<QByteArray> read(const QByteArray& pdf, int maxBytes, int maxFiles = 16);

} // namespace pdf_attachments
