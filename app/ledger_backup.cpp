#include "app/ledger_backup.h"

#include "platform/file_write.h"

namespace LedgerBackup {

WriteResult copy(const QString& source, const QString& target)
{
    return file_write::copy(source, target);
}

} // namespace LedgerBackup
