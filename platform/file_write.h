#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

// Whole-file writes through QSaveFile: a failed write never leaves a
// half-written file in place of an older one.
namespace file_write {

// Writes `bytes` to `path`, replacing any file there.
Result<void> save(const QString& path, const QByteArray& bytes);

// Copies `source` to `target` byte for byte, with the source's permission bits.
Result<void> copy(const QString& source, const QString& target);

} // namespace file_write
