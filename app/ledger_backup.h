#pragma once

#include "ledger/ledger.h"
#include "platform/write_result.h"

#include <QString>

// A byte copy of the ledger file, written through QSaveFile so that a failed
// copy never replaces an earlier file at the target.
namespace LedgerBackup {

// Copies the ledger file to `target` with its permission bits. Refuses a
// target that is the ledger itself and a ledger that is not sound (SQLite's
// quick check, the table present), so a good older backup is never replaced
// by a broken file.
WriteResult copy(const Ledger& ledger, const QString& target);

} // namespace LedgerBackup
