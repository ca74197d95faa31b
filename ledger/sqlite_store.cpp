#include "ledger/sqlite_store.h"

#include "ledger/archive_reader.h"
#include "ledger/display_rule.h"
#include "ledger/ledger_error.h"
#include "ledger/schema.h"
#include "ledger/search_where.h"
#include "ledger/sqlite_connection.h"
#include "ledger/sqlite_statement.h"
#include "platform/console.h"
#include "platform/file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>

#include <sqlite3.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

// What SQLite writes beside the ledger file.
const char* const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// Canonical paths resolve links; a target that does not exist yet is its
// folder's canonical path and its name.
QString canonical(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
}

} // namespace

namespace {

void insert(SqliteConnection& db, const Ledger::Claim& c)
{
    SqliteStatement st(db, "insert into FpMain(fpcode,fpnum,ttamount,kpdate,chkcode,claimant,"
                           "claimdate,chker,remark,fptype) values(?,?,?,?,?,?,?,?,?,?)");
    const QString* values[] = {&c.fpcode,   &c.fpnum,     &c.ttamount, &c.kpdate, &c.chkcode,
                               &c.claimant, &c.claimdate, &c.chker,    &c.remark, &c.fptype};
    int index = 1;
    for (const QString* v : values)
        st.bindText(index++, *v);
    st.step();
}

std::vector<StoredValue> claimDates(SqliteConnection& db, const QString& code,
                                    const QString& number)
{
    SqliteStatement st(db, "select fpcode,fpnum,claimdate from FpMain where fpcode=? and fpnum=?");
    st.bindText(1, code);
    st.bindText(2, number);
    std::vector<StoredValue> dates;
    while (st.step())
        dates.push_back(st.column(2));
    return dates;
}

// The file kept with the claim row just inserted (`claimId`).
void insertOriginal(SqliteConnection& db, const Ledger::Claim& c, const Ledger::OriginalFile& file,
                    const QString& added, qint64 claimId)
{
    SqliteStatement st(db, "insert into FpFile(fpcode, fpnum, filename, size, sha256, content, "
                           "added, claimid) values(?, ?, ?, ?, ?, ?, ?, ?)");
    st.bindText(1, c.fpcode);
    st.bindText(2, c.fpnum);
    st.bindText(3, file.name);
    st.bindInt64(4, file.bytes.size());
    st.bindText(5, file.sha256());
    st.bindBlob(6, file.bytes);
    st.bindText(7, added);
    st.bindInt64(8, claimId);
    st.step();
}

bool hasTable(SqliteConnection& db, const char* name)
{
    SqliteStatement st(db, "select 1 from sqlite_master where type='table' and name=?");
    st.bindText(1, QString::fromLatin1(name));
    return st.step();
}

// One invoice's log, oldest first.
const char* const kLogOf = "select at, osuser, computer, action, fpcode, fpnum, oldvalues, "
                           "newvalues, reason, dbuser from FpLog where fpcode=? and fpnum=? "
                           "order by id";

std::vector<Ledger::LogEntry> logEntries(SqliteStatement& st, const QString& code,
                                         const QString& number)
{
    st.bindText(1, code);
    st.bindText(2, number);
    std::vector<Ledger::LogEntry> entries;
    while (st.step()) {
        const auto text = [&st](int i) {
            return display::text(st.column(i), display::NullAs::Empty);
        };
        entries.push_back({text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7),
                           text(8), text(9)});
    }
    st.reset();
    return entries;
}

// The file written with the invoice's standing claim: a row added beside it
// from outside names no claim, or another.
const char* const kStandingFile = "from FpFile f join FpMain m on m.id = f.claimid where "
                                  "m.fpcode=? and m.fpnum=? order by f.id limit 1";

// Reads originals with SQLite's incremental blob I/O: only the pages asked
// for are read, and a read transaction is open only while an original is.
class SqliteArchiveReader final : public ArchiveReader
{
public:
    explicit SqliteArchiveReader(const QString& path)
        : m_db(path, SqliteConnection::Mode::OpenExisting)
    {
        if (hasTable(m_db, "FpFile"))
            m_file.emplace(m_db,
                           (QByteArray("select f.id, f.sha256 ") + kStandingFile).constData());
        if (hasTable(m_db, "FpLog"))
            m_log.emplace(m_db, kLogOf);
    }
    ~SqliteArchiveReader() override { close(); }
    SqliteArchiveReader(const SqliteArchiveReader&) = delete;
    SqliteArchiveReader& operator=(const SqliteArchiveReader&) = delete;

    std::optional<Original> original(const QString& code, const QString& number) override
    {
        if (!m_file)
            return std::nullopt;
        m_file->bindText(1, code);
        m_file->bindText(2, number);
        if (!m_file->step()) {
            m_file->reset();
            return std::nullopt;
        }
        Original found{m_file->column(0).integer, 0, m_file->column(1).text.toLower(), {}};
        m_file->reset();
        found.size = open(found.fileId);
        found.head.resize(static_cast<int>(std::min<qint64>(found.size, kHeadBytes)));
        read(found.head.data(), found.head.size());
        close();
        return found;
    }

    std::vector<Ledger::LogEntry> logOf(const QString& code, const QString& number) override
    {
        return m_log ? logEntries(*m_log, code, number) : std::vector<Ledger::LogEntry>();
    }

    qint64 open(qint64 fileId) override
    {
        close();
        m_offset = 0;
        if (sqlite3_blob_open(m_db.handle(), "main", "FpFile", "content", fileId, 0, &m_blob) ==
            SQLITE_OK)
            return m_size = sqlite3_blob_bytes(m_blob);
        // No blob to open (a NULL or a number, kept by something else): whole.
        sqlite3_blob_close(m_blob);
        m_blob = nullptr;
        SqliteStatement st(m_db, "select content from FpFile where id=?");
        st.bindInt64(1, fileId);
        if (!st.step())
            throw LedgerError(ArchiveReader::kOriginalGone.arg(fileId));
        m_whole = st.columnBytes(0);
        return m_size = m_whole.size();
    }

    qint64 read(char* into, qint64 size) override
    {
        const qint64 n = std::min(size, m_size - m_offset);
        if (n <= 0)
            return 0;
        if (!m_blob)
            std::memcpy(into, m_whole.constData() + m_offset, static_cast<size_t>(n));
        else if (sqlite3_blob_read(m_blob, into, static_cast<int>(n), static_cast<int>(m_offset)) !=
                 SQLITE_OK)
            m_db.fail();
        m_offset += n;
        return n;
    }

    void close() override
    {
        sqlite3_blob_close(m_blob);
        m_blob = nullptr;
        m_whole = QByteArray();
    }

private:
    SqliteConnection m_db;
    std::optional<SqliteStatement> m_file;
    std::optional<SqliteStatement> m_log;
    sqlite3_blob* m_blob = nullptr;
    QByteArray m_whole;
    qint64 m_size = 0;
    qint64 m_offset = 0;
};

// Runs SQLite's quick_check or integrity_check: "ok", or the problems
// found, the first a heading such as "*** in database main ***"; throws
// naming them all.
void checkSound(SqliteConnection& db, const char* pragma)
{
    SqliteStatement check(db, pragma);
    QStringList problems;
    while (check.step())
        if (const QString verdict = check.column(0).text; verdict != QLatin1String("ok"))
            problems << verdict.simplified();
    if (!problems.isEmpty())
        throw LedgerError(problems.join(QStringLiteral("; ")));
}

