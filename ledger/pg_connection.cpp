#include "ledger/pg_connection.h"

#include "ledger/ledger_error.h"
#include "ledger/pg_result.h"

#include <libpq-fe.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <memory>

const char* const PgConnection::kInvoiceIndex = "fpmain_invoice";

void PgResult::reset(pg_result* result)
{
    if (m_result)
        PQclear(m_result);
    m_result = result;
}

namespace {

struct Params
{
    Params(const QStringList& values, PgConnection::Nulls nulls)
    {
        for (const QString& v : values)
            utf8.push_back(v.toUtf8());
        for (size_t i = 0; i < utf8.size(); ++i)
            pointers.push_back(nulls == PgConnection::Nulls::Null &&
                                       values[static_cast<int>(i)].isNull()
                                   ? nullptr
                                   : utf8[i].constData());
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

using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// The URI's own settings, or null when it cannot be read. libpq's parse
// error is not passed on: it quotes the text, password included.
Options parse(const QString& url)
{
    char* error = nullptr;
    Options options(PQconninfoParse(url.toUtf8().constData(), &error), &PQconninfoFree);
    PQfreemem(error);
    return options;
}

QByteArray optionValue(const PQconninfoOption* options, const char* keyword)
{
    for (const PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, keyword) == 0 && o->val)
            return QByteArray(o->val);
    return QByteArray();
}

} // namespace

bool PgConnection::holdsPassword(const QString& url)
{
    const Options options = parse(url);
    return options && !optionValue(options.get(), "password").isEmpty();
}

PgConnection::PgConnection(const QString& url, int connectTimeoutSeconds,
                           int statementTimeoutSeconds)
{
    const Options options = parse(url);
    if (!options)
        throw LedgerError(QStringLiteral("the [ledger] url is not a PostgreSQL connection URL"));
    if (!optionValue(options.get(), "password").isEmpty())
        throw LedgerError(QStringLiteral("the [ledger] url must not hold a password; "
                                         "put it in the password file (PGPASSFILE)"));
    const QByteArray host = optionValue(options.get(), "host");
    const QByteArray dbname = optionValue(options.get(), "dbname");
    m_name = (host.isEmpty() ? QStringLiteral("localhost") : QString::fromUtf8(host)) +
             QLatin1Char('/') + QString::fromUtf8(dbname);

    // The URI's settings as given, but the client encoding, which is set
    // after connecting whatever the URI says; our connect time-out unless
    // the URI has its own.
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    for (const PQconninfoOption* o = options.get(); o->keyword; ++o) {
        if (!o->val || qstrcmp(o->keyword, "client_encoding") == 0)
            continue;
        keywords.push_back(o->keyword);
        values.push_back(o->val);
    }
    const QByteArray timeout = QByteArray::number(connectTimeoutSeconds);
    if (optionValue(options.get(), "connect_timeout").isEmpty()) {
        keywords.push_back("connect_timeout");
        values.push_back(timeout.constData());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);

    m_conn = PQconnectdbParams(keywords.data(), values.data(), 0);
    if (!m_conn)
        throw LedgerError(QStringLiteral("out of memory"));
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message =
            m_name + QStringLiteral(": ") + trimmedMessage(PQerrorMessage(m_conn));
        PQfinish(m_conn);
        m_conn = nullptr;
        throw LedgerError(message);
    }
    if (dbname.isEmpty())
        m_name += QString::fromUtf8(PQdb(m_conn));
    // The server's notices ("already exists, skipping") are not the user's.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    if (PQsetClientEncoding(m_conn, "UTF8") != 0)
        fail(nullptr);
    m_waitMs = (statementTimeoutSeconds + 2) * 1000;
    // Statements are sent without blocking, so a server that stops taking a
    // large one (an original of many megabytes) is given up in time as well.
    if (PQsetnonblocking(m_conn, 1) != 0)
        fail(nullptr);
    exec(QStringLiteral("set statement_timeout = %1")
             .arg(statementTimeoutSeconds * 1000)
             .toUtf8()
             .constData());
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
}

bool PgConnection::alive() const
{
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        return false;
    // Whatever the server sent while idle is read: a server that shut down
    // sent its farewell and closed, which the second read finds.
    for (int reads = 0; reads < 4; ++reads) {
        pollfd p{PQsocket(m_conn), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return true;
        if (!PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK)
            return false;
    }
    return PQstatus(m_conn) == CONNECTION_OK;
}

void PgConnection::fail(const pg_result* result) const
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* constraint = result ? PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME) : nullptr;
    const QString message =
        m_name + QStringLiteral(": ") +
        trimmedMessage(result ? PQresultErrorMessage(result)
                              : (m_conn ? PQerrorMessage(m_conn) : "no connection"));
    // Only the invoice's own index means the invoice is there already; any
    // other unique violation (an id, a catalog row) is a failure as any other.
    if (state && qstrcmp(state, "23505") == 0 && constraint &&
        qstrcmp(constraint, kInvoiceIndex) == 0)
        throw DuplicateClaim(message);
    throw LedgerError(message);
}

