#include "ledger/pg_connection.h"

#include "ledger/ledger_error.h"
#include "ledger/pg_result.h"

#include <libpq-fe.h>

void PgResult::reset(pg_result* result)
{
    if (m_result)
        PQclear(m_result);
    m_result = result;
}

namespace {

struct Params
{
    explicit Params(const QStringList& values)
    {
        for (const QString& v : values)
            utf8.push_back(v.toUtf8());
        for (const QByteArray& b : utf8)
            pointers.push_back(b.constData());
    }
    int count() const { return static_cast<int>(pointers.size()); }
    std::vector<QByteArray> utf8;
    std::vector<const char*> pointers;
};

PgConnection::Row rowOf(const PGresult* r, int row)
{
    PgConnection::Row values;
    values.reserve(static_cast<size_t>(PQnfields(r)));
    for (int c = 0; c < PQnfields(r); ++c)
        values.push_back(PQgetisnull(r, row, c)
                             ? QString()
                             : QString::fromUtf8(PQgetvalue(r, row, c), PQgetlength(r, row, c)));
    return values;
}

QString trimmedMessage(const char* message)
{
    return QString::fromUtf8(message).trimmed();
}

} // namespace

bool PgConnection::holdsPassword(const QString& url)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.toUtf8().constData(), &error);
    PQfreemem(error);
    if (!options)
        return false;
    bool found = false;
    for (PQconninfoOption* o = options; o->keyword; ++o)
        if (QByteArray(o->keyword) == "password" && o->val && *o->val)
            found = true;
    PQconninfoFree(options);
    return found;
}

PgConnection::PgConnection(const QString& url, int connectTimeoutSeconds)
{
    if (holdsPassword(url))
        throw LedgerError(QStringLiteral("the [ledger] url must not hold a password; "
                                         "put it in the password file (PGPASSFILE)"));
    const QByteArray timeout = QByteArray::number(connectTimeoutSeconds);
    const QByteArray dbname = url.toUtf8();
    // Later keywords win: the URI's own settings override the time-out given here.
    const char* keywords[] = {"connect_timeout", "client_encoding", "dbname", nullptr};
    const char* values[] = {timeout.constData(), "UTF8", dbname.constData(), nullptr};
    m_conn = PQconnectdbParams(keywords, values, 1);
    if (!m_conn)
        throw LedgerError(QStringLiteral("out of memory"));
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = trimmedMessage(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw LedgerError(message);
    }
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
}

void PgConnection::fail(const pg_result* result) const
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString message =
        trimmedMessage(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn));
    const bool duplicate = state && QByteArray(state) == "23505";
    if (duplicate)
        throw DuplicateClaim(message);
    throw LedgerError(message);
}

std::vector<PgConnection::Row> PgConnection::exec(const char* sql, const QStringList& params)
{
    const Params p(params);
    const PgResult r(
        PQexecParams(m_conn, sql, p.count(), nullptr, p.pointers.data(), nullptr, nullptr, 0));
    const ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(r.get());
    const int count = PQntuples(r.get());
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(rowOf(r.get(), i));
    return rows;
}

void PgConnection::stream(const char* sql, const QStringList& params,
                          const std::function<void(const Row&)>& visit)
{
    const Params p(params);
    if (!PQsendQueryParams(m_conn, sql, p.count(), nullptr, p.pointers.data(), nullptr, nullptr,
                           0) ||
        !PQsetSingleRowMode(m_conn))
        fail(nullptr);
    PgResult error;
    while (PgResult r{PQgetResult(m_conn)}) {
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_SINGLE_TUPLE && !error) {
            visit(rowOf(r.get(), 0)); // a throw here leaves the rest to discardPending
        } else if (status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE) {
            // Read to the end so the connection is left clean, then report.
            error = std::move(r);
        }
    }
    if (error)
        fail(error.get());
}

void PgConnection::discardPending() noexcept
{
    while (PgResult r{PQgetResult(m_conn)}) {
    }
}

void PgConnection::rollback() noexcept
{
    if (!m_conn)
        return;
    discardPending();
    const PgResult r(PQexec(m_conn, "rollback"));
}
