#include "ledger/register_copy.h"

#include "ledger/display_rule.h"
#include "ledger/invoice_key.h"
#include "ledger/ledger.h"
#include "ledger/ledger_error.h"
#include "ledger/pg_connection.h"
#include "ledger/pg_transaction.h"
#include "ledger/sqlite_connection.h"
#include "ledger/sqlite_statement.h"
#include "ledger/sqlite_store.h"
#include "platform/file_write.h"

#include <QDate>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// FpMain's columns, as both stores have them.
const char* const kColumns = "id, data1, fptype, fpcode, fpnum, ttamount, kpdate, chkcode, "
                             "unknownchkcode, claimant, claimdate, chker, chkdate, remark";
constexpr int kColumnCount = 14;
const char* const kColumnNames[kColumnCount] = {
    "id",      "data1",          "fptype",   "fpcode",    "fpnum", "ttamount", "kpdate",
    "chkcode", "unknownchkcode", "claimant", "claimdate", "chker", "chkdate",  "remark"};

// The tables beside FpMain that backups and the import carry. Their ids are
// not copied: each copy numbers its rows anew, in the same order.
struct SideTable
{
    const char* name;
    std::vector<const char*> columns;
    const char* blobColumn; // stored as BLOB / bytea; null when none
    const char* key = "id"; // the column its rows are copied in the order of
};

const std::vector<SideTable>& sideTables()
{
    static const std::vector<SideTable> tables = {
        {"FpFile",
         {"fpcode", "fpnum", "filename", "size", "sha256", "content", "added", "claimid"},
         "content"},
        {"FpRevoked",
         {"claimid", "data1",     "fptype",         "fpcode",    "fpnum",     "ttamount",
          "kpdate",  "chkcode",   "unknownchkcode", "claimant",  "claimdate", "chker",
          "chkdate", "remark",    "revokedat",      "revokedby", "revokedon", "reason",
          "claimno", "unchecked", "department",     "category",  "beforetax", "tax",
          "withtax", "link"},
         nullptr},
        {"FpLog",
         {"at", "osuser", "computer", "action", "fpcode", "fpnum", "oldvalues", "newvalues",
          "reason", "dbuser"},
         nullptr},
        {"FpClaimInfo",
         {"fpcode", "fpnum", "claimno", "unchecked", "department", "category", "checkedamount",
          "beforetax", "tax", "withtax", "link"},
         nullptr},
        {"FpClaimNo", {"day", "last"}, nullptr, "day"},
        {"FpRecheck", {"fpcode", "fpnum", "at", "state", "message"}, nullptr},
        {"FpListImport", {"filename", "sha256", "at", "rows"}, nullptr},
        {"FpMailTaken", {"mailbox", "uidvalidity", "uid", "state", "at"}, nullptr},
        {"FpListed",
         {"fpcode", "fpnum", "kpdate", "sellertaxnum", "sellername", "buyertaxnum", "amount", "tax",
          "withtax", "status", "risk", "booking", "importedat"},
         nullptr},
    };
    return tables;
}

QString columnList(const SideTable& t)
{
    QStringList names;
    for (const char* c : t.columns)
        names << QLatin1String(c);
    return names.join(QStringLiteral(", "));
}

bool isBlob(const SideTable& t, const char* column)
{
    return t.blobColumn && QLatin1String(t.blobColumn) == QLatin1String(column);
}

QByteArray sql(const QString& text)
{
    return text.toUtf8();
}

// A value of the file as the server's text, or why it cannot be one.
struct Copied
{
    QString text; // null for NULL
    QString problem;
};

