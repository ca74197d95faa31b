#include "sheets/zip_entry.h"

#include <zip.h>

namespace zip_entry {

std::optional<QByteArray> read(zip* archive, qint64 index, qint64 limit)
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

} // namespace zip_entry
