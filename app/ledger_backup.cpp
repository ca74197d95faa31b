#include "app/ledger_backup.h"

#include "ledger/ledger_error.h"
#include "ledger/server_ledger.h"
#include "platform/file_write.h"

#include <QTemporaryDir>

namespace LedgerBackup {

WriteResult copy(const Ledger& ledger, const QString& target)
{
    if (const ServerLedger* server = ledger.server()) {
        // A backup is always a file ledger the program opens as it is.
        const QTemporaryDir scratch;
        const QString file = scratch.filePath(QStringLiteral("m.db"));
        try {
            server->writeSqliteCopy(file);
        } catch (const LedgerError& e) {
            return WriteResult::failure(e.message());
        }
        return file_write::copy(file, target);
    }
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
