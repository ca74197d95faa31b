#include "einvoice/pdf_attachments.h"

#include "einvoice/pdf_streams.h"

namespace {

bool isNameChar(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::vector<QByteArray> pdf_attachments::read(const QByteArray& pdf, int maxBytes, int maxFiles)
{
    std::vector<QByteArray> files;
    if (pdf.contains("/Encrypt"))
        return files;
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
        if (auto bytes = pdf_streams::data(pdf, begin, stream, maxBytes))
            files.push_back(std::move(*bytes));
    }
    return files;
}
