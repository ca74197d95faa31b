#pragma once

#include <QByteArray>

#include <optional>

struct zip;

// One entry of an open ZIP archive, read in pieces: nullopt where it cannot
// be read or unpacks past `limit` bytes, whatever size the archive lists for
// it (a listed size is never trusted for an allocation).
namespace zip_entry {

std::optional<QByteArray> read(zip* archive, qint64 index, qint64 limit);

} // namespace zip_entry
