#pragma once

class PgConnection;

// One transaction on a server connection: begun when built, committed by
// commit(), rolled back when the scope is left without it (an exception on
// the way out included), so the connection never stays inside a failed
// transaction.
class PgTransaction
{
public:
    // `begin` is the statement that opens it (an isolation level, read only).
    explicit PgTransaction(PgConnection& connection, const char* begin = "begin");
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;

    void commit();

private:
    PgConnection& m_connection;
    bool m_open = true;
};