// `name` is the column's, for the checks a column has of its own.
Copied copiedValue(const SqliteStatement& read, int column, const char* name)
{
    const StoredValue v = read.column(column);
    if (v.kind == StoredValue::Kind::Null)
        return {};
    if (v.kind != StoredValue::Kind::Text) // a number as its shortest text, read back the same
        return {display::text(v, display::NullAs::Empty), {}};
    const QByteArray bytes = read.columnBytes(column);
    if (bytes.contains('\0'))
        return {{}, QStringLiteral("holds a NUL character")};
    // An empty text stays an empty text, never NULL.
    const QString text = bytes.isEmpty() ? QString::fromLatin1("") : QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return {{}, QStringLiteral("is not valid UTF-8")};
    if (QLatin1String(name) == QLatin1String("chkdate") &&
        !QDate::fromString(text, Qt::ISODate).isValid())
        return {{}, QStringLiteral("is not a date (yyyy-MM-dd)")};
    // The key holds digits only on the server as in any claim made there.
    if (QLatin1String(name) == QLatin1String("fpcode") && !invoice_key::digitsOnly(text))
        return {{}, invoice_key::kCodeNonDigit};
    if (QLatin1String(name) == QLatin1String("fpnum") && !invoice_key::digitsOnly(text))
        return {{}, invoice_key::kNumberNonDigit};
    return {text, {}};
}

// The kept originals, revoked claims and log of a file ledger, into the
// server's tables. Values the server cannot hold exactly go to the report's
// unstorable.
void copySideTables(SqliteConnection& file, PgConnection& db, RegisterCopy::ImportReport& report)
{
    for (const SideTable& t : sideTables()) {
        SqliteStatement exists(file, "select 1 from sqlite_master where type='table' and name=?");
        exists.bindText(1, QLatin1String(t.name));
        if (!exists.step())
            continue; // a ledger from before the table was made
        // A column the file's register does not have yet is read as NULL.
        QStringList readColumns;
        for (const char* c : t.columns) {
            SqliteStatement has(file, "select 1 from pragma_table_info(?) where name = ?");
            has.bindText(1, QLatin1String(t.name));
            has.bindText(2, QLatin1String(c));
            readColumns << (has.step() ? QLatin1String(c) : QLatin1String("null"));
        }
        const QString columns = columnList(t);
        SqliteStatement read(file, sql(QStringLiteral("select %1 from %2 order by %3")
                                           .arg(readColumns.join(QStringLiteral(", ")),
                                                QLatin1String(t.name), QLatin1String(t.key)))
                                       .constData());
        QStringList placeholders;
        for (size_t i = 0; i < t.columns.size(); ++i)
            placeholders << QStringLiteral("$%1").arg(i + 1);
        const QByteArray insert =
            sql(QStringLiteral("insert into %1(%2) values(%3)")
                    .arg(QLatin1String(t.name), columns, placeholders.join(QStringLiteral(", "))));
        int row = 0;
        while (read.step()) {
            ++row;
            QStringList values;
            for (int i = 0; i < static_cast<int>(t.columns.size()); ++i) {
                const char* column = t.columns[static_cast<size_t>(i)];
                if (isBlob(t, column)) {
                    values << PgConnection::byteaText(read.columnBytes(i));
                    continue;
                }
                const Copied v = copiedValue(read, i, column);
                if (!v.problem.isEmpty())
                    report.unstorable << QStringLiteral("%1 row %2, %3: %4")
                                             .arg(QLatin1String(t.name))
                                             .arg(row)
                                             .arg(QLatin1String(column), v.problem);
                values << v.text;
            }
            if (report.unstorable.isEmpty())
                db.exec(insert.constData(), values, PgConnection::Nulls::Null);
        }
    }
}

} // namespace

RegisterCopy::RegisterCopy(QString url, int connectTimeoutSeconds, int statementTimeoutSeconds)
    : m_url(std::move(url)), m_connectTimeout(connectTimeoutSeconds),
      m_statementTimeout(statementTimeoutSeconds)
{
}

std::unique_ptr<PgConnection> RegisterCopy::connect() const
{
    return std::make_unique<PgConnection>(m_url, m_connectTimeout, m_statementTimeout);
}