void PgConnection::lost(const QString& why)
{
    // The statement may still run on the server, which cancels it at its
    // own time limit; this connection is given up.
    PQfinish(m_conn);
    m_conn = nullptr;
    throw LedgerError(m_name + QStringLiteral(": ") + why);
}

void PgConnection::send(const char* sql, const QStringList& params, bool singleRow, Nulls nulls,
                        bool binary)
{
    if (!m_conn)
        throw LedgerError(m_name + QStringLiteral(": no connection"));
    const Params p(params, nulls);
    if (!PQsendQueryParams(m_conn, sql, p.count(), nullptr, p.pointers.data(), nullptr, nullptr,
                           binary ? 1 : 0) ||
        (singleRow && !PQsetSingleRowMode(m_conn)))
        fail(nullptr);
    flush();
}

void PgConnection::flush()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_waitMs);
    for (;;) {
        const int pending = PQflush(m_conn);
        if (pending == 0)
            return;
        if (pending < 0)
            fail(nullptr);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            lost(QStringLiteral("the server took no statement within %1 s").arg(m_waitMs / 1000));
        // What the server says meanwhile is read, so that neither side waits
        // for the other.
        pollfd p{PQsocket(m_conn), POLLIN | POLLOUT, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            lost(qt_error_string(errno));
        if (ready > 0 && (p.revents & POLLIN) && !PQconsumeInput(m_conn))
            fail(nullptr);
    }
}

PgResult PgConnection::next()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_waitMs);
    while (PQisBusy(m_conn)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            lost(QStringLiteral("no answer from the server within %1 s").arg(m_waitMs / 1000));
        pollfd p{PQsocket(m_conn), POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            lost(qt_error_string(errno)); // strerror is not thread safe
        if (ready > 0 && !PQconsumeInput(m_conn))
            fail(nullptr);
    }
    return PgResult(PQgetResult(m_conn));
}

std::vector<PgConnection::Row> PgConnection::exec(const char* sql, const QStringList& params,
                                                  Nulls nulls)
{
    send(sql, params, false, nulls);
    std::vector<Row> rows;
    PgResult error;
    while (PgResult r = next()) {
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_TUPLES_OK) {
            const int count = PQntuples(r.get());
            rows.reserve(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                rows.push_back(rowOf(r.get(), i));
        } else if (status != PGRES_COMMAND_OK && !error) {
            error = std::move(r); // read to the end, so the connection is left clean
        }
    }
    if (error)
        fail(error.get());
    return rows;
}

std::vector<QByteArray> PgConnection::execBytes(const char* sql, const QStringList& params)
{
    send(sql, params, false, Nulls::Empty, true);
    std::vector<QByteArray> values;
    PgResult error;
    while (PgResult r = next()) {
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_TUPLES_OK) {
            for (int i = 0; i < PQntuples(r.get()); ++i)
                values.push_back(
                    PQgetisnull(r.get(), i, 0)
                        ? QByteArray()
                        : QByteArray(PQgetvalue(r.get(), i, 0), PQgetlength(r.get(), i, 0)));
        } else if (status != PGRES_COMMAND_OK && !error) {
            error = std::move(r);
        }
    }
    if (error)
        fail(error.get());
    return values;
}

void PgConnection::stream(const char* sql, const QStringList& params,
                          const std::function<void(const Row&)>& visit)
{
    send(sql, params, true, Nulls::Empty);
    PgResult error;
    try {
        while (PgResult r = next()) {
            const ExecStatusType status = PQresultStatus(r.get());
            if (status == PGRES_SINGLE_TUPLE && !error)
                visit(rowOf(r.get(), 0));
            else if (status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE && !error)
                error = std::move(r);
        }
    } catch (...) {
        discardPending(); // the connection stays usable for the next statement
        throw;
    }
    if (error)
        fail(error.get());
}

void PgConnection::discardPending() noexcept
{
    try {
        while (m_conn && next()) {
        }
    } catch (...) {
        // given up: the connection is closed
    }
}

void PgConnection::rollback() noexcept
{
    discardPending();
    try {
        if (m_conn)
            exec("rollback");
    } catch (...) {
        // the server rolls back by itself when the connection ends
    }
}

QString PgConnection::byteaText(const QByteArray& bytes)
{
    return QStringLiteral("\\x") + QString::fromLatin1(bytes.toHex());
}

QByteArray PgConnection::fromByteaText(const QString& text)
{
    return QByteArray::fromHex(text.mid(2).toLatin1());
}
