#include "einvoice/zip_archive.h"

#include <zip.h>

namespace zip_archive {

void Closer::operator()(zip* archive) const
{
    zip_discard(archive);
}

Archive open(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(
        bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    Archive archive(zip_open_from_source(source, ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive)
        zip_source_free(source); // not taken by an archive that did not open
    return archive;
}

std::optional<QByteArray> entry(zip* archive, qint64 index, qint64 limit)
{
    if (index < 0)
        return std::nullopt;
    zip_file_t* file = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!file)
        return std::nullopt;
    QByteArray bytes;
    char piece[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(file, piece, sizeof piece);
        if (got < 0 || bytes.size() + got > limit) {
            zip_fclose(file);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(piece, int(got));
    }
    zip_fclose(file);
    return bytes;
}

} // namespace zip_archive