// The claim's number and check state, where it has either. A row left by
// a claim that is no longer in FpMain (removed from outside) gives way.
void insertClaimInfo(SqliteConnection& db, const Ledger::Claim& c, const QString& claimNo)
{
    const QString values[] = {claimNo,     c.unchecked, c.department, c.category, c.checkedAmount,
                              c.beforeTax, c.tax,       c.withTax,    c.link};
    const bool none = std::all_of(std::begin(values), std::end(values),
                                  [](const QString& v) { return v.isEmpty(); });
    SqliteStatement st(db, none ? "delete from FpClaimInfo where fpcode = ? and fpnum = ?"
                                : "insert or replace into FpClaimInfo(fpcode, fpnum, claimno, "
                                  "unchecked, department, category, checkedamount, beforetax, "
                                  "tax, withtax, link) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    st.bindText(1, c.fpcode);
    st.bindText(2, c.fpnum);
    if (!none) {
        for (int i = 0; i < 9; ++i)
            st.bindTextOrNull(i + 3, values[i].isEmpty() ? QString() : values[i]);
    }
    st.step();
}

// The department and category of the invoice's claim; empty where none.
Ledger::ClaimFields claimCost(SqliteConnection& db, const QString& code, const QString& number)
{
    SqliteStatement st(db, "select department, category from FpClaimInfo where fpcode=? and "
                           "fpnum=?");
    st.bindText(1, code);
    st.bindText(2, number);
    Ledger::ClaimFields cost;
    if (st.step()) {
        cost.department = display::text(st.column(0), display::NullAs::Empty);
        cost.category = display::text(st.column(1), display::NullAs::Empty);
    }
    return cost;
}

// The next claim number of `day` (yyyyMMdd), counted in the write that uses it.
QString nextClaimNumber(SqliteConnection& db, const QString& day)
{
    SqliteStatement count(db, "insert into FpClaimNo(day, last) values(?, 1) "
                              "on conflict(day) do update set last = last + 1");
    count.bindText(1, day);
    count.step();
    SqliteStatement read(db, "select last from FpClaimNo where day = ?");
    read.bindText(1, day);
    read.step();
    return Ledger::claimNumber(day, read.column(0).integer);
}

// How many rows claim the invoice, and the first one's own fields.
std::pair<int, std::optional<Ledger::ClaimFields>>
claimFields(SqliteConnection& db, const QString& code, const QString& number)
{
    SqliteStatement st(db, "select claimant, chker, remark from FpMain where fpcode=? and fpnum=? "
                           "order by id");
    st.bindText(1, code);
    st.bindText(2, number);
    int rows = 0;
    std::optional<Ledger::ClaimFields> first;
    while (st.step()) {
        if (rows++ == 0) {
            const auto text = [&st](int i) {
                return display::text(st.column(i), display::NullAs::Empty);
            };
            first = Ledger::ClaimFields{text(0), text(1), text(2)};
        }
    }
    return {rows, first};
}

// Adds a row to the log, which nothing updates or deletes.
void insertLog(SqliteConnection& db, const Ledger::AuditStamp& stamp, const QString& action,
               const QString& code, const QString& number,
               const std::pair<QString, QString>& values, const QString& reason)
{
    SqliteStatement st(db, "insert into FpLog(at, osuser, computer, action, fpcode, fpnum, "
                           "oldvalues, newvalues, reason) values(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString texts[] = {stamp.at, stamp.user,   stamp.computer, action, code,
                             number,   values.first, values.second,  reason};
    for (int i = 0; i < 9; ++i)
        st.bindText(i + 1, texts[i]);
    st.step();
}

// The mails a claim (or a choice) took, in the open write.
void keepMailsTaken(SqliteConnection& db, const std::vector<Ledger::MailTaken>& mails,
                    const Ledger::AuditStamp& stamp)
{
    if (mails.empty())
        return;
    SqliteStatement keep(db, "insert into FpMailTaken(mailbox, uidvalidity, uid, state, at) "
                             "values(?, ?, ?, ?, ?) on conflict(mailbox, uidvalidity, uid) "
                             "do update set state = excluded.state, at = excluded.at");
    for (const Ledger::MailTaken& m : mails) {
        keep.reset();
        keep.bindText(1, m.mailbox);
        keep.bindInt64(2, m.uidValidity);
        keep.bindInt64(3, m.uid);
        keep.bindText(4, m.state);
        keep.bindText(5, stamp.at);
        keep.step();
    }
}

// The criteria's values, bound in their order: amounts as numbers.
void bindCriteria(SqliteStatement& st, const SearchWhere& w)
{
    int index = 1;
    for (const SearchWhere::Value& v : w.values()) {
        if (v.number)
            st.bindDouble(index++, *v.number);
        else
            st.bindText(index++, v.text);
    }
}

// The claims' side table as `i` (for the revoked claims, their own row,
// which kept it), or, in a register without it, a row of NULLs that joins
// nothing.
QString claimInfoJoin(SqliteConnection& db, bool revoked)
{
    const QString info =
        revoked ? QStringLiteral("left join FpRevoked i on i.id = m.id")
        : hasTable(db, "FpClaimInfo")
            ? QStringLiteral("left join FpClaimInfo i on i.fpcode = m.fpcode and "
                             "i.fpnum = m.fpnum")
            : QStringLiteral("left join (select null as claimno, null as unchecked, null as "
                             "department, null as category, null as beforetax, null as tax, "
                             "null as withtax) i on 0");
    // The last re-check's state as `s`.
    SqliteStatement view(db, "select 1 from sqlite_master where type='view' and name=?");
    view.bindText(1, QStringLiteral("FpRecheckLast"));
    const QString state = !revoked && view.step()
                              ? QStringLiteral(" left join FpRecheckLast s on s.fpcode = m.fpcode "
                                               "and s.fpnum = m.fpnum")
                              : QStringLiteral(" left join (select null as state) s on 0");
    return info + state;
}

// A summary group's name from the row's key columns, as the server's
// GROUP BY names it.
QString groupName(Ledger::Grouping grouping, const SqliteStatement& st)
{
    const auto text = [&st](int i) {
        const std::string_view v = st.columnView(i);
        return QString::fromUtf8(v.data(), static_cast<int>(v.size()));
    };
    switch (grouping) {
    case Ledger::Grouping::Claimant:
        return text(0);
    case Ledger::Grouping::Month: {
        if (st.columnIsNull(0))
            return QString();
        const QString date = text(0);
        return date.left(4) + QLatin1Char('-') + date.mid(4, 2);
    }
    case Ledger::Grouping::Type:
        if (!st.columnView(0).empty())
            return text(0);
        return st.columnView(1).empty() ? Ledger::kDigitalTypeGroup : Ledger::kOtherTypeGroup;
    case Ledger::Grouping::Department:
    case Ledger::Grouping::Category:
        return Ledger::costGroup(text(0));
    case Ledger::Grouping::DepartmentCategory:
        return Ledger::costGroup(text(0)) + Ledger::kCrossing + Ledger::costGroup(text(1));
    }
    return QString();
}

// The search, on FpMain or on FpRevoked, which have the same columns.
// Whether the criteria ask something of FpClaimInfo.

// The claim number and check state of each invoice that has one, by its
// code and number: joined to the rows as they are read, since a join in
// SQL would probe the side table's index for every row of FpMain.
// The last re-check's state goes the same way.
struct InfoColumns
{
    StoredValue claimNo = StoredValue::null();
    StoredValue unchecked = StoredValue::null();
    StoredValue state = StoredValue::null();
    StoredValue department = StoredValue::null();
    StoredValue category = StoredValue::null();
    StoredValue beforeTax = StoredValue::null();
    StoredValue tax = StoredValue::null();
    StoredValue withTax = StoredValue::null();
};
using ClaimInfo = std::unordered_map<std::string, InfoColumns>;

// An amount kept as text ("113.00"), read as the server's pattern reads
// one; nullopt for none or a text that is no number.
std::optional<double> storedAmount(std::string_view text)
{
    static const QRegularExpression number(QString::fromLatin1(SearchWhere::kNumberPattern));
    if (text.empty())
        return std::nullopt;
    const QString t = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    if (!number.match(t).hasMatch())
        return std::nullopt;
    return t.trimmed().toDouble();
}

std::string infoKey(std::string_view code, std::string_view number)
{
    std::string key;
    key.reserve(code.size() + number.size() + 1);
    key.append(code).append(1, '\x1f').append(number);
    return key;
}

ClaimInfo claimInfo(SqliteConnection& db)
{
    ClaimInfo info;
    if (hasTable(db, "FpClaimInfo")) {
        SqliteStatement st(db, "select fpcode, fpnum, claimno, unchecked, department, category, "
                               "beforetax, tax, withtax from FpClaimInfo");
        while (st.step()) {
            InfoColumns& i = info[infoKey(st.columnView(0), st.columnView(1))];
            i.claimNo = st.column(2);
            i.unchecked = st.column(3);
            i.department = st.column(4);
            i.category = st.column(5);
            i.beforeTax = st.column(6);
            i.tax = st.column(7);
            i.withTax = st.column(8);
        }
    }
    if (hasTable(db, "FpRecheck")) {
        SqliteStatement st(db, "select fpcode, fpnum, state from FpRecheckLast");
        while (st.step())
            info[infoKey(st.columnView(0), st.columnView(1))].state = st.column(2);
    }
    return info;
}

void searchTable(SqliteConnection& db, const char* table, const Ledger::SearchCriteria& c,
                 const std::function<void(const Ledger::SearchRow&)>& visit)
{
    const SearchWhere where(c, SearchWhere::Dialect::Sqlite);
    const bool revoked = QLatin1String(table) != QLatin1String("FpMain");
    // Joined in SQL only where the criteria ask of it (a few rows, then), or
    // for the revoked claims, which hold it in their own rows.
    const bool joined = revoked || SearchWhere::needsClaimInfo(c);
    const QByteArray statement =
        QStringLiteral("select m.fpcode, m.fpnum, m.ttamount, m.kpdate, m.claimant, m.claimdate, "
                       "m.chker, m.remark%1 from %2 m %3 where %4 order by %5")
            .arg(joined ? QStringLiteral(", i.claimno, i.unchecked, s.state, i.department, "
                                         "i.category, m.fptype, i.beforetax, i.tax, i.withtax")
                        : QStringLiteral(", m.fptype"),
                 QLatin1String(table), joined ? claimInfoJoin(db, revoked) : QString(),
                 where.clause(), where.order())
            .toUtf8();
    const ClaimInfo info = joined ? ClaimInfo() : claimInfo(db);
    SqliteStatement st(db, statement.constData());
    bindCriteria(st, where);
    Ledger::SearchRow row;
    const int read = joined ? Ledger::kSearchColumns : Ledger::kClaimNoColumn;
    while (st.step()) {
        for (int i = 0; i < read; ++i)
            row[static_cast<size_t>(i)] = st.column(i);
        if (!joined) {
            // A NULL code or number joins nothing, as in SQL.
            const bool keyed = !info.empty() && !st.columnIsNull(0) && !st.columnIsNull(1);
            const auto found =
                keyed ? info.find(infoKey(st.columnView(0), st.columnView(1))) : info.end();
            const InfoColumns none;
            const InfoColumns& i = found != info.end() ? found->second : none;
            row[Ledger::kClaimNoColumn] = i.claimNo;
            row[Ledger::kUncheckedColumn] = i.unchecked;
            row[Ledger::kStateColumn] = i.state;
            row[Ledger::kDepartmentColumn] = i.department;
            row[Ledger::kCategoryColumn] = i.category;
            row[Ledger::kTypeColumn] = st.column(Ledger::kClaimNoColumn); // m.fptype
            row[Ledger::kBeforeTaxColumn] = i.beforeTax;
            row[Ledger::kTaxColumn] = i.tax;
            row[Ledger::kWithTaxColumn] = i.withTax;
        }
        visit(row);
    }
}

// One write transaction, rolled back unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(SqliteConnection& db) : m_db(db) { m_db.exec("begin immediate"); }
    ~WriteTransaction()
    {
        if (!m_done) {
            try {
                m_db.exec("rollback");
            } catch (const LedgerError&) {
                // closing the connection rolls back as well
            }
        }
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit()
    {
        m_db.exec("commit");
        m_done = true;
    }

private:
    SqliteConnection& m_db;
    bool m_done = false;
};

int userVersion(SqliteConnection& db)
{
    SqliteStatement st(db, "pragma user_version");
    return st.step() ? static_cast<int>(st.column(0).integer) : 0;
}

// Runs every step after the one the file records, each in its own
// transaction with the version it reaches. A file that records none and
// holds FpMain is a register of before the ladder: it starts at step 1.
void climb(SqliteConnection& db, int upTo = schema::kLatest)
{
    int version = userVersion(db);
    if (version == 0 && hasTable(db, "FpMain"))
        version = 1;
    for (int step = version + 1; step <= upTo; ++step) {
        WriteTransaction transaction(db);
        for (const schema::Block& block : schema::step(step, schema::Dialect::Sqlite))
            for (const QString& statement : block.statements)
                db.exec(statement.toUtf8().constData());
        db.exec(QStringLiteral("pragma user_version = %1").arg(step).toUtf8().constData());
        transaction.commit();
    }
}

} // namespace

