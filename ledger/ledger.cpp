#include "ledger/ledger.h"

#include "ledger/ledger_error.h"
#include "ledger/server_ledger.h"
#include "ledger/sqlite_connection.h"
#include "ledger/sqlite_statement.h"
#include "platform/console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const char* const Ledger::kCreateStatement =
    "create table FpMain(id integer PRIMARY KEY AUTOINCREMENT,data1 varchar,fptype "
    "varchar,fpcode varchar,fpnum varchar,ttamount float ,kpdate varchar ,chkcode varchar "
    ",unknownchkcode varchar,claimant varchar,claimdate varchar ,chker varchar ,chkdate "
    "date ,remark varchar )";

const char* const Ledger::kIndexStatement = "create index FpMain_invoice on FpMain(fpcode,fpnum)";

Ledger::Ledger(QString path) : m_path(std::move(path)) {}

Ledger Ledger::onServer(const QString& url, int connectTimeoutSeconds)
{
    Ledger ledger{QString()};
    ledger.m_server = std::make_shared<const ServerLedger>(url, connectTimeoutSeconds);
    return ledger;
}

namespace {

// What SQLite writes beside the ledger file.
const char* const kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

} // namespace

void Ledger::create() const
{
    if (m_server) {
        m_server->create();
        return;
    }
    const QString folder = QFileInfo(m_path).path();
    const bool madeFolder = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        throw LedgerError(QStringLiteral("cannot create folder %1").arg(folder));
    try {
        SqliteConnection db(m_path, SqliteConnection::Mode::CreateIfMissing);
        console::line(QStringLiteral("Opened database successfully"));
        db.exec(kCreateStatement);
        db.exec(kIndexStatement);
    } catch (const LedgerError&) {
        QFile::remove(m_path);
        if (madeFolder)
            QDir().rmdir(folder);
        throw;
    }
    console::line(QStringLiteral("Table created successfully"));
}

bool Ledger::needsCreating() const
{
    if (m_server)
        return true; // creating there only adds what is missing
    const QFileInfo file(m_path);
    return !file.exists() || (file.isFile() && file.size() == 0);
}

void Ledger::verify() const
{
    if (m_server) {
        m_server->verify();
        return;
    }
    SqliteConnection db(m_path, SqliteConnection::Mode::ReadOnly);
    SqliteStatement check(db, "pragma quick_check");
    while (check.step()) {
        const QString verdict = check.column(0).text;
        if (verdict != QLatin1String("ok"))
            throw LedgerError(verdict);
    }
    // A database without the table (an empty file is one) is no ledger.
    SqliteStatement table(db, "select 1 from FpMain limit 0");
    table.step();
}

QString Ledger::overwriteRefusal(const QString& path)
{
    return QStringLiteral("不能覆盖发票登记库文件：") + path;
}

bool Ledger::occupies(const QString& path) const
{
    if (m_server)
        return false;
    // Canonical paths resolve links; a target that does not exist yet is
    // its folder's canonical path and its name.
    const auto canonical = [](const QString& p) {
        const QFileInfo info(p);
        if (info.exists())
            return info.canonicalFilePath();
        const QString folder = info.absoluteDir().canonicalPath();
        return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + info.fileName();
    };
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

std::vector<Ledger::ClaimRecord> Ledger::findClaimByInvoice(const QString& code,
                                                            const QString& number) const
{
    if (m_server)
        return m_server->findClaimByInvoice(code, number);
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    SqliteStatement st(db, "select fpcode,fpnum,claimant,claimdate,chker,remark from FpMain "
                           "where fpcode=? and fpnum=?");
    st.bindText(1, code);
    st.bindText(2, number);
    std::vector<ClaimRecord> rows;
    while (st.step())
        rows.push_back(
            {st.column(0), st.column(1), st.column(2), st.column(3), st.column(4), st.column(5)});
    return rows;
}

std::vector<StoredValue> Ledger::findClaimDate(const QString& code, const QString& number) const
{
    if (m_server)
        return m_server->findClaimDate(code, number);
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    SqliteStatement st(db, "select fpcode,fpnum,claimdate from FpMain where fpcode=? and fpnum=?");
    st.bindText(1, code);
    st.bindText(2, number);
    std::vector<StoredValue> dates;
    while (st.step())
        dates.push_back(st.column(2));
    return dates;
}

void Ledger::insertClaim(const Claim& c) const
{
    if (m_server) {
        m_server->insertClaim(c);
        return;
    }
    SqliteConnection db(m_path, SqliteConnection::Mode::OpenExisting);
    SqliteStatement st(db, "insert into FpMain(fpcode,fpnum,ttamount,kpdate,chkcode,claimant,"
                           "claimdate,chker,remark) values(?,?,?,?,?,?,?,?,?)");
    const QString* values[] = {&c.fpcode,   &c.fpnum,     &c.ttamount, &c.kpdate, &c.chkcode,
                               &c.claimant, &c.claimdate, &c.chker,    &c.remark};
    int index = 1;
    for (const QString* v : values)
        st.bindText(index++, *v);
    st.step();
}

std::vector<Ledger::SearchRow> Ledger::search(const SearchCriteria& criteria) const
{
    std::vector<SearchRow> rows;
    search(criteria, [&rows](const SearchRow& row) { rows.push_back(row); });
    return rows;
}

void Ledger::search(const SearchCriteria& c,
                    const std::function<void(const SearchRow&)>& visit) const
{
    if (m_server) {
        m_server->search(c, visit);
        return;
    }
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
    SearchRow row;
    while (st.step()) {
        for (int i = 0; i < kSearchColumns; ++i)
            row[static_cast<size_t>(i)] = st.column(i);
        visit(row);
    }
}
