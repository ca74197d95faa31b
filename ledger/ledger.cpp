#include "ledger/ledger.h"

#include "ledger/ledger_error.h"
#include "ledger/postgres_store.h"
#include "ledger/sqlite_store.h"

#include <QCryptographicHash>
#include <QDateTime>

const char* const Ledger::kCreateStatement =
    "create table FpMain(id integer PRIMARY KEY AUTOINCREMENT,data1 varchar,fptype "
    "varchar,fpcode varchar,fpnum varchar,ttamount float ,kpdate varchar ,chkcode varchar "
    ",unknownchkcode varchar,claimant varchar,claimdate varchar ,chker varchar ,chkdate "
    "date ,remark varchar )";

const char* const Ledger::kIndexStatement = "create index FpMain_invoice on FpMain(fpcode,fpnum)";

const char* const Ledger::kFileTableStatement =
    "create table if not exists FpFile(id integer primary key autoincrement, fpcode varchar, "
    "fpnum varchar, filename varchar, size integer, sha256 varchar, content blob, added varchar)";

const char* const Ledger::kFileIndexStatement =
    "create index if not exists FpFile_invoice on FpFile(fpcode, fpnum)";

Ledger::Ledger(QString path, std::shared_ptr<const LedgerStore> store)
    : m_path(std::move(path)), m_store(std::move(store))
{
}

Ledger::Ledger(const QString& path) : Ledger(path, std::make_shared<const SqliteStore>(path)) {}

Ledger Ledger::onServer(const QString& url, int connectTimeoutSeconds, int statementTimeoutSeconds)
{
    return Ledger(QString(), std::make_shared<const PostgresStore>(url, connectTimeoutSeconds,
                                                                   statementTimeoutSeconds));
}

void Ledger::create() const
{
    m_store->create();
}

bool Ledger::needsCreating() const
{
    return m_store->needsCreating();
}

void Ledger::verify() const
{
    m_store->verify();
}

bool Ledger::occupies(const QString& path) const
{
    return m_store->occupies(path);
}

Result<void> Ledger::backup(const QString& target) const
{
    return m_store->backup(target);
}

QString Ledger::OriginalFile::sha256() const
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString Ledger::OriginalFile::stampNow()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Ledger::overwriteRefusal(const QString& path)
{
    return QStringLiteral("不能覆盖发票登记库文件：") + path;
}

std::vector<Ledger::ClaimRecord> Ledger::findClaimByInvoice(const QString& code,
                                                            const QString& number) const
{
    return m_store->findClaimByInvoice(code, number);
}

std::vector<StoredValue> Ledger::findClaimDate(const QString& code, const QString& number) const
{
    return m_store->findClaimDate(code, number);
}

void Ledger::insertClaim(const Claim& claim) const
{
    m_store->insertClaim(claim);
}

std::vector<StoredValue> Ledger::insertClaimOnce(const Claim& claim,
                                                 const OriginalFile* original) const
{
    if (original && original->bytes.size() > kMaxOriginalBytes)
        throw LedgerError(QStringLiteral("原件超过 20 MB，未登记：") + original->name);
    return m_store->insertClaimOnce(claim, original);
}

std::optional<Ledger::OriginalFile> Ledger::findOriginal(const QString& code,
                                                         const QString& number) const
{
    return m_store->findOriginal(code, number);
}

std::vector<Ledger::SearchRow> Ledger::search(const SearchCriteria& criteria) const
{
    std::vector<SearchRow> rows;
    search(criteria, [&rows](const SearchRow& row) { rows.push_back(row); });
    return rows;
}

void Ledger::search(const SearchCriteria& criteria,
                    const std::function<void(const SearchRow&)>& visit) const
{
    m_store->search(criteria, visit);
}
