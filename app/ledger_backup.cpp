#include "app/ledger_backup.h"

#include "ledger/ledger_error.h"
#include "platform/file_write.h"

namespace LedgerBackup {

WriteResult copy(const Ledger& ledger, const QString& target)
{
    if (ledger.occupies(target))
        return WriteResult::failure(Ledger::overwriteRefusal(target));
    try {
        ledger.verify();
    } catch (const LedgerError& e) {
        return WriteResult::failure(ledger.path() + QStringLiteral(": ") + e.message());
    }
    return file_write::copy(ledger.path(), target);
}

} // namespace LedgerBackup
