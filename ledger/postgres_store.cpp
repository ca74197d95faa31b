#include "ledger/postgres_store.h"

#include "ledger/display_rule.h"
#include "ledger/ledger_error.h"
#include "ledger/pg_connection.h"
#include "ledger/pg_transaction.h"
#include "ledger/sqlite_connection.h"
#include "ledger/sqlite_statement.h"
#include "platform/console.h"
#include "platform/file_write.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The same columns as the file's table; the amount is kept as typed, since
// the file keeps any text that is not a number, and is read back as SQLite
// would (see PostgresStore::amount).
const char* const kCreateTable =
    "create table if not exists FpMain(id bigserial primary key, data1 varchar, fptype varchar, "
    "fpcode varchar, fpnum varchar, ttamount varchar, kpdate varchar, chkcode varchar, "
    "unknownchkcode varchar, claimant varchar, claimdate varchar, chker varchar, chkdate date, "
    "remark varchar)";
const char* const kCreateIndex =
    "create unique index if not exists FpMain_invoice on FpMain(fpcode, fpnum)";

StoredValue textOrNull(const QString& v)
{
    return v.isNull() ? StoredValue::null() : StoredValue::fromText(v);
}

// LIKE as SQLite has it: no escape character, ASCII letters without case;
// text compared by code point.
const char* const kSearch =
    "select fpcode, fpnum, ttamount, kpdate, claimant, claimdate, chker, remark from FpMain "
    "where fpcode collate \"C\" ilike $1 escape '' and fpnum collate \"C\" ilike $2 escape '' "
    "and claimant collate \"C\" ilike $3 escape '' and chker collate \"C\" ilike $4 escape '' "
    "and kpdate collate \"C\" >= $5 and kpdate collate \"C\" <= $6 "
    "and claimdate collate \"C\" >= $7 and claimdate collate \"C\" <= $8 order by id";

} // namespace

PostgresStore::PostgresStore(QString url, int connectTimeoutSeconds)
    : m_url(std::move(url)), m_connectTimeout(connectTimeoutSeconds)
{
}

StoredValue PostgresStore::amount(const QString& stored)
{
    if (stored.isNull())
        return StoredValue::null();
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (number.match(stored).hasMatch())
        return StoredValue::fromReal(stored.trimmed().toDouble());
    return StoredValue::fromText(stored);
}

void PostgresStore::create() const
{
    PgConnection db(m_url, m_connectTimeout);
    const auto exists = db.exec("select to_regclass('fpmain') is not null");
    if (!exists.empty() && exists[0][0] == QLatin1String("t"))
        return;
    console::line(QStringLiteral("Opened database successfully"));
    db.exec(kCreateTable);
    db.exec(kCreateIndex);
    console::line(QStringLiteral("Table created successfully"));
}

std::vector<Ledger::ClaimRecord> PostgresStore::findClaimByInvoice(const QString& code,
                                                                   const QString& number) const
{
    PgConnection db(m_url, m_connectTimeout);
    std::vector<Ledger::ClaimRecord> rows;
    for (const auto& r : db.exec("select fpcode, fpnum, claimant, claimdate, chker, remark "
                                 "from FpMain where fpcode = $1 and fpnum = $2 order by id",
                                 {code, number}))
        rows.push_back({textOrNull(r[0]), textOrNull(r[1]), textOrNull(r[2]), textOrNull(r[3]),
                        textOrNull(r[4]), textOrNull(r[5])});
    return rows;
}

std::vector<StoredValue> PostgresStore::findClaimDate(const QString& code,
                                                      const QString& number) const
{
    PgConnection db(m_url, m_connectTimeout);
    std::vector<StoredValue> dates;
    for (const auto& r : db.exec("select claimdate from FpMain where fpcode = $1 and fpnum = $2 "
                                 "order by id",
                                 {code, number}))
        dates.push_back(textOrNull(r[0]));
    return dates;
}

void PostgresStore::insertClaim(const Ledger::Claim& c) const
{
    PgConnection db(m_url, m_connectTimeout);
    db.exec("insert into FpMain(fpcode, fpnum, ttamount, kpdate, chkcode, claimant, claimdate, "
            "chker, remark) values($1, $2, $3, $4, $5, $6, $7, $8, $9)",
            {c.fpcode, c.fpnum, c.ttamount, c.kpdate, c.chkcode, c.claimant, c.claimdate, c.chker,
             c.remark});
}