SqliteStore::SqliteStore(QString path) : m_path(std::move(path)) {}

namespace {

bool hasIndex(SqliteConnection& db, const char* name)
{
    SqliteStatement st(db, "select 1 from sqlite_master where type='index' and name=?");
    st.bindText(1, QString::fromLatin1(name));
    return st.step();
}

// The invoices held by more than one row.
QStringList storedTwice(SqliteConnection& db)
{
    SqliteStatement st(db, "select fpcode, fpnum, count(*) from FpMain group by fpcode, fpnum "
                           "having count(*) > 1 order by fpcode, fpnum");
    QStringList twice;
    while (st.step())
        twice << QStringLiteral("%1/%2：%3 行")
                     .arg(display::text(st.column(0), display::NullAs::Empty),
                          display::text(st.column(1), display::NullAs::Empty))
                     .arg(st.column(2).integer);
    return twice;
}

} // namespace

void SqliteStore::upgrade() const
{
    bool climbing = false;
    bool indexing = false;
    {
        // Looked at without writing: a file that is no register (no FpMain)
        // or is up to date is left exactly as it is (but for a write another
        // program left cut short, which is rolled back).
        SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
        const int version = userVersion(db);
        if (version == 0 && !hasTable(db, "FpMain"))
            return;
        climbing = version < schema::kLatest;
        indexing = !hasIndex(db, "FpMain_invoice_once") && storedTwice(db).isEmpty();
    }
    if (!climbing && !indexing)
        return;
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    db.setBusyTimeout(kClaimWaitMs);
    if (climbing)
        climb(db);
    if (indexing)
        db.exec(Ledger::kUniqueIndexStatement);
}

int SqliteStore::schemaVersion() const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::ReadOnly);
    const int version = userVersion(db);
    return version == 0 && hasTable(db, "FpMain") ? 1 : version;
}

QStringList SqliteStore::invoicesStoredTwice() const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    if (!hasTable(db, "FpMain") || hasIndex(db, "FpMain_invoice_once"))
        return {};
    return storedTwice(db);
}

void SqliteStore::makeSchema(SqliteConnection& db)
{
    climb(db);
    db.exec(Ledger::kUniqueIndexStatement);
}

void SqliteStore::climbSchema(SqliteConnection& db, int upTo)
{
    climb(db, upTo);
}

void SqliteStore::indexInvoicesOnce(SqliteConnection& db)
{
    if (storedTwice(db).isEmpty())
        db.exec(Ledger::kUniqueIndexStatement);
}

void SqliteStore::checkIntegrity(SqliteConnection& db)
{
    checkSound(db, "pragma integrity_check");
}

int SqliteStore::userVersionOf(SqliteConnection& db)
{
    return userVersion(db);
}

qint64 SqliteStore::claimsOf(SqliteConnection& db)
{
    SqliteStatement st(db, "select count(*) from FpMain");
    st.step();
    return st.column(0).integer;
}