namespace {

// Rows read from the server per statement, and bytes of a kept original per
// statement: each stays far within the statement time limit, however large
// the register or its originals.
constexpr int kPageRows = 2000;
constexpr qint64 kPieceBytes = 4 * 1024 * 1024;
// How many bytes of originals count as much as one row in the progress.
constexpr qint64 kBytesPerStep = 64 * 1024;

// Reads `columns` of `table` page by page in the order of `key`, handing each
// page (every row with its key last) to `visit`.
void readPages(PgConnection& db, const QString& columns, const SideTable& t, const QString& first,
               const std::function<void(const std::vector<PgConnection::Row>&)>& visit)
{
    const QByteArray page = sql(QStringLiteral("select %1, %3 from %2 where %3 > $1 order by %3 "
                                               "limit %4")
                                    .arg(columns, QLatin1String(t.name), QLatin1String(t.key))
                                    .arg(kPageRows));
    QString after = first;
    for (;;) {
        const auto rows = db.exec(page.constData(), {after});
        visit(rows);
        if (rows.size() < static_cast<size_t>(kPageRows))
            return;
        after = rows.back().back();
    }
}

// The content of the kept file `id`, `size` bytes, read in pieces.
QByteArray originalContent(PgConnection& db, const QString& id, qint64 size)
{
    QByteArray bytes;
    bytes.reserve(static_cast<int>(size));
    for (qint64 at = 0; at < size; at += kPieceBytes) {
        const auto piece =
            db.execBytes("select substring(content from $2 for $3) from FpFile "
                         "where id = $1",
                         {id, QString::number(at + 1), QString::number(kPieceBytes)});
        bytes += piece.at(0);
    }
    return bytes;
}

// The contents of one page of kept files, whose sizes are in column `size`
// (null for no content) and ids last: neighbours together up to a piece per
// statement, a larger file alone, in pieces.
std::vector<std::optional<QByteArray>>
pageContents(PgConnection& db, const std::vector<PgConnection::Row>& rows, size_t size)
{
    std::vector<std::optional<QByteArray>> contents(rows.size());
    size_t i = 0;
    while (i < rows.size()) {
        if (rows[i][size].isNull()) {
            ++i;
            continue;
        }
        if (rows[i][size].toLongLong() > kPieceBytes) {
            contents[i] = originalContent(db, rows[i].back(), rows[i][size].toLongLong());
            ++i;
            continue;
        }
        size_t end = i;
        qint64 total = 0;
        while (end < rows.size() && !rows[end][size].isNull() &&
               total + rows[end][size].toLongLong() <= kPieceBytes) {
            total += rows[end][size].toLongLong();
            ++end;
        }
        // The snapshot holds no other rows between the page's neighbours.
        const auto read = db.execBytes("select content from FpFile where id >= $1 and id <= $2 "
                                       "order by id",
                                       {rows[i].back(), rows[end - 1].back()});
        if (read.size() != end - i)
            throw LedgerError(QStringLiteral("FpFile changed while it was read"));
        for (size_t k = 0; k < read.size(); ++k)
            contents[i + k] = read[k];
        i = end;
    }
    return contents;
}

} // namespace