void PostgresStore::search(const Ledger::SearchCriteria& c,
                           const std::function<void(const Ledger::SearchRow&)>& visit) const
{
    PgConnection db(m_url, m_connectTimeout);
    const auto pattern = [](const QString& text) {
        return QLatin1Char('%') + text + QLatin1Char('%');
    };
    Ledger::SearchRow row;
    db.stream(kSearch,
              {pattern(c.code), pattern(c.number), pattern(c.claimant), pattern(c.checker),
               c.issueFrom, c.issueTo, c.claimFrom, c.claimTo},
              [&](const PgConnection::Row& r) {
                  for (int i = 0; i < Ledger::kSearchColumns; ++i)
                      row[static_cast<size_t>(i)] = i == 2 ? amount(r[2]) : textOrNull(r[i]);
                  visit(row);
              });
}

void PostgresStore::verify() const
{
    PgConnection db(m_url, m_connectTimeout);
    db.exec("select 1 from FpMain limit 0");
}

void PostgresStore::writeSqliteCopy(const QString& path) const
{
    PgConnection server(m_url, m_connectTimeout);
    SqliteConnection file(path, SqliteConnection::Mode::CreateIfMissing);
    file.exec(Ledger::kCreateStatement);
    file.exec(Ledger::kIndexStatement);
    file.exec("begin");
    // Every column, NULL kept as NULL; the amount goes in as text and takes
    // the file's REAL affinity as a claim typed there would.
    SqliteStatement insert(file,
                           "insert into FpMain(id, data1, fptype, fpcode, fpnum, ttamount, "
                           "kpdate, chkcode, unknownchkcode, claimant, claimdate, chker, "
                           "chkdate, remark) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    server.stream("select id, data1, fptype, fpcode, fpnum, ttamount, kpdate, chkcode, "
                  "unknownchkcode, claimant, claimdate, chker, chkdate, remark from FpMain "
                  "order by id",
                  {}, [&](const PgConnection::Row& r) {
                      insert.reset();
                      for (int i = 0; i < static_cast<int>(r.size()); ++i)
                          insert.bindTextOrNull(i + 1, r[static_cast<size_t>(i)]);
                      insert.step();
                  });
    file.exec("commit");
}

PostgresStore::ImportReport PostgresStore::importFrom(const QString& sqlitePath) const
{
    create();
    SqliteConnection file(sqlitePath, SqliteConnection::Mode::ReadOnly);
    SqliteStatement read(file, "select id, fpcode, fpnum, ttamount, kpdate, chkcode, claimant, "
                               "claimdate, chker, remark from FpMain order by id");
    PgConnection db(m_url, m_connectTimeout);
    const auto count = db.exec("select count(*) from FpMain");
    if (count.empty() || count[0][0] != QLatin1String("0"))
        throw LedgerError(QStringLiteral("the server's table FpMain already holds rows"));

    ImportReport report;
    PgTransaction transaction(db);
    while (read.step()) {
        QStringList values;
        for (int i = 0; i < 10; ++i) {
            const StoredValue v = read.column(i);
            // A number goes over as its shortest text, which reads back as the same number.
            values << (v.kind == StoredValue::Kind::Null
                           ? QString()
                           : display::text(v, display::NullAs::Empty));
        }
        const auto inserted =
            db.exec("insert into FpMain(id, fpcode, fpnum, ttamount, kpdate, chkcode, claimant, "
                    "claimdate, chker, remark) values($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
                    "on conflict (fpcode, fpnum) do nothing returning id",
                    values);
        if (inserted.empty())
            report.skipped << QStringLiteral("%1/%2 (row %3)").arg(values[1], values[2], values[0]);
        else
            ++report.copied;
    }
    // New claims continue after the copied ids.
    db.exec("select setval(pg_get_serial_sequence('fpmain', 'id'), "
            "coalesce((select max(id) from FpMain), 0) + 1, false)");
    transaction.commit();
    return report;
}

Result<void> PostgresStore::backup(const QString& target) const
{
    // A backup is always a file ledger the program opens as it is.
    const QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("m.db"));
    try {
        writeSqliteCopy(file);
    } catch (const LedgerError& e) {
        return Result<void>::failure(e.message());
    }
    return file_write::copy(file, target);
}