void SqliteStore::create() const
{
    const QString folder = QFileInfo(m_path).path();
    const bool madeFolder = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        throw LedgerError(QStringLiteral("无法创建文件夹 %1").arg(folder));
    try {
        SqliteConnection db(m_path, SqliteConnection::Mode::CreateIfMissing);
        console::line(QStringLiteral("Opened database successfully"));
        makeSchema(db);
    } catch (const LedgerError&) {
        QFile::remove(m_path);
        if (madeFolder)
            QDir().rmdir(folder);
        throw;
    }
    console::line(QStringLiteral("Table created successfully"));
}

bool SqliteStore::needsCreating() const
{
    const QFileInfo file(m_path);
    return !file.exists() || (file.isFile() && file.size() == 0);
}

void SqliteStore::verify() const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::ReadOnly);
    checkSound(db, "pragma quick_check");
    // A database without the table (an empty file is one) is no ledger.
    SqliteStatement table(db, "select 1 from FpMain limit 0");
    table.step();
}

bool SqliteStore::occupies(const QString& path) const
{
    const QString target = canonical(path);
    const QString ledger = canonical(m_path);
    if (target.isEmpty() || ledger.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    if (target.compare(ledger, cs) == 0)
        return true;
    for (const char* suffix : kCompanionSuffixes)
        if (target.compare(ledger + QLatin1String(suffix), cs) == 0)
            return true;
    return false;
}

Ledger::Booking SqliteStore::bookingOf(const QString& code, const QString& number) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    if (!hasTable(db, "FpClaimInfo"))
        return {};
    // The check state: the last re-check's, or the claim's own.
    SqliteStatement st(db, "select coalesce(i.department, ''), coalesce(i.category, ''), "
                           "coalesce(i.claimno, ''), coalesce((select r.state from FpRecheckLast "
                           "r where r.fpcode = ?1 and r.fpnum = ?2), i.unchecked, '') from "
                           "(select 1) left join FpClaimInfo i on i.fpcode = ?1 and i.fpnum = ?2");
    st.bindText(1, code);
    st.bindText(2, number);
    if (!st.step())
        return {};
    return {st.column(0).text, st.column(1).text, st.column(2).text, st.column(3).text};
}

std::vector<Ledger::ClaimRecord> SqliteStore::findClaimByInvoice(const QString& code,
                                                                 const QString& number) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    SqliteStatement st(db, "select fpcode,fpnum,claimant,claimdate,chker,remark from FpMain "
                           "where fpcode=? and fpnum=?");
    st.bindText(1, code);
    st.bindText(2, number);
    std::vector<Ledger::ClaimRecord> rows;
    while (st.step())
        rows.push_back(
            {st.column(0), st.column(1), st.column(2), st.column(3), st.column(4), st.column(5)});
    return rows;
}

std::vector<StoredValue> SqliteStore::findClaimDate(const QString& code,
                                                    const QString& number) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    return claimDates(db, code, number);
}

void SqliteStore::insertClaim(const Ledger::Claim& c) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    insert(db, c);
}

Ledger::BatchOutcome
SqliteStore::insertClaimsOnce(const std::vector<Ledger::NewClaim>& claims,
                              const Ledger::AuditStamp& stamp, bool numbered,
                              const std::vector<Ledger::MailTaken>& mails) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    // Clerks sharing the file take turns for the write; a turn is short, but
    // several saving at once may wait a while, as a server's statement may.
    db.setBusyTimeout(kClaimWaitMs);
    WriteTransaction transaction(db);
    Ledger::BatchOutcome outcome;
    if (numbered)
        outcome.claimNo = nextClaimNumber(db, stamp.day());
    for (size_t i = 0; i < claims.size(); ++i) {
        const Ledger::Claim& c = claims[i].claim;
        std::vector<StoredValue> dates = claimDates(db, c.fpcode, c.fpnum);
        if (!dates.empty())
            return {i, std::move(dates), {}}; // rolled back: none of them is stored
        insert(db, c);
        const qint64 claimId = db.lastInsertId();
        insertClaimInfo(db, c, numbered ? outcome.claimNo : c.claimNo);
        if (claims[i].original)
            insertOriginal(db, c, *claims[i].original, stamp.at, claimId);
        insertLog(db, stamp, Ledger::kClaimAction, c.fpcode, c.fpnum,
                  Ledger::changes(std::nullopt, Ledger::ClaimFields{c.claimant, c.chker, c.remark}),
                  QString());
        for (const QString& doubt : c.doubts)
            insertLog(db, stamp, Ledger::kDoubtAction, c.fpcode, c.fpnum, {}, doubt);
    }
    keepMailsTaken(db, mails, stamp);
    transaction.commit();
    return outcome;
}

int SqliteStore::revokeClaim(const QString& code, const QString& number, const QString& reason,
                             const Ledger::AuditStamp& stamp) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    db.setBusyTimeout(kClaimWaitMs);
    WriteTransaction transaction(db);
    const auto [rows, fields] = claimFields(db, code, number);
    if (rows == 0)
        return 0;
    // The claim's number, check state and booking go with it.
    SqliteStatement move(db, "insert into FpRevoked(claimid, data1, fptype, fpcode, fpnum, "
                             "ttamount, kpdate, chkcode, unknownchkcode, claimant, claimdate, "
                             "chker, chkdate, remark, revokedat, revokedby, revokedon, reason, "
                             "claimno, unchecked, department, category, beforetax, tax, withtax, "
                             "link) "
                             "select m.id, m.data1, m.fptype, m.fpcode, m.fpnum, m.ttamount, "
                             "m.kpdate, m.chkcode, m.unknownchkcode, m.claimant, m.claimdate, "
                             "m.chker, m.chkdate, m.remark, ?, ?, ?, ?, i.claimno, i.unchecked, "
                             "i.department, i.category, i.beforetax, i.tax, i.withtax, i.link from "
                             "FpMain m left join FpClaimInfo i on "
                             "i.fpcode = m.fpcode and i.fpnum = m.fpnum where m.fpcode=? and "
                             "m.fpnum=? order by m.id");
    const QString values[] = {stamp.at, stamp.user, stamp.computer, reason, code, number};
    for (int i = 0; i < 6; ++i)
        move.bindText(i + 1, values[i]);
    move.step();
    for (const char* statement : {"delete from FpMain where fpcode=? and fpnum=?",
                                  "delete from FpClaimInfo where fpcode=? and fpnum=?"}) {
        SqliteStatement remove(db, statement);
        remove.bindText(1, code);
        remove.bindText(2, number);
        remove.step();
    }
    insertLog(db, stamp, Ledger::kRevokeAction, code, number, Ledger::changes(fields, std::nullopt),
              reason);
    transaction.commit();
    return rows;
}