qint64 RegisterCopy::writeSqliteCopy(const QString& path, const Ledger::CopyControl& control) const
{
    const auto stopHere = [&control] {
        if (control.stopped())
            throw LedgerError(Ledger::kCopyCancelled);
    };
    stopHere();
    const std::unique_ptr<PgConnection> server = connect();
    SqliteConnection file(path, SqliteConnection::Mode::CreateIfMissing);
    SqliteStore::makeSchema(file);
    // One snapshot of every table, however many statements read it: the
    // claims, their originals and the log agree, whatever clerks do meanwhile.
    PgTransaction snapshot(*server, "begin transaction isolation level repeatable read, read only");
    const auto present = [&server](const QString& table) {
        const auto rows = server->exec("select to_regclass($1) is not null", {table});
        return !rows.empty() && rows[0][0] == QLatin1String("t");
    };
    const bool files = present(QStringLiteral("fpfile"));
    const auto totals = server->exec(
        files
            ? "select (select count(*) from FpMain), (select coalesce(sum(octet_length(content)), "
              "0) from FpFile)"
            : "select (select count(*) from FpMain), 0");
    const qint64 claims = totals.at(0).at(0).toLongLong();
    const qint64 steps =
        std::max<qint64>(1, claims + totals.at(0).at(1).toLongLong() / kBytesPerStep);
    qint64 done = 0;
    const auto advance = [&](qint64 by) {
        done += by;
        if (control.progress)
            control.progress(static_cast<int>(std::min<qint64>(1000, 1000 * done / steps)));
        stopHere();
    };

    file.exec("begin");
    // Every column, NULL kept as NULL; the amount goes in as text and takes
    // the file's REAL affinity as a claim typed there would.
    SqliteStatement insert(file,
                           sql(QStringLiteral("insert into FpMain(%1) values(?, ?, ?, ?, ?, ?, ?, "
                                              "?, ?, ?, ?, ?, ?, ?)")
                                   .arg(QLatin1String(kColumns)))
                               .constData());
    const SideTable mainTable{"FpMain", {}, nullptr};
    readPages(*server, QLatin1String(kColumns), mainTable, QStringLiteral("-9223372036854775808"),
              [&](const std::vector<PgConnection::Row>& rows) {
                  for (const auto& r : rows) {
                      insert.reset();
                      for (int i = 0; i < kColumnCount; ++i)
                          insert.bindTextOrNull(i + 1, r[static_cast<size_t>(i)]);
                      insert.step();
                  }
                  advance(static_cast<qint64>(rows.size()));
              });
    for (const SideTable& t : sideTables()) {
        if (!present(QString::fromLatin1(t.name).toLower()))
            continue;
        QStringList read;
        QStringList marks;
        for (const char* c : t.columns) {
            // A blob is read apart, in pieces; here only its length.
            read << (isBlob(t, c) ? QStringLiteral("octet_length(%1)").arg(QLatin1String(c))
                                  : QLatin1String(c));
            marks << QStringLiteral("?");
        }
        SqliteStatement copy(file, sql(QStringLiteral("insert into %1(%2) values(%3)")
                                           .arg(QLatin1String(t.name), columnList(t),
                                                marks.join(QStringLiteral(", "))))
                                       .constData());
        const QString first = QLatin1String(t.key) == QLatin1String("id")
                                  ? QStringLiteral("-9223372036854775808")
                                  : QString::fromLatin1("");
        size_t blob = t.columns.size(); // the blob's column, where the table has one
        for (size_t i = 0; i < t.columns.size(); ++i)
            if (isBlob(t, t.columns[i]))
                blob = i;
        readPages(*server, read.join(QStringLiteral(", ")), t, first,
                  [&](const std::vector<PgConnection::Row>& rows) {
                      std::vector<std::optional<QByteArray>> contents;
                      if (blob < t.columns.size())
                          contents = pageContents(*server, rows, blob);
                      qint64 bytes = 0;
                      for (size_t n = 0; n < rows.size(); ++n) {
                          copy.reset();
                          for (size_t i = 0; i < t.columns.size(); ++i) {
                              const int at = static_cast<int>(i) + 1;
                              if (i != blob)
                                  copy.bindTextOrNull(at, rows[n][i]);
                              else if (contents[n])
                                  copy.bindBlob(at, *contents[n]);
                              else
                                  copy.bindTextOrNull(at, QString());
                          }
                          copy.step();
                          if (blob < t.columns.size())
                              bytes += rows[n][blob].toLongLong();
                      }
                      advance(bytes / kBytesPerStep);
                  });
    }
    file.exec("commit");
    snapshot.commit();
    return claims;
}

