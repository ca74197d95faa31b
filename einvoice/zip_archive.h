#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

struct zip;

// A ZIP archive opened from bytes held in memory (an OFD, a workbook, a bulk
// download), and its entries read in pieces: an entry is refused once it
// unpacks past its bound, whatever size the archive lists for it (a listed
// size is never trusted for an allocation).
namespace zip_archive {

struct Closer
{
    void operator()(zip* archive) const;
};
using Archive = std::unique_ptr<zip, Closer>;

// The archive in `bytes`, which must outlive it; null where they hold none.
Archive open(const QByteArray& bytes);

// One entry's bytes; nullopt where it cannot be read or unpacks past `limit`.
std::optional<QByteArray> entry(zip* archive, qint64 index, qint64 limit);

} // namespace zip_archive