namespace {

// One claim corrected within the caller's write; the rows it changed.
// Fills the claim's unknown amounts from `c`, where it supplies any;
// known ones stay. Throws where the three known would not add up. True
// when one was filled (and logged).
bool supplyAmounts(SqliteConnection& db, const Ledger::Correction& c,
                   const Ledger::AuditStamp& stamp)
{
    if (c.beforeTax.isEmpty() && c.tax.isEmpty() && c.withTax.isEmpty())
        return false;
    SqliteStatement keep(db, "insert into FpClaimInfo(fpcode, fpnum) values(?, ?) "
                             "on conflict(fpcode, fpnum) do nothing");
    keep.bindText(1, c.code);
    keep.bindText(2, c.number);
    keep.step();
    SqliteStatement read(db, "select beforetax, tax, withtax from FpClaimInfo where fpcode=? and "
                             "fpnum=?");
    read.bindText(1, c.code);
    read.bindText(2, c.number);
    read.step();
    const QString captions[] = {QStringLiteral("不含税金额："), QStringLiteral("税额："),
                                QStringLiteral("价税合计：")};
    const QString given[] = {c.beforeTax, c.tax, c.withTax};
    QString now[3];
    QStringList supplied;
    for (int i = 0; i < 3; ++i) {
        now[i] = display::text(read.column(i), display::NullAs::Empty);
        if (now[i].isEmpty() && !given[i].isEmpty()) {
            now[i] = given[i];
            supplied << captions[i] + given[i];
        }
    }
    if (supplied.isEmpty())
        return false;
    if (Ledger::paidDisagrees(now[0], now[1], now[2]))
        throw LedgerError(
            QStringLiteral("金额、税额与价税合计不符：%1 + %2 ≠ %3").arg(now[0], now[1], now[2]));
    SqliteStatement update(db, "update FpClaimInfo set beforetax=?, tax=?, withtax=? "
                               "where fpcode=? and fpnum=?");
    for (int i = 0; i < 3; ++i)
        update.bindTextOrNull(i + 1, now[i].isEmpty() ? QString() : now[i]);
    update.bindText(4, c.code);
    update.bindText(5, c.number);
    update.step();
    insertLog(db, stamp, Ledger::kCorrectAction, c.code, c.number,
              {QString(), supplied.join(QStringLiteral("；"))}, QString());
    return true;
}

int correctOne(SqliteConnection& db, const QString& code, const QString& number,
               const Ledger::ClaimFields& fields, const Ledger::AuditStamp& stamp)
{
    const auto [rows, before] = claimFields(db, code, number);
    const auto changed = Ledger::changes(before, fields);
    const Ledger::ClaimFields cost =
        rows == 0 ? Ledger::ClaimFields() : claimCost(db, code, number);
    const auto costChanged = Ledger::costChanges(cost, fields);
    if (rows == 0 || (changed.first.isEmpty() && costChanged.first.isEmpty()))
        return 0; // nothing claimed, or nothing to change: nothing logged either
    if (!changed.first.isEmpty()) {
        SqliteStatement update(db, "update FpMain set claimant=?, chker=?, remark=? "
                                   "where fpcode=? and fpnum=?");
        const QString values[] = {fields.claimant, fields.chker, fields.remark, code, number};
        for (int i = 0; i < 5; ++i)
            update.bindText(i + 1, values[i]);
        update.step();
        insertLog(db, stamp, Ledger::kCorrectAction, code, number, changed, QString());
    }
    if (!costChanged.first.isEmpty()) {
        SqliteStatement keep(db, "insert into FpClaimInfo(fpcode, fpnum) values(?, ?) "
                                 "on conflict(fpcode, fpnum) do nothing");
        keep.bindText(1, code);
        keep.bindText(2, number);
        keep.step();
        SqliteStatement update(db, "update FpClaimInfo set department=?, category=? "
                                   "where fpcode=? and fpnum=?");
        update.bindTextOrNull(1, fields.department.isEmpty() ? QString() : fields.department);
        update.bindTextOrNull(2, fields.category.isEmpty() ? QString() : fields.category);
        update.bindText(3, code);
        update.bindText(4, number);
        update.step();
        insertLog(db, stamp, Ledger::kCorrectAction, code, number, costChanged, QString());
    }
    return rows;
}

} // namespace

int SqliteStore::correctClaims(const std::vector<Ledger::Correction>& corrections,
                               const Ledger::AuditStamp& stamp) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    db.setBusyTimeout(kClaimWaitMs);
    WriteTransaction transaction(db);
    int rows = 0;
    for (const Ledger::Correction& c : corrections) {
        const int changed = correctOne(db, c.code, c.number, c.fields, stamp);
        // Only a claim that stands is supplied its amounts.
        const bool supplied =
            claimFields(db, c.code, c.number).first != 0 && supplyAmounts(db, c, stamp);
        rows += changed != 0 ? changed : (supplied ? 1 : 0);
    }
    transaction.commit();
    return rows;
}

std::vector<Ledger::LogEntry> SqliteStore::logOf(const QString& code, const QString& number) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    std::vector<Ledger::LogEntry> entries;
    if (!hasTable(db, "FpLog"))
        return entries;
    SqliteStatement st(db, kLogOf);
    return logEntries(st, code, number);
}

QStringList SqliteStore::knownNames(int limit) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    if (!hasTable(db, "FpMain"))
        return {};
    SqliteStatement st(db, "select name from (select claimant as name from FpMain union "
                           "select chker from FpMain) where name is not null and name <> '' "
                           "order by name limit ?");
    st.bindInt64(1, limit);
    QStringList names;
    while (st.step())
        names << display::text(st.column(0), display::NullAs::Empty);
    return names;
}

std::optional<Ledger::ClaimFields> SqliteStore::lastNames(const QString& user,
                                                          const QString& computer) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    if (!hasTable(db, "FpLog"))
        return std::nullopt;
    // The log is read from its newest row: the first claim that still stands ends it.
    SqliteStatement st(db, "select m.claimant, m.chker, i.department, i.category from FpLog l "
                           "join FpMain m on m.fpcode = l.fpcode and m.fpnum = l.fpnum left join "
                           "FpClaimInfo i on i.fpcode = m.fpcode and i.fpnum = m.fpnum where "
                           "l.action = ? and l.osuser = ? and l.computer = ? order by l.id desc "
                           "limit 1");
    st.bindText(1, Ledger::kClaimAction);
    st.bindText(2, user);
    st.bindText(3, computer);
    if (!st.step())
        return std::nullopt;
    const auto text = [&st](int i) { return display::text(st.column(i), display::NullAs::Empty); };
    return Ledger::ClaimFields{text(0), text(1), QString(), text(2), text(3)};
}

std::optional<Ledger::OriginalFile> SqliteStore::findOriginal(const QString& code,
                                                              const QString& number) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    if (!hasTable(db, "FpFile"))
        return std::nullopt; // a ledger from before files were kept
    SqliteStatement st(
        db, (QByteArray("select f.filename, f.content, f.sha256 ") + kStandingFile).constData());
    st.bindText(1, code);
    st.bindText(2, number);
    if (!st.step())
        return std::nullopt;
    Ledger::OriginalFile file{st.column(0).text, st.columnBytes(1)};
    Ledger::checkDigest(file, st.column(2).text);
    return file;
}

std::unique_ptr<ArchiveReader> SqliteStore::archiveReader() const
{
    return std::make_unique<SqliteArchiveReader>(m_path);
}

void SqliteStore::archiveRows(const Ledger::SearchCriteria& c,
                              const std::function<void(const Ledger::ArchiveRow&)>& visit) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    const SearchWhere where(c, SearchWhere::Dialect::Sqlite);
    const QByteArray statement =
        QStringLiteral("select m.id, m.fptype, m.fpcode, m.fpnum, m.ttamount, m.kpdate, "
                       "m.claimant, m.chker, m.remark, m.claimdate, i.claimno, "
                       "coalesce(s.state, i.unchecked), i.beforetax, i.tax, i.withtax from "
                       "FpMain m %1 where %2 order by m.id")
            .arg(claimInfoJoin(db, false), where.clause())
            .toUtf8();
    SqliteStatement st(db, statement.constData());
    bindCriteria(st, where);
    while (st.step()) {
        const auto text = [&st](int i) {
            return display::text(st.column(i), display::NullAs::Empty);
        };
        visit({text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7), text(8),
               text(9), text(10), text(11), text(12), text(13), text(14)});
    }
}

std::vector<Ledger::RecheckTarget>
SqliteStore::recheckTargets(const Ledger::SearchCriteria& c) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    const SearchWhere where(c, SearchWhere::Dialect::Sqlite);
    const QByteArray statement =
        QStringLiteral("select m.fpcode, m.fpnum, m.ttamount, m.kpdate, m.chkcode from FpMain m "
                       "%1 where %2 order by m.id")
            .arg(SearchWhere::needsClaimInfo(c) ? claimInfoJoin(db, false) : QString(),
                 where.clause())
            .toUtf8();
    SqliteStatement st(db, statement.constData());
    bindCriteria(st, where);
    std::vector<Ledger::RecheckTarget> targets;
    while (st.step()) {
        const auto text = [&st](int i) {
            return display::text(st.column(i), display::NullAs::Empty);
        };
        targets.push_back({text(0), text(1), text(2), text(3), text(4)});
    }
    return targets;
}