RegisterCopy::ImportReport RegisterCopy::importFrom(const QString& sqlitePath) const
{
    Ledger::onServer(m_url, m_connectTimeout, m_statementTimeout).create();
    SqliteConnection file(sqlitePath, SqliteConnection::Mode::ReadOnly);
    SqliteStatement read(
        file, sql(QStringLiteral("select %1 from FpMain order by id").arg(QLatin1String(kColumns)))
                  .constData());
    const std::unique_ptr<PgConnection> db = connect();
    // The whole copy in one transaction that holds the table: a claim made
    // meanwhile waits, then takes an id after the copied ones.
    PgTransaction transaction(*db);
    db->exec("set local statement_timeout = 0");
    db->exec("lock table FpMain in exclusive mode");
    const auto count = db->exec("select count(*) from FpMain");
    if (count.empty() || count[0][0] != QLatin1String("0"))
        throw LedgerError(QStringLiteral("the server's table FpMain already holds rows"));
    // The file's own log comes with it: the server's triggers do not log the
    // copied claims and re-checks as new ones (undone with the transaction).
    const std::pair<const char*, const char*> triggers[] = {{"FpMain", "fpmain_log"},
                                                            {"FpRecheck", "fprecheck_log"}};
    std::vector<std::pair<const char*, const char*>> disabled;
    for (const auto& [table, trigger] : triggers) {
        if (db->exec("select 1 from pg_trigger where tgname = $1 and tgrelid = to_regclass($2)",
                     {QLatin1String(trigger), QString::fromLatin1(table).toLower()})
                .empty())
            continue;
        db->exec(sql(QStringLiteral("alter table %1 disable trigger %2")
                         .arg(QLatin1String(table), QLatin1String(trigger)))
                     .constData());
        disabled.emplace_back(table, trigger);
    }

    const QByteArray insert =
        sql(QStringLiteral("insert into FpMain(%1) values($1, $2, $3, $4, $5, $6, $7, $8, $9, "
                           "$10, $11, $12, $13, $14) on conflict (fpcode, fpnum) do nothing "
                           "returning id")
                .arg(QLatin1String(kColumns)));
    ImportReport report;
    while (read.step()) {
        QStringList values;
        for (int i = 0; i < kColumnCount; ++i) {
            const Copied v = copiedValue(read, i, kColumnNames[i]);
            if (!v.problem.isEmpty())
                report.unstorable << QStringLiteral("row %1, %2: %3")
                                         .arg(display::text(read.column(0), display::NullAs::Empty),
                                              QLatin1String(kColumnNames[i]), v.problem);
            values << v.text;
        }
        if (!report.unstorable.isEmpty())
            continue; // nothing is copied; the rest is only checked
        const auto inserted = db->exec(insert.constData(), values, PgConnection::Nulls::Null);
        if (inserted.empty())
            report.skipped << QStringLiteral("%1/%2 (row %3)").arg(values[3], values[4], values[0]);
        else
            ++report.copied;
    }
    copySideTables(file, *db, report);
    if (!report.unstorable.isEmpty()) {
        report.copied = 0;
        report.skipped.clear();
        return report; // the transaction rolls back
    }
    // New claims continue after the copied ids.
    db->exec("select setval(pg_get_serial_sequence('fpmain', 'id'), "
             "coalesce((select max(id) from FpMain), 0) + 1, false)");
    for (const auto& [table, trigger] : disabled)
        db->exec(sql(QStringLiteral("alter table %1 enable trigger %2")
                         .arg(QLatin1String(table), QLatin1String(trigger)))
                     .constData());
    transaction.commit();
    return report;
}

Result<void> RegisterCopy::backup(const QString& target, const Ledger::CopyControl& control) const
{
    // A backup is always a file ledger the program opens as it is.
    const QTemporaryDir scratch;
    const QString file = scratch.filePath(QStringLiteral("m.db"));
    try {
        const qint64 claims = writeSqliteCopy(file, control);
        SqliteStore::checkCopy(file, claims);
    } catch (const LedgerError& e) {
        return Result<void>::failure(e.message());
    }
    return file_write::copy(file, target);
}
