#pragma once

#include <QString>

struct sqlite3;

// One open SQLite database, closed when it goes out of scope. Every failure
// is thrown as a LedgerError carrying SQLite's message.
class SqliteConnection
{
public:
    enum class Mode
    {
        OpenExisting,
        CreateIfMissing,
        ReadOnly
    };

    // How long any statement waits for another program's lock at first.
    static constexpr int kBusyTimeoutMs = 10000;

    SqliteConnection(const QString& path, Mode mode);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void exec(const char* sql);
    // The rowid of the row the last insert on this connection made.
    qint64 lastInsertId() const;
    // How long a statement waits for another program's lock on the file.
    void setBusyTimeout(int milliseconds);
    sqlite3* handle() const { return m_db; }
    [[noreturn]] void fail() const;

private:
    sqlite3* m_db = nullptr;
};