namespace {

// The invoice's last known state: its last re-check's (未应答 aside), or
// as the claim was stored.
QString knownState(SqliteConnection& db, const QString& code, const QString& number)
{
    SqliteStatement last(db, "select state from FpRecheckLast where fpcode=? and fpnum=?");
    last.bindText(1, code);
    last.bindText(2, number);
    if (last.step())
        return last.column(0).text;
    SqliteStatement info(db, "select 1 from FpClaimInfo where fpcode=? and fpnum=? and "
                             "coalesce(unchecked, '') <> ''");
    info.bindText(1, code);
    info.bindText(2, number);
    return info.step() ? Ledger::kStateUnchecked : Ledger::kStateNormal;
}

} // namespace

QString SqliteStore::recordRecheck(const QString& code, const QString& number, const QString& state,
                                   const QString& message, const Ledger::AuditStamp& stamp) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    db.setBusyTimeout(kClaimWaitMs);
    WriteTransaction transaction(db);
    const QString before = knownState(db, code, number);
    SqliteStatement keep(db, "insert into FpRecheck(fpcode, fpnum, at, state, message) "
                             "values(?, ?, ?, ?, ?)");
    const QString values[] = {code, number, stamp.at, state, message};
    for (int i = 0; i < 5; ++i)
        keep.bindText(i + 1, values[i]);
    keep.step();
    const bool changed = state != Ledger::kStateNoAnswer && state != before;
    if (changed)
        insertLog(db, stamp, Ledger::kRecheckAction, code, number,
                  {Ledger::kStateCaption + before, Ledger::kStateCaption + state}, message);
    transaction.commit();
    return changed ? before : QString();
}

std::vector<Ledger::ListFlag> SqliteStore::importList(const Ledger::ListImport& import,
                                                      const std::vector<ListedInvoice>& invoices,
                                                      const Ledger::AuditStamp& stamp) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    db.setBusyTimeout(kClaimWaitMs);
    // A year's list touches its index's pages all over: held in memory
    // until the commit, not spilled to the journal on the way.
    db.exec("pragma cache_size = -65536");
    WriteTransaction transaction(db);
    SqliteStatement keep(
        db, "insert into FpListed(fpcode, fpnum, kpdate, sellertaxnum, sellername, buyertaxnum, "
            "amount, tax, withtax, status, risk, booking, importedat) "
            "values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) on conflict(fpcode, fpnum) do update "
            "set kpdate = excluded.kpdate, sellertaxnum = excluded.sellertaxnum, "
            "sellername = excluded.sellername, buyertaxnum = excluded.buyertaxnum, "
            "amount = excluded.amount, tax = excluded.tax, withtax = excluded.withtax, "
            "status = excluded.status, risk = excluded.risk, booking = excluded.booking, "
            "importedat = excluded.importedat");
    SqliteStatement claimed(db, "select 1 from FpMain where fpcode = ? and fpnum = ?");
    std::vector<const ListedInvoice*> doubtful;
    for (const ListedInvoice& i : invoices) {
        keep.reset();
        const QString values[] = {
            i.code, i.number, i.issueDate, i.sellerTaxnum, i.sellerName, i.buyerTaxnum, i.amount,
            i.tax,  i.total,  i.status,    i.risk,         i.booking,    stamp.at};
        for (int n = 0; n < 13; ++n) {
            // Fields the list left empty are NULL, the key's empty code aside.
            if (n >= 2 && values[n].isEmpty())
                keep.bindTextOrNull(n + 1, QString());
            else
                keep.bindText(n + 1, values[n]);
        }
        keep.step();
        if (i.claimState().isEmpty())
            continue;
        claimed.reset();
        claimed.bindText(1, i.code);
        claimed.bindText(2, i.number);
        if (claimed.step())
            doubtful.push_back(&i);
    }
    SqliteStatement counted(db, "insert into FpListImport(filename, sha256, at, rows) "
                                "values(?, ?, ?, ?)");
    counted.bindText(1, import.fileName);
    counted.bindText(2, import.sha256);
    counted.bindText(3, import.at);
    counted.bindInt64(4, import.rows);
    counted.step();
    std::vector<Ledger::ListFlag> flags;
    SqliteStatement recheck(db, "insert into FpRecheck(fpcode, fpnum, at, state, message) "
                                "values(?, ?, ?, ?, ?)");
    for (const ListedInvoice* i : doubtful) {
        const QString state = i->claimState();
        const QString before = knownState(db, i->code, i->number);
        if (before == state)
            continue;
        const QString message = Ledger::kListSource + QStringLiteral("：") + i->status;
        recheck.reset();
        const QString values[] = {i->code, i->number, stamp.at, state, message};
        for (int n = 0; n < 5; ++n)
            recheck.bindText(n + 1, values[n]);
        recheck.step();
        insertLog(db, stamp, Ledger::kRecheckAction, i->code, i->number,
                  {Ledger::kStateCaption + before, Ledger::kStateCaption + state}, message);
        flags.push_back({i->code, i->number, before, state});
    }
    transaction.commit();
    return flags;
}

namespace {

ListedInvoice listedOf(const SqliteStatement& st)
{
    const auto text = [&st](int i) { return display::text(st.column(i), display::NullAs::Empty); };
    return {text(0), text(1), text(2), text(3),  text(4),  text(5), text(6),
            text(7), text(8), text(9), text(10), text(11), text(12)};
}

} // namespace

void SqliteStore::listed(const QString& from, const QString& to,
                         const std::function<void(const ListedInvoice&)>& visit) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    if (!hasTable(db, "FpListed"))
        return;
    SqliteStatement st(db, "select fpcode, fpnum, kpdate, sellertaxnum, sellername, "
                           "buyertaxnum, amount, tax, withtax, status, risk, booking, importedat "
                           "from FpListed where (?1 = '' or kpdate >= ?1) and "
                           "(?2 = '' or kpdate <= ?2) order by kpdate, id");
    st.bindText(1, from.isNull() ? QString::fromLatin1("") : from);
    st.bindText(2, to.isNull() ? QString::fromLatin1("") : to);
    while (st.step())
        visit(listedOf(st));
}

std::vector<Ledger::ListImport> SqliteStore::listImports(int limit) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    std::vector<Ledger::ListImport> imports;
    if (!hasTable(db, "FpListImport"))
        return imports;
    SqliteStatement st(db, "select filename, sha256, at, rows from FpListImport "
                           "order by id desc limit ?");
    st.bindInt64(1, limit);
    while (st.step())
        imports.push_back(
            {st.column(0).text, st.column(1).text, st.column(2).text, st.column(3).integer});
    return imports;
}

void SqliteStore::markMailsTaken(const std::vector<Ledger::MailTaken>& mails,
                                 const Ledger::AuditStamp& stamp) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    db.setBusyTimeout(kClaimWaitMs);
    WriteTransaction transaction(db);
    keepMailsTaken(db, mails, stamp);
    transaction.commit();
}

std::vector<quint32> SqliteStore::mailsTaken(const QString& mailbox, quint32 uidValidity) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    std::vector<quint32> uids;
    if (!hasTable(db, "FpMailTaken"))
        return uids;
    SqliteStatement st(db, "select uid from FpMailTaken where mailbox = ? and uidvalidity = ? "
                           "order by uid");
    st.bindText(1, mailbox);
    st.bindInt64(2, uidValidity);
    while (st.step())
        uids.push_back(quint32(st.column(0).integer));
    return uids;
}

void SqliteStore::search(const Ledger::SearchCriteria& c,
                         const std::function<void(const Ledger::SearchRow&)>& visit) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    searchTable(db, "FpMain", c, visit);
}

