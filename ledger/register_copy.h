#pragma once

#include "ledger/ledger.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>

#include <memory>

class PgConnection;

// Copies a register between its two stores, every column of FpMain and every
// side table (kept originals, revoked claims, the log): a server register into
// a new SQLite file, which is the server's backup, and an SQLite file into the
// empty register of a server (kovira-ledger-import). Each copy opens its own
// connection, beside the one the program claims through.
class RegisterCopy
{
public:
    // The server at `url`, with the time limits of its PostgresStore.
    RegisterCopy(QString url, int connectTimeoutSeconds, int statementTimeoutSeconds = 10);

    // Writes every row into a new SQLite ledger file at `path`, with the
    // file's own schema: a backup that the program opens as it is. Every
    // table is read in one repeatable-read snapshot, in pages and the
    // originals in pieces, so no statement nears the time limit. Returns the
    // claims copied. Told to stop, it ends with Ledger::kCopyCancelled.
    qint64 writeSqliteCopy(const QString& path,
                           const Ledger::CopyControl& control = Ledger::CopyControl()) const;
    // A standard SQLite ledger written from the server's rows, then copied
    // into place; a failure names its reason and leaves `target` as it was.
    Result<void> backup(const QString& target,
                        const Ledger::CopyControl& control = Ledger::CopyControl()) const;

    struct ImportReport
    {
        int copied = 0;
        QStringList skipped; // "code/number (row id)" of invoices already copied
        // "row id, column: why" of values the server cannot hold exactly;
        // when there are any, nothing was copied.
        QStringList unstorable;
    };
    // Copies an SQLite ledger, every column, into the server's table, which
    // must be empty, in one transaction that holds the table locked; claims
    // made meanwhile wait and continue after the copied ids. Invoices that
    // occur twice in the file keep their first row. The server's register is
    // made (or brought up the schema ladder) first.
    ImportReport importFrom(const QString& sqlitePath) const;

private:
    std::unique_ptr<PgConnection> connect() const;

    QString m_url;
    int m_connectTimeout;
    int m_statementTimeout;
};
