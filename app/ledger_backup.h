#pragma once

#include "platform/write_result.h"

#include <QString>

// A byte copy of the ledger file, written through QSaveFile so that a failed
// copy never replaces an earlier file at the target.
namespace LedgerBackup {

// Copies `source` to `target` with the source's permission bits.
WriteResult copy(const QString& source, const QString& target);

} // namespace LedgerBackup