void SqliteStore::searchRevoked(const Ledger::SearchCriteria& c,
                                const std::function<void(const Ledger::SearchRow&)>& visit) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    if (hasTable(db, "FpRevoked"))
        searchTable(db, "FpRevoked", c, visit);
}

std::vector<Ledger::SummaryRow> SqliteStore::summarize(const Ledger::SearchCriteria& c,
                                                       Ledger::Grouping grouping) const
{
    // One scan adds the groups up here: SQLite's GROUP BY would sort every
    // row first, which at a million claims takes longer than the scan. The
    // groups are those of the server's GROUP BY, key for key.
    const char* columns = "m.fptype, m.fpcode";
    switch (grouping) {
    case Ledger::Grouping::Claimant:
        columns = "m.claimant, null";
        break;
    case Ledger::Grouping::Month:
        columns = "m.claimdate, null";
        break;
    case Ledger::Grouping::Department:
        columns = "i.department, null";
        break;
    case Ledger::Grouping::Category:
        columns = "i.category, null";
        break;
    case Ledger::Grouping::DepartmentCategory:
        columns = "i.department, i.category";
        break;
    case Ledger::Grouping::Type:
        break;
    }
    const bool byCost = grouping == Ledger::Grouping::Department ||
                        grouping == Ledger::Grouping::Category ||
                        grouping == Ledger::Grouping::DepartmentCategory;
    const SearchWhere where(c, SearchWhere::Dialect::Sqlite);
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    // The side table is joined only where it is asked for or holds a total:
    // a register whose claims keep none adds up without the join's look-ups.
    bool totalsKept = false;
    if (hasTable(db, "FpClaimInfo")) {
        SqliteStatement any(db, "select 1 from FpClaimInfo where withtax is not null limit 1");
        totalsKept = any.step();
    }
    const bool joined = SearchWhere::needsClaimInfo(c) || byCost || totalsKept;
    const QByteArray statement =
        QStringLiteral("select %1, m.ttamount, m.fpcode, m.fpnum, %2 from FpMain m %3 where %4")
            .arg(QLatin1String(columns),
                 joined ? QStringLiteral("i.withtax") : QStringLiteral("null"),
                 joined ? claimInfoJoin(db, false) : QString(), where.clause())
            .toUtf8();
    SqliteStatement st(db, statement.constData());
    bindCriteria(st, where);
    // The claims whose last re-check found them not 正常, by invoice.
    std::unordered_set<std::string> flagged;
    if (hasTable(db, "FpRecheck")) {
        SqliteStatement last(db, "select fpcode, fpnum from FpRecheckLast where state <> ?");
        last.bindText(1, Ledger::kStateNormal);
        while (last.step())
            flagged.insert(infoKey(last.columnView(0), last.columnView(1)));
    }

    // The group of each stored value, found once per distinct value.
    std::unordered_map<std::string, size_t> groupOf;
    std::vector<Ledger::SummaryRow> groups;
    QHash<QString, size_t> byName;
    std::string raw;
    while (st.step()) {
        raw.assign(st.columnView(0));
        if (grouping == Ledger::Grouping::Type && raw.empty())
            raw = st.columnView(1).empty() ? "\x01d" : "\x01o"; // no type name stored
        else if (grouping == Ledger::Grouping::DepartmentCategory)
            raw.append(1, '\x1f').append(st.columnView(1));
        else if (st.columnIsNull(0))
            raw = "\x02"; // NULL: apart from an empty text, which it groups with
        auto found = groupOf.find(raw);
        if (found == groupOf.end()) {
            const QString name = groupName(grouping, st);
            auto named = byName.find(name);
            if (named == byName.end())
                named = byName.insert(name, groups.size()), groups.push_back({name, 0, 0, 0, 0});
            found = groupOf.emplace(raw, named.value()).first;
        }
        Ledger::SummaryRow& g = groups[found->second];
        ++g.count;
        if (!flagged.empty() && !st.columnIsNull(3) && !st.columnIsNull(4) &&
            flagged.count(infoKey(st.columnView(3), st.columnView(4))))
            ++g.flagged;
        if (st.columnIsNumber(2))
            g.amount += st.columnDouble(2);
        else
            ++g.unreadable;
        // The total with tax the claim keeps (as text), else a fully
        // digital invoice's QR amount.
        if (const auto kept = storedAmount(st.columnView(5)))
            g.withTax += *kept;
        else if (st.columnView(3).empty() && st.columnIsNumber(2))
            g.withTax += st.columnDouble(2);
        else
            ++g.withTaxUnknown;
    }
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.amount != b.amount ? a.amount > b.amount : a.group.toUtf8() < b.group.toUtf8();
    });
    return groups;
}

namespace {

// Pages copied per step of a backup: 16 MiB of 4 KiB pages between looks at
// the stop flag and the progress.
constexpr int kBackupStepPages = 4096;

qint64 claimCount(SqliteConnection& db)
{
    SqliteStatement st(db, "select count(*) from FpMain");
    st.step();
    return st.column(0).integer;
}

// A copy holds as many claims as the register it was made of.
void checkClaims(SqliteConnection& copy, qint64 claims)
{
    if (const qint64 copied = claimCount(copy); copied != claims)
        throw LedgerError(
            QStringLiteral("备份中有 %1 条报销记录，登记库中有 %2 条").arg(copied).arg(claims));
}

// Starts writing the copy's bytes to the disk while later ones are still
// being copied, and lets no more than 64 MB wait for the disk: the final
// sync then has little left to do, and the system never stalls the copy to
// catch up with gigabytes at once.
class Writeback
{
public:
    explicit Writeback(const QFile& file) : m_fd(file.handle()) {}

    void written(qint64 at, qint64 size)
    {
#ifdef Q_OS_LINUX
        ::sync_file_range(m_fd, at, size, SYNC_FILE_RANGE_WRITE);
        if (at >= kBehind)
            ::sync_file_range(m_fd, at - kBehind, size,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER);
#else
        Q_UNUSED(at);
        Q_UNUSED(size);
#endif
    }

private:
    static constexpr qint64 kBehind = 64 * 1024 * 1024;
    int m_fd;
};

// SQLite's integrity check of the register the open read transaction holds,
// on a connection of its own and a thread of its own, so that it runs while
// the bytes are copied. The read lock keeps every writer out meanwhile, so
// it checks the very bytes being copied.
class SnapshotCheck
{
public:
    explicit SnapshotCheck(const QString& path)
        : m_db(path, SqliteConnection::Mode::ReadOnly), m_thread([this] { run(); })
    {
    }
    ~SnapshotCheck()
    {
        if (m_thread.joinable()) {
            sqlite3_interrupt(m_db.handle());
            m_thread.join();
        }
    }
    SnapshotCheck(const SnapshotCheck&) = delete;
    SnapshotCheck& operator=(const SnapshotCheck&) = delete;

    // Waits for the check; throws LedgerError naming what it found.
    void result()
    {
        m_thread.join();
        if (!m_problem.isEmpty())
            throw LedgerError(m_problem);
    }

private:
    void run()
    {
        try {
            checkSound(m_db, "pragma integrity_check");
        } catch (const LedgerError& e) {
            m_problem = e.message();
        }
    }

