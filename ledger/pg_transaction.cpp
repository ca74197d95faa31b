#include "ledger/pg_transaction.h"

#include "ledger/pg_connection.h"

PgTransaction::PgTransaction(PgConnection& connection, const char* begin) : m_connection(connection)
{
    m_connection.exec(begin);
}

PgTransaction::~PgTransaction()
{
    if (m_open)
        m_connection.rollback();
}

void PgTransaction::commit()
{
    m_open = false;
    m_connection.exec("commit");
}
