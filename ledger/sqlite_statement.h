#pragma once

#include "ledger/stored_value.h"

#include <QByteArray>
#include <QString>

#include <string_view>

class SqliteConnection;
struct sqlite3_stmt;

// A prepared statement on an open connection, finalized when it goes out of
// scope. Values are always bound, never spliced into the statement text.
class SqliteStatement
{
public:
    SqliteStatement(SqliteConnection& connection, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds `value` as text to the 1-based parameter `index`.
    void bindText(int index, const QString& value);
    // The same, a null QString as NULL.
    void bindTextOrNull(int index, const QString& value);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindBlob(int index, const QByteArray& value);
    // Binds column `column` of `from`'s current row as it is stored (its
    // storage class and bytes kept).
    void bindColumnOf(int index, const SqliteStatement& from, int column);
    // Ready to run again with new values.
    void reset();
    // Advances; true while a row is available.
    bool step();
    StoredValue column(int index) const;
    // A text or blob column's bytes exactly as stored (a text may hold any
    // bytes, NUL and invalid UTF-8 included).
    QByteArray columnBytes(int index) const;
    // The same bytes without a copy, valid until the next step; empty for NULL.
    std::string_view columnView(int index) const;
    bool columnIsNull(int index) const;
    // Whether the value is stored as INTEGER, or as a BLOB.
    bool columnIsInteger(int index) const;
    bool columnIsBlob(int index) const;
    // Whether the value is stored as INTEGER or REAL, and it as a double.
    bool columnIsNumber(int index) const;
    double columnDouble(int index) const;

private:
    SqliteConnection& m_connection;
    sqlite3_stmt* m_stmt = nullptr;
};
