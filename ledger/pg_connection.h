#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct pg_conn;
struct pg_result;
class PgResult;

// One connection to the PostgreSQL server, closed when it goes out of scope.
// Every value is passed as a parameter; every failure is thrown as a
// LedgerError carrying libpq's message (DuplicateClaim when the invoice's own
// unique index refuses a row). Every statement has a time limit: the server
// cancels it (statement_timeout), and the client gives up when the server
// stays silent a little longer than that, so a paused or vanished server never
// holds the caller.
class PgConnection
{
public:
    // The name of the unique index on (fpcode, fpnum): only its violation means
    // "already claimed".
    static const char* const kInvoiceIndex;

    // `url` is a libpq connection URI; `connectTimeoutSeconds` applies unless
    // the URI names its own connect_timeout; `statementTimeoutSeconds` bounds
    // every statement. A URI that holds a password is refused: the password
    // belongs in libpq's password file. Messages name the server by host and
    // database, never by the URI.
    PgConnection(const QString& url, int connectTimeoutSeconds, int statementTimeoutSeconds = 10);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // A row of texts; a null value is a null QString.
    using Row = std::vector<QString>;

    // What a null QString among the parameters is sent as: an empty text, as
    // the file's binding does, or SQL NULL (a copied value that was NULL).
    enum class Nulls
    {
        Empty,
        Null
    };

    // Runs `sql` with `params` and returns its rows.
    std::vector<Row> exec(const char* sql, const QStringList& params = {},
                          Nulls nulls = Nulls::Empty);
    // The first column of each row as the server's binary form: the bytes
    // themselves for a bytea (null for NULL), with no text form between.
    std::vector<QByteArray> execBytes(const char* sql, const QStringList& params);
    // The same, handing each row to `visit` as it arrives (single-row mode).
    void stream(const char* sql, const QStringList& params,
                const std::function<void(const Row&)>& visit);

    // Ends the open transaction, first reading any results a failed stream
    // left pending. Never throws: it runs while an exception leaves a scope.
    void rollback() noexcept;

    // Whether the connection still stands: checked without a round trip, so
    // a server that restarted since the last statement is noticed before the
    // next one is sent.
    bool alive() const;
    // "host/database", as messages name the register.
    const QString& name() const { return m_name; }

    // Whether `url` holds a password.
    static bool holdsPassword(const QString& url);
    // bytea in and out as statement text, in the hex form ("\\x0a1b...").
    static QString byteaText(const QByteArray& bytes);
    static QByteArray fromByteaText(const QString& text);

private:
    [[noreturn]] void fail(const pg_result* result) const;
    [[noreturn]] void lost(const QString& why);
    void send(const char* sql, const QStringList& params, bool singleRow, Nulls nulls,
              bool binary = false);
    // Hands what is queued to the server, waiting at most the time limit.
    void flush();
    // The next result of the statement sent, waiting at most the time limit
    // for the server to say anything; null when the statement is done.
    PgResult next();
    void discardPending() noexcept;

    pg_conn* m_conn = nullptr;
    QString m_name;
    int m_waitMs = 0; // how long the server may stay silent during a statement
};