    SqliteConnection m_db;
    QString m_problem;
    std::thread m_thread;
};

// In a register with a rollback journal, the open read transaction's lock
// keeps every writer out of the file, so its bytes are the snapshot: they
// are read through SQLite's own handle of it (on POSIX, closing another
// handle of the file would drop every lock SQLite holds on it) and written
// out as they are, while the snapshot's integrity is checked beside the
// copy. Returns the pages copied; 0 where SQLite gives no handle, and then
// nothing is written.
qint64 copyBytes(SqliteConnection& source, const QString& sourcePath, const QString& target,
                 const Ledger::CopyControl& control)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(source.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) !=
            SQLITE_OK ||
        !file || !file->pMethods)
        return 0;
    SqliteStatement pages(source, "pragma page_count");
    pages.step();
    SqliteStatement pageSize(source, "pragma page_size");
    pageSize.step();
    const qint64 size = pages.column(0).integer * pageSize.column(0).integer;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw LedgerError(target + QStringLiteral(": ") + out.errorString());
    SnapshotCheck check(sourcePath);
    Writeback writeback(out);
    QByteArray chunk(4 * 1024 * 1024, Qt::Uninitialized);
    for (qint64 at = 0; at < size;) {
        if (control.stopped())
            throw LedgerError(Ledger::kCopyCancelled);
        const int n = static_cast<int>(std::min<qint64>(chunk.size(), size - at));
        const int rc = file->pMethods->xRead(file, chunk.data(), n, at);
        if (rc != SQLITE_OK)
            throw LedgerError(QString::fromUtf8(sqlite3_errstr(rc)));
        if (out.write(chunk.constData(), n) != n || !out.flush())
            throw LedgerError(target + QStringLiteral(": ") + out.errorString() +
                              QStringLiteral(" (the disk is full or cannot be written)"));
        writeback.written(at, n);
        at += n;
        if (control.progress)
            control.progress(static_cast<int>(1000 * at / size));
    }
    check.result();
    return pages.column(0).integer;
}

// The checks of a byte copy of a register whose integrity was checked as it
// was copied: as many pages and claims as the register held.
void checkBytesCopy(const QString& path, qint64 claims, qint64 pages)
{
    SqliteConnection copy(path, SqliteConnection::Mode::ReadOnly);
    SqliteStatement count(copy, "pragma page_count");
    count.step();
    if (const qint64 copied = count.column(0).integer; copied != pages)
        throw LedgerError(
            QStringLiteral("备份中有 %1 页，登记库中有 %2 页").arg(copied).arg(pages));
    checkClaims(copy, claims);
}

// Copies the open source's main database into `target`, page by page.
void copyPages(SqliteConnection& source, const QString& target, const Ledger::CopyControl& control)
{
    SqliteConnection copy(target, SqliteConnection::Mode::CreateIfMissing);
    // A copy that fails is thrown away whole: it needs no journal and no
    // sync on each step; it is synced once, when it is complete.
    copy.exec("pragma journal_mode = off");
    copy.exec("pragma synchronous = off");
    sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
    if (!backup)
        copy.fail();
    int rc = SQLITE_OK;
    while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (control.stopped()) {
            sqlite3_backup_finish(backup);
            throw LedgerError(Ledger::kCopyCancelled);
        }
        rc = sqlite3_backup_step(backup, kBackupStepPages);
        const int total = sqlite3_backup_pagecount(backup);
        if (control.progress && total > 0)
            control.progress(int(1000 * qint64(total - sqlite3_backup_remaining(backup)) / total));
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw LedgerError(QString::fromUtf8(sqlite3_errstr(rc)));
    // A backup is a plain file, whatever journal mode the register uses.
    copy.exec("pragma journal_mode = delete");
}

// Waits until the file's bytes are on the disk.
void syncFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw LedgerError(path + QStringLiteral(": ") + file.errorString());
#ifdef Q_OS_WIN
    const bool synced = _commit(file.handle()) == 0;
#else
    const bool synced = ::fsync(file.handle()) == 0;
#endif
    if (!synced)
        throw LedgerError(path + QStringLiteral("：无法写入磁盘"));
}

} // namespace

void SqliteStore::checkCopy(const QString& path, qint64 claims)
{
    SqliteConnection copy(path, SqliteConnection::Mode::ReadOnly);
    checkSound(copy, "pragma integrity_check");
    checkClaims(copy, claims);
}

Ledger::Figures SqliteStore::figuresOf(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw LedgerError(QStringLiteral("文件不存在"));
    SqliteConnection db(path, SqliteConnection::Mode::ReadOnly);
    checkSound(db, "pragma quick_check");
    // A register of this program: FpMain with the columns every copy reads.
    if (!hasTable(db, "FpMain"))
        throw LedgerError(QStringLiteral("不是本程序的发票登记库（没有 FpMain 表）"));
    try {
        SqliteStatement columns(db, "select fpcode, fpnum, ttamount, kpdate, chkcode, claimant, "
                                    "claimdate, chker, remark from FpMain limit 0");
        columns.step();
    } catch (const LedgerError& e) {
        throw LedgerError(QStringLiteral("不是本程序的发票登记库（") + e.message() +
                          QStringLiteral("）"));
    }
    Ledger::Figures f;
    SqliteStatement main(db, "select count(*), max(claimdate) from FpMain");
    main.step();
    f.claims = main.column(0).integer;
    f.newestClaim = display::text(main.column(1), display::NullAs::Empty);
    if (hasTable(db, "FpFile")) {
        SqliteStatement files(db, "select count(*) from FpFile");
        files.step();
        f.originals = files.column(0).integer;
    }
    return f;
}

void SqliteStore::restoreInto(const QString& path, const QString& backup)
{
    SqliteConnection source(backup, SqliteConnection::Mode::ReadOnly);
    SqliteConnection target(path, SqliteConnection::Mode::OpenExisting);
    target.setBusyTimeout(kClaimWaitMs);
    sqlite3_backup* copy = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!copy)
        target.fail();
    // Other programs' reads and writes wait while it runs (their busy limit);
    // one that holds the file longer than ours, three times over, stops it.
    int rc = SQLITE_OK;
    for (int tries = 0; tries < 3 && rc != SQLITE_DONE; ++tries) {
        rc = sqlite3_backup_step(copy, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
    }
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE)
        throw LedgerError(QString::fromUtf8(sqlite3_errstr(rc)));
}

Result<void> SqliteStore::backup(const QString& target, const Ledger::CopyControl& control) const
{
    if (occupies(target))
        return Result<void>::failure(Ledger::overwriteRefusal(target));
    const QFileInfo info(target);
    if (!info.absoluteDir().exists())
        return Result<void>::failure(target + QStringLiteral(": the folder does not exist"));
    // Written beside the target, so that putting it in place is a rename.
    QTemporaryFile part(info.absoluteFilePath() + QStringLiteral(".partXXXXXX"));
    if (!part.open())
        return Result<void>::failure(target + QStringLiteral(": ") + part.errorString());
    part.close();
    const QString partPath = part.fileName();
    try {
        qint64 claims = 0;
        {
            // Opened for writing, so that an interrupted write (a hot
            // journal) is rolled back first; only read.
            SqliteConnection source(m_path, SqliteConnection::Mode::OpenExisting);
            source.setBusyTimeout(kClaimWaitMs);
            // One read transaction: the count and every page are one snapshot.
            source.exec("begin");
            claims = claimCount(source); // takes the read lock
            const bool wal = [&source] {
                SqliteStatement mode(source, "pragma journal_mode");
                mode.step();
                return mode.column(0).text.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
            }();
            // A WAL register's snapshot is partly in its WAL: page by page,
            // then the copy checked whole.
            const qint64 pages = wal ? 0 : copyBytes(source, m_path, partPath, control);
            if (pages == 0)
                copyPages(source, partPath, control);
            source.exec("commit");
            if (pages > 0)
                checkBytesCopy(partPath, claims, pages);
            else
                checkCopy(partPath, claims);
        }
        syncFile(partPath);
    } catch (const LedgerError& e) {
        if (e.message() == Ledger::kCopyCancelled)
            return Result<void>::failure(Ledger::kCopyCancelled);
        return Result<void>::failure(m_path + QStringLiteral(": ") + e.message());
    }
    QFile::setPermissions(partPath, QFile::permissions(m_path));
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(partPath.toStdU16String()),
                            std::filesystem::path(target.toStdU16String()), error);
    if (error)
        return Result<void>::failure(target + QStringLiteral(": ") +
                                     QString::fromLocal8Bit(error.message().c_str()));
    return Result<void>::success();
}
