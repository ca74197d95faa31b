#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct pg_conn;
struct pg_result;

// One connection to the PostgreSQL server, closed when it goes out of scope.
// Every value is passed as a parameter; every failure is thrown as a
// LedgerError carrying libpq's message (DuplicateClaim for a unique violation).
class PgConnection
{
public:
    // `url` is a libpq connection URI; `connectTimeoutSeconds` applies unless
    // the URI names its own connect_timeout. A URI that holds a password is
    // refused: the password belongs in libpq's password file.
    PgConnection(const QString& url, int connectTimeoutSeconds);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // A row of texts; a null value is a null QString.
    using Row = std::vector<QString>;

    // Runs `sql` with `params` and returns its rows.
    std::vector<Row> exec(const char* sql, const QStringList& params = {});
    // The same, handing each row to `visit` as it arrives (single-row mode).
    void stream(const char* sql, const QStringList& params,
                const std::function<void(const Row&)>& visit);

    // Ends the open transaction, first reading any results a failed stream
    // left pending. Never throws: it runs while an exception leaves a scope.
    void rollback() noexcept;

    // Whether `url` holds a password.
    static bool holdsPassword(const QString& url);

private:
    [[noreturn]] void fail(const pg_result* result) const;
    void discardPending() noexcept;

    pg_conn* m_conn = nullptr;
};
