#pragma once

#include <QString>

// A byte copy of the ledger file, written through QSaveFile so that a failed
// copy never replaces an earlier file at the target.
namespace LedgerBackup {

// Copies `source` to `target` with the source's permission bits. Returns an
// empty text on success, otherwise the reason it failed.
QString copy(const QString& source, const QString& target);

} // namespace LedgerBackup
