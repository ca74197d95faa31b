#pragma once

#include "ledger/ledger.h"

#include <QString>
#include <QStringList>

// A register file rebuilt from a backup. The backup is only read: the
// program's own schema is made anew in a scratch file and the rows of the
// program's own tables are copied into it by column name, each value's
// storage class checked against its column. Whatever else the backup holds
// (triggers, views, other tables and columns, a schema version its content
// does not bear out) never reaches the rebuilt file.
class RegisterRestore
{
public:
    // What of the backup at `path` a rebuild leaves out, one line each
    // ("触发器 FpMain_drop", "表 Extra", "表 FpMain 的列 note", …); empty for
    // a backup this program wrote. Throws LedgerError when it cannot be read.
    static QStringList leftOut(const QString& path);

    // Writes the rebuilt register into `scratch` (a new or empty file) and
    // verifies it: SQLite's integrity check, as many claims as the backup's
    // FpMain, every kept original's bytes matching its SHA-256. Throws
    // LedgerError naming the first problem (Ledger::kCopyCancelled when told
    // to stop); progress runs from 0 to 1000.
    static void rebuild(const QString& backup, const QString& scratch,
                        const Ledger::CopyControl& control);
};
