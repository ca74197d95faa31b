#include "ledger/sqlite_store.h"

#include "ledger/ledger_error.h"
#include "ledger/sqlite_connection.h"
#include "ledger/sqlite_statement.h"
#include "platform/console.h"
#include "platform/file_write.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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
                           "claimdate,chker,remark) values(?,?,?,?,?,?,?,?,?)");
    const QString* values[] = {&c.fpcode,   &c.fpnum,     &c.ttamount, &c.kpdate, &c.chkcode,
                               &c.claimant, &c.claimdate, &c.chker,    &c.remark};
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

// Older ledgers gain the table of kept files when the first one is stored.
void insertOriginal(SqliteConnection& db, const Ledger::Claim& c, const Ledger::OriginalFile& file)
{
    db.exec(Ledger::kFileTableStatement);
    db.exec(Ledger::kFileIndexStatement);
    SqliteStatement st(db, "insert into FpFile(fpcode, fpnum, filename, size, sha256, content, "
                           "added) values(?, ?, ?, ?, ?, ?, ?)");
    st.bindText(1, c.fpcode);
    st.bindText(2, c.fpnum);
    st.bindText(3, file.name);
    st.bindInt64(4, file.bytes.size());
    st.bindText(5, file.sha256());
    st.bindBlob(6, file.bytes);
    st.bindText(7, Ledger::OriginalFile::stampNow());
    st.step();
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

} // namespace

SqliteStore::SqliteStore(QString path) : m_path(std::move(path)) {}

void SqliteStore::create() const
{
    const QString folder = QFileInfo(m_path).path();
    const bool madeFolder = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        throw LedgerError(QStringLiteral("cannot create folder %1").arg(folder));
    try {
        SqliteConnection db(m_path, SqliteConnection::Mode::CreateIfMissing);
        console::line(QStringLiteral("Opened database successfully"));
        db.exec(Ledger::kCreateStatement);
        db.exec(Ledger::kIndexStatement);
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
    // "ok", or the problems found, the first a heading such as
    // "*** in database main ***": the notice names them all.
    SqliteStatement check(db, "pragma quick_check");
    QStringList problems;
    while (check.step()) {
        const QString verdict = check.column(0).text;
        if (verdict != QLatin1String("ok"))
            problems << verdict.simplified();
    }
    if (!problems.isEmpty())
        throw LedgerError(problems.join(QStringLiteral("; ")));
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

std::vector<StoredValue> SqliteStore::insertClaimOnce(const Ledger::Claim& c,
                                                      const Ledger::OriginalFile* original) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    // Clerks sharing the file take turns for the write; a turn is short, but
    // several saving at once may wait a while, as a server's statement may.
    db.setBusyTimeout(kClaimWaitMs);
    WriteTransaction transaction(db);
    std::vector<StoredValue> dates = claimDates(db, c.fpcode, c.fpnum);
    if (dates.empty()) {
        insert(db, c);
        if (original)
            insertOriginal(db, c, *original);
    }
    transaction.commit();
    return dates;
}

std::optional<Ledger::OriginalFile> SqliteStore::findOriginal(const QString& code,
                                                              const QString& number) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    SqliteStatement table(db, "select 1 from sqlite_master where type='table' and name='FpFile'");
    if (!table.step())
        return std::nullopt; // a ledger from before files were kept
    SqliteStatement st(db, "select filename, content from FpFile where fpcode=? and fpnum=? "
                           "order by id desc limit 1");
    st.bindText(1, code);
    st.bindText(2, number);
    if (!st.step())
        return std::nullopt;
    return Ledger::OriginalFile{st.column(0).text, st.columnBytes(1)};
}

void SqliteStore::search(const Ledger::SearchCriteria& c,
                         const std::function<void(const Ledger::SearchRow&)>& visit) const
{
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    SqliteStatement st(db, "select fpcode,fpnum,ttamount,kpdate,claimant,claimdate,chker,remark "
                           "from FpMain where fpcode like ? and fpnum like ? and claimant like ? "
                           "and chker like ? and kpdate>=? and kpdate<=? and claimdate>=? and "
                           "claimdate<=?");
    const auto pattern = [](const QString& text) {
        return QLatin1Char('%') + text + QLatin1Char('%');
    };
    st.bindText(1, pattern(c.code));
    st.bindText(2, pattern(c.number));
    st.bindText(3, pattern(c.claimant));
    st.bindText(4, pattern(c.checker));
    st.bindText(5, c.issueFrom);
    st.bindText(6, c.issueTo);
    st.bindText(7, c.claimFrom);
    st.bindText(8, c.claimTo);
    Ledger::SearchRow row;
    while (st.step()) {
        for (int i = 0; i < Ledger::kSearchColumns; ++i)
            row[static_cast<size_t>(i)] = st.column(i);
        visit(row);
    }
}

Result<void> SqliteStore::backup(const QString& target) const
{
    if (occupies(target))
        return Result<void>::failure(Ledger::overwriteRefusal(target));
    try {
        verify();
    } catch (const LedgerError& e) {
        return Result<void>::failure(m_path + QStringLiteral(": ") + e.message());
    }
    return file_write::copy(m_path, target);
}
