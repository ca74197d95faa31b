#include "ledger/register_restore.h"

#include "ledger/ledger_error.h"
#include "ledger/schema.h"
#include "ledger/sha256.h"
#include "ledger/sqlite_connection.h"
#include "ledger/sqlite_statement.h"
#include "ledger/sqlite_store.h"

#include <QHash>

#include <memory>
#include <vector>

namespace {

struct Column
{
    QString name;
    QString type; // as declared, in lower case
};

// A table's columns, in order. `table` is one of the program's own names.
std::vector<Column> columnsOf(SqliteConnection& db, const QString& table)
{
    SqliteStatement st(db, "select name, type from pragma_table_info(?)");
    st.bindText(1, table);
    std::vector<Column> columns;
    while (st.step())
        columns.push_back({st.column(0).text, st.column(1).text.toLower()});
    return columns;
}

struct Object
{
    QString type; // table, index, view or trigger
    QString name;
    QString sql;
};

// Every object of the file's schema but SQLite's own.
std::vector<Object> objectsOf(SqliteConnection& db)
{
    SqliteStatement st(db, "select type, name, coalesce(sql, '') from sqlite_master "
                           "where name not like 'sqlite\\_%' escape '\\' order by rowid");
    std::vector<Object> objects;
    while (st.step())
        objects.push_back({st.column(0).text, st.column(1).text, st.column(2).text});
    return objects;
}

// Names are matched as SQLite matches them: without case.
QHash<QString, Object> byName(const std::vector<Object>& objects)
{
    QHash<QString, Object> named;
    for (const Object& o : objects)
        named.insert(o.name.toLower(), o);
    return named;
}

bool hasColumn(const std::vector<Column>& columns, const QString& name)
{
    for (const Column& c : columns)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The program's own schema as of `version`, in memory.
std::unique_ptr<SqliteConnection> schemaAt(int version)
{
    auto db = std::make_unique<SqliteConnection>(QStringLiteral(":memory:"),
                                                 SqliteConnection::Mode::CreateIfMissing);
    SqliteStore::climbSchema(*db, version);
    if (version >= 1)
        db->exec(Ledger::kUniqueIndexStatement);
    return db;
}

QString kindOf(const QString& type)
{
    if (type == QLatin1String("trigger"))
        return QStringLiteral("触发器");
    if (type == QLatin1String("view"))
        return QStringLiteral("视图");
    if (type == QLatin1String("index"))
        return QStringLiteral("索引");
    return QStringLiteral("表");
}

// What the backup's recorded step promises and its tables lack.
QStringList lacking(SqliteConnection& backup, int version)
{
    const std::unique_ptr<SqliteConnection> promised = schemaAt(version);
    const QHash<QString, Object> present = byName(objectsOf(backup));
    QStringList missing;
    for (const Object& o : objectsOf(*promised)) {
        if (o.type != QLatin1String("table"))
            continue;
        const auto found = present.constFind(o.name.toLower());
        if (found == present.constEnd() || found->type != QLatin1String("table")) {
            missing << QStringLiteral("表 ") + o.name;
            continue;
        }
        const std::vector<Column> have = columnsOf(backup, o.name);
        for (const Column& c : columnsOf(*promised, o.name))
            if (!hasColumn(have, c.name))
                missing << QStringLiteral("表 %1 的列 %2").arg(o.name, c.name);
    }
    return missing;
}

// A value's storage class as the column it goes into takes it: an integer
// column holds integers, a blob column blobs, any other column no blob.
QString typeProblem(const SqliteStatement& row, int index, const Column& column)
{
    if (row.columnIsNull(index))
        return {};
    if (column.type.contains(QLatin1String("int")))
        return row.columnIsInteger(index) ? QString() : QStringLiteral("不是整数");
    if (column.type.contains(QLatin1String("blob")))
        return row.columnIsBlob(index) ? QString() : QStringLiteral("不是二进制内容");
    return row.columnIsBlob(index) ? QStringLiteral("是二进制内容，应为文字或数字") : QString();
}

qint64 rowsOf(SqliteConnection& db, const QString& table)
{
    SqliteStatement st(db,
                       QStringLiteral("select count(*) from %1").arg(table).toUtf8().constData());
    st.step();
    return st.column(0).integer;
}

// One of the program's tables and the columns the backup has of it.
struct Copy
{
    QString table;
    std::vector<Column> columns;
};

void stopWhenTold(const Ledger::CopyControl& control)
{
    if (control.stopped())
        throw LedgerError(Ledger::kCopyCancelled);
}

constexpr qint64 kRowsBetweenLooks = 512;
constexpr int kCopiedPermille = 800; // the rest is the verification

void copyRows(SqliteConnection& source, SqliteConnection& target, const Copy& copy, qint64& copied,
              qint64 total, const Ledger::CopyControl& control)
{
    QStringList names;
    QStringList marks;
    for (const Column& c : copy.columns) {
        names << c.name;
        marks << QStringLiteral("?");
    }
    const QString list = names.join(QStringLiteral(", "));
    SqliteStatement read(
        source, QStringLiteral("select %1 from %2").arg(list, copy.table).toUtf8().constData());
    SqliteStatement write(target, QStringLiteral("insert into %1(%2) values(%3)")
                                      .arg(copy.table, list, marks.join(QStringLiteral(", ")))
                                      .toUtf8()
                                      .constData());
    for (qint64 row = 1; read.step(); ++row) {
        for (int i = 0; i < static_cast<int>(copy.columns.size()); ++i) {
            if (const QString problem = typeProblem(read, i, copy.columns[i]); !problem.isEmpty())
                throw LedgerError(QStringLiteral("备份中表 %1 第 %2 行的 %3 %4")
                                      .arg(copy.table)
                                      .arg(row)
                                      .arg(copy.columns[i].name, problem));
            write.bindColumnOf(i + 1, read, i);
        }
        write.step();
        write.reset();
        if (++copied % kRowsBetweenLooks == 0) {
            stopWhenTold(control);
            if (control.progress && total > 0)
                control.progress(static_cast<int>(kCopiedPermille * copied / total));
        }
    }
}

// Every kept original's bytes against the digest it was kept with.
void checkOriginals(SqliteConnection& db, const Ledger::CopyControl& control)
{
    const qint64 total = rowsOf(db, QStringLiteral("FpFile"));
    SqliteStatement st(db, "select fpcode, fpnum, sha256, content from FpFile");
    for (qint64 row = 1; st.step(); ++row) {
        const QString stored = st.column(2).text;
        if (!stored.isEmpty()) {
            Sha256 digest;
            const std::string_view bytes = st.columnView(3);
            digest.add(bytes.data(), static_cast<qint64>(bytes.size()));
            if (stored.compare(digest.hex(), Qt::CaseInsensitive) != 0)
                throw LedgerError(QStringLiteral("备份中发票 %1/%2 的原件与登记时的 SHA-256 不符")
                                      .arg(st.column(0).text, st.column(1).text));
        }
        if (row % 16 == 0) {
            stopWhenTold(control);
            if (control.progress)
                control.progress(kCopiedPermille +
                                 static_cast<int>((1000 - kCopiedPermille) * row / total));
        }
    }
}

} // namespace

QStringList RegisterRestore::leftOut(const QString& path)
{
    SqliteConnection backup(path, SqliteConnection::Mode::ReadOnly);
    const std::unique_ptr<SqliteConnection> ours = schemaAt(schema::kLatest);
    const QHash<QString, Object> own = byName(objectsOf(*ours));
    QStringList left;
    for (const Object& o : objectsOf(backup)) {
        const auto mine = own.constFind(o.name.toLower());
        const bool sameKind = mine != own.constEnd() && mine->type == o.type;
        if (o.type == QLatin1String("table") && sameKind) {
            const std::vector<Column> known = columnsOf(*ours, mine->name);
            for (const Column& c : columnsOf(backup, mine->name))
                if (!hasColumn(known, c.name))
                    left << QStringLiteral("表 %1 的列 %2").arg(mine->name, c.name);
            continue;
        }
        // The program makes its own indexes and views; a trigger is never its own.
        if (sameKind && o.type == QLatin1String("index"))
            continue;
        if (sameKind && o.type == QLatin1String("view") && o.sql == mine->sql)
            continue;
        left << kindOf(o.type) + QLatin1Char(' ') + o.name;
    }
    const int version = SqliteStore::userVersionOf(backup);
    if (version > schema::kLatest) {
        left << QStringLiteral("架构版本 %1（本程序为 %2）").arg(version).arg(schema::kLatest);
    } else if (version > 1) {
        if (const QStringList missing = lacking(backup, version); !missing.isEmpty())
            left << QStringLiteral("架构版本 %1 与内容不符（缺少%2）")
                        .arg(version)
                        .arg(missing.join(QStringLiteral("、")));
    }
    return left;
}

void RegisterRestore::rebuild(const QString& backup, const QString& scratch,
                              const Ledger::CopyControl& control)
{
    SqliteConnection source(backup, SqliteConnection::Mode::ReadOnly);
    // Functions named in the backup's schema (a generated column, say) run
    // only where they are harmless.
    source.exec("pragma trusted_schema = off");
    SqliteConnection target(scratch, SqliteConnection::Mode::CreateIfMissing);
    // The scratch file is thrown away whole when anything fails.
    target.exec("pragma journal_mode = off");
    target.exec("pragma synchronous = off");
    SqliteStore::climbSchema(target, schema::kLatest);

    const QHash<QString, Object> present = byName(objectsOf(source));
    std::vector<Copy> copies;
    qint64 total = 0;
    for (const Object& table : objectsOf(target)) {
        if (table.type != QLatin1String("table"))
            continue;
        const auto there = present.constFind(table.name.toLower());
        if (there == present.constEnd() || there->type != QLatin1String("table"))
            continue; // a backup from before the table was made
        Copy copy{table.name, {}};
        const std::vector<Column> have = columnsOf(source, table.name);
        for (const Column& c : columnsOf(target, table.name))
            if (hasColumn(have, c.name))
                copy.columns.push_back(c);
        if (copy.columns.empty())
            continue;
        total += rowsOf(source, table.name);
        copies.push_back(std::move(copy));
    }

    qint64 copied = 0;
    target.exec("begin");
    for (const Copy& copy : copies)
        copyRows(source, target, copy, copied, total, control);
    target.exec("commit");
    SqliteStore::indexInvoicesOnce(target);

    SqliteStore::checkIntegrity(target);
    const qint64 claims = SqliteStore::claimsOf(target);
    if (const qint64 expected = SqliteStore::claimsOf(source); claims != expected)
        throw LedgerError(
            QStringLiteral("恢复出 %1 条报销记录，备份中有 %2 条").arg(claims).arg(expected));
    checkOriginals(target, control);
    if (control.progress)
        control.progress(1000);
}
