#include "ledger/sqlite_statement.h"

#include "ledger/sqlite_connection.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(SqliteConnection& connection, const char* sql)
    : m_connection(connection)
{
    if (sqlite3_prepare_v2(connection.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        connection.fail();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::bindText(int index, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    if (sqlite3_bind_text(m_stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        m_connection.fail();
}

void SqliteStatement::bindTextOrNull(int index, const QString& value)
{
    if (!value.isNull()) {
        bindText(index, value);
        return;
    }
    if (sqlite3_bind_null(m_stmt, index) != SQLITE_OK)
        m_connection.fail();
}

void SqliteStatement::bindInt64(int index, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_connection.fail();
}

void SqliteStatement::bindDouble(int index, double value)
{
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        m_connection.fail();
}

void SqliteStatement::bindBlob(int index, const QByteArray& value)
{
    if (sqlite3_bind_blob64(m_stmt, index, value.constData(),
                            static_cast<sqlite3_uint64>(value.size()),
                            SQLITE_TRANSIENT) != SQLITE_OK)
        m_connection.fail();
}

void SqliteStatement::bindColumnOf(int index, const SqliteStatement& from, int column)
{
    if (sqlite3_bind_value(m_stmt, index, sqlite3_column_value(from.m_stmt, column)) != SQLITE_OK)
        m_connection.fail();
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    m_connection.fail();
}

StoredValue SqliteStatement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_NULL:
        return StoredValue::null();
    case SQLITE_INTEGER:
        return StoredValue::fromInteger(sqlite3_column_int64(m_stmt, index));
    case SQLITE_FLOAT:
        return StoredValue::fromReal(sqlite3_column_double(m_stmt, index));
    default: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, index));
        return StoredValue::fromText(QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, index)));
    }
    }
}

std::string_view SqliteStatement::columnView(int index) const
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, index));
    const int size = sqlite3_column_bytes(m_stmt, index);
    return bytes ? std::string_view(bytes, static_cast<size_t>(size)) : std::string_view();
}

bool SqliteStatement::columnIsNull(int index) const
{
    return sqlite3_column_type(m_stmt, index) == SQLITE_NULL;
}

bool SqliteStatement::columnIsInteger(int index) const
{
    return sqlite3_column_type(m_stmt, index) == SQLITE_INTEGER;
}

bool SqliteStatement::columnIsBlob(int index) const
{
    return sqlite3_column_type(m_stmt, index) == SQLITE_BLOB;
}

bool SqliteStatement::columnIsNumber(int index) const
{
    const int type = sqlite3_column_type(m_stmt, index);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

double SqliteStatement::columnDouble(int index) const
{
    return sqlite3_column_double(m_stmt, index);
}

QByteArray SqliteStatement::columnBytes(int index) const
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, index));
    return QByteArray(bytes, sqlite3_column_bytes(m_stmt, index));
}
