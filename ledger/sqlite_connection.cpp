#include "ledger/sqlite_connection.h"

#include "ledger/ledger_error.h"

#include <sqlite3.h>

SqliteConnection::SqliteConnection(const QString& path, Mode mode)
{
    int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == Mode::CreateIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    // A connection lives for one operation on one thread, so SQLite need not
    // lock it on every call (a search makes tens of millions of calls).
    flags |= SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw LedgerError(message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Reads wait for another program's write as long as writes do.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
}

SqliteConnection::~SqliteConnection()
{
    sqlite3_close(m_db);
}

void SqliteConnection::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

void SqliteConnection::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        sqlite3_free(error);
        fail();
    }
}

void SqliteConnection::fail() const
{
    // SQLite's "attempt to write a readonly database" for a read that found
    // another program's write cut short: the next write rolls it back.
    if (sqlite3_extended_errcode(m_db) == SQLITE_READONLY_ROLLBACK)
        throw LedgerError(QStringLiteral("an interrupted write is being rolled back; "
                                         "try again in a moment"));
    throw LedgerError(QString::fromUtf8(sqlite3_errmsg(m_db)));
}

qint64 SqliteConnection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}
