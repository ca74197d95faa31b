#include "ledger/ledger.h"

#include "ledger/archive_reader.h"
#include "ledger/display_rule.h"
#include "ledger/ledger_error.h"
#include "ledger/postgres_store.h"
#include "ledger/register_restore.h"
#include "ledger/sha256.h"
#include "ledger/sqlite_store.h"

#include "platform/operator_identity.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <QTemporaryFile>

#include <cmath>

const char* const Ledger::kUniqueIndexStatement =
    "create unique index if not exists FpMain_invoice_once on FpMain(fpcode, fpnum)";

const QString Ledger::kStoredTwiceAdvice = QStringLiteral(
    "发票登记库中以下发票登记了不止一次，登记库暂不能由索引阻止重复登记（程序仍以写入事务防止重复）"
    "：\n%1\n"
    "请在发票查询中核对这些发票，由主管以“撤销报销”撤销多余的记录（撤销会移走该发票的全部行，"
    "再重新报销一次）；之后再次启动程序即会建立唯一索引。");

const QString Ledger::kUncheckedPrefix = QStringLiteral("未核验：");
const QString Ledger::kStateNormal = QStringLiteral("正常");
const QString Ledger::kStateReversed = QStringLiteral("红冲");
const QString Ledger::kStateVoided = QStringLiteral("作废");
const QString Ledger::kListSource = QStringLiteral("发票清单");
const QString Ledger::kMailClaimed = QStringLiteral("报销");
const QString Ledger::kMailSetAside = QStringLiteral("不报销");
const QString Ledger::kStateOutOfControl = QStringLiteral("失控");
const QString Ledger::kStateAbnormal = QStringLiteral("异常");
const QString Ledger::kStateOtherBuyer = QStringLiteral("非本单位");
const QString Ledger::kStateNotFound = QStringLiteral("查无此票");
const QString Ledger::kStateNoAnswer = QStringLiteral("未应答");
const QString Ledger::kStateUnchecked = QStringLiteral("未核验");
const QString Ledger::kRecheckAction = QStringLiteral("重新核验");
const QString Ledger::kStateCaption = QStringLiteral("核验状态：");

QString Ledger::claimNumber(const QString& day, qint64 count)
{
    return QStringLiteral("%1-%2").arg(day).arg(count, 3, 10, QLatin1Char('0'));
}

const QString Ledger::kDigitalTypeGroup = QStringLiteral("电子发票（未记录类型）");
const QString Ledger::kOtherTypeGroup = QStringLiteral("其他发票（未记录类型）");

const QString Ledger::kAmountTotal = QStringLiteral("二维码金额合计");
const QString Ledger::kAmountMeaning =
    QStringLiteral("二维码金额：有发票代码的发票为不含税金额，数电发票为价税合计");
const QString Ledger::kClaimAction = QStringLiteral("报销");
const QString Ledger::kRevokeAction = QStringLiteral("撤销报销");
const QString Ledger::kCorrectAction = QStringLiteral("修改报销信息");
const QString Ledger::kDoubtAction = QStringLiteral("存疑报销");
const QString Ledger::kUnassignedGroup = QStringLiteral("未填");
const QString Ledger::kCrossing = QStringLiteral(" × ");

Ledger::Clock Ledger::systemClock()
{
    return &QDateTime::currentDateTime;
}

Ledger::AuditStamp Ledger::stamp() const
{
    static const platform::OperatorIdentity who = platform::OperatorIdentity::ofThisSession();
    return {m_clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), who.user, who.computer};
}

bool Ledger::paidDisagrees(const QString& beforeTax, const QString& tax, const QString& withTax)
{
    if (beforeTax.isEmpty() || tax.isEmpty() || withTax.isEmpty())
        return false;
    const auto cents = [](const QString& text) {
        return std::llround(text.trimmed().toDouble() * 100);
    };
    return cents(beforeTax) + cents(tax) != cents(withTax);
}

std::pair<QString, QString> Ledger::changes(const std::optional<ClaimFields>& before,
                                            const std::optional<ClaimFields>& after)
{
    const std::pair<QString, QString ClaimFields::*> fields[] = {
        {QStringLiteral("报销人"), &ClaimFields::claimant},
        {QStringLiteral("核验人"), &ClaimFields::chker},
        {QStringLiteral("备注"), &ClaimFields::remark}};
    QStringList old;
    QStringList now;
    for (const auto& [caption, member] : fields) {
        if (before && after && (*before).*member == (*after).*member)
            continue;
        if (before)
            old << caption + QStringLiteral("：") + (*before).*member;
        if (after)
            now << caption + QStringLiteral("：") + (*after).*member;
    }
    return {old.join(QStringLiteral("；")), now.join(QStringLiteral("；"))};
}

std::pair<QString, QString> Ledger::costChanges(const ClaimFields& before, const ClaimFields& after)
{
    const std::pair<const QString*, QString ClaimFields::*> fields[] = {
        {&kDepartmentCaption, &ClaimFields::department},
        {&kCategoryCaption, &ClaimFields::category}};
    QStringList old;
    QStringList now;
    for (const auto& [caption, member] : fields) {
        if (before.*member == after.*member)
            continue;
        old << *caption + QStringLiteral("：") + before.*member;
        now << *caption + QStringLiteral("：") + after.*member;
    }
    return {old.join(QStringLiteral("；")), now.join(QStringLiteral("；"))};
}

Ledger::Ledger(QString path, std::shared_ptr<const LedgerStore> store, Clock clock)
    : m_path(std::move(path)), m_store(std::move(store)), m_clock(std::move(clock))
{
}

Ledger::Ledger(const QString& path, Clock clock)
    : Ledger(path, std::make_shared<const SqliteStore>(path), std::move(clock))
{
}

Ledger Ledger::onServer(const QString& url, int connectTimeoutSeconds, int statementTimeoutSeconds,
                        Clock clock)
{
    return Ledger(
        QString(),
        std::make_shared<const PostgresStore>(url, connectTimeoutSeconds, statementTimeoutSeconds),
        std::move(clock));
}

QString Ledger::displayName() const
{
    return m_store->displayName();
}

void Ledger::create() const
{
    m_store->create();
}

bool Ledger::needsCreating() const
{
    return m_store->needsCreating();
}

void Ledger::upgrade() const
{
    m_store->upgrade();
}

void Ledger::open() const
{
    if (needsCreating())
        create();
    else
        upgrade();
}

int Ledger::schemaVersion() const
{
    return m_store->schemaVersion();
}

QStringList Ledger::invoicesStoredTwice() const
{
    return m_store->invoicesStoredTwice();
}

void Ledger::verify() const
{
    m_store->verify();
}

bool Ledger::occupies(const QString& path) const
{
    return m_store->occupies(path);
}

const QString Ledger::kCopyCancelled = QStringLiteral("已取消");

Result<void> Ledger::backup(const QString& target, const CopyControl& control) const
{
    return m_store->backup(target, control);
}

Ledger::Figures Ledger::figuresOf(const QString& path)
{
    Figures figures = SqliteStore::figuresOf(path);
    figures.leftOut = RegisterRestore::leftOut(path);
    return figures;
}

Result<void> Ledger::restore(const QString& backup, const QString& keep,
                             const CopyControl& control) const
{
    if (!canRestore())
        return Result<void>::failure(kServerRestore);
    if (occupies(backup))
        return Result<void>::failure(QStringLiteral("不能用登记库文件自身恢复：") + backup);
    try {
        SqliteStore::figuresOf(backup);
    } catch (const LedgerError& e) {
        return Result<void>::failure(backup + QStringLiteral(": ") + e.message());
    }
    // Beside the register, so that it is on the same disk.
    QTemporaryFile scratch(QFileInfo(m_path).absolutePath() +
                           QStringLiteral("/m-restoring-XXXXXX.db"));
    if (!scratch.open())
        return Result<void>::failure(scratch.fileName() + QStringLiteral(": ") +
                                     scratch.errorString());
    scratch.close();
    // Rebuilding is most of the work; keeping the current content and
    // copying the rebuilt file in are the rest.
    const auto share = [&control](int from, int to) {
        return CopyControl{[&control, from, to](int permille) {
                               if (control.progress)
                                   control.progress(from + (to - from) * permille / 1000);
                           },
                           control.stop};
    };
    try {
        RegisterRestore::rebuild(backup, scratch.fileName(), share(0, 800));
    } catch (const LedgerError& e) {
        if (e.message() == kCopyCancelled)
            return Result<void>::failure(kCopyCancelled);
        return Result<void>::failure(backup + QStringLiteral(": ") + e.message());
    }
    if (Result<void> kept = m_store->backup(keep, share(800, 950)); !kept)
        return Result<void>::failure(kept.error() == kCopyCancelled
                                         ? kCopyCancelled
                                         : QStringLiteral("未能保留当前登记库：") + kept.error());
    try {
        SqliteStore::restoreInto(m_path, scratch.fileName());
        upgrade();
    } catch (const LedgerError& e) {
        return Result<void>::failure(e.message() + QStringLiteral("（恢复前的登记库保留在 ") +
                                     keep + QStringLiteral("）"));
    }
    if (control.progress)
        control.progress(1000);
    return Result<void>::success();
}

const QString Ledger::kServerRestore =
    QStringLiteral("服务器上的登记库由数据库管理员恢复：在一个空的 FpMain 表中导入备份文件，"
                   "命令为 kovira-ledger-import <备份文件> <服务器地址>");

QString Ledger::OriginalFile::sha256() const
{
    return Sha256::of(bytes);
}

void Ledger::checkDigest(const OriginalFile& file, const QString& stored)
{
    if (!stored.isEmpty() && stored.compare(file.sha256(), Qt::CaseInsensitive) != 0)
        throw LedgerError(QStringLiteral("原件与登记时的 SHA-256 不符，已被改动，未打开：") +
                          file.name);
}

QString Ledger::overwriteRefusal(const QString& path)
{
    return QStringLiteral("不能覆盖发票登记库文件：") + path;
}

Ledger::Booking Ledger::bookingOf(const QString& code, const QString& number) const
{
    return m_store->bookingOf(code, number);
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

void Ledger::archiveRows(const SearchCriteria& criteria,
                         const std::function<void(const ArchiveRow&)>& visit) const
{
    m_store->archiveRows(criteria, visit);
}

std::vector<Ledger::RecheckTarget> Ledger::recheckTargets(const SearchCriteria& criteria) const
{
    return m_store->recheckTargets(criteria);
}

std::vector<Ledger::ListFlag> Ledger::importList(const QString& fileName, const QString& sha256,
                                                 const std::vector<ListedInvoice>& invoices) const
{
    // Of an invoice named twice, the last row stands, in the place of its first.
    QHash<QString, size_t> at;
    std::vector<ListedInvoice> once;
    once.reserve(invoices.size());
    for (const ListedInvoice& i : invoices) {
        const auto found = at.constFind(i.key());
        if (found != at.constEnd()) {
            once[found.value()] = i;
            continue;
        }
        at.insert(i.key(), once.size());
        once.push_back(i);
    }
    const AuditStamp now = stamp();
    return m_store->importList({fileName, sha256, now.at, qint64(once.size())}, once, now);
}

void Ledger::listed(const QString& from, const QString& to,
                    const std::function<void(const ListedInvoice&)>& visit) const
{
    m_store->listed(from, to, visit);
}

void Ledger::markMailsTaken(const QString& mailbox, quint32 uidValidity,
                            const std::vector<quint32>& uids, const QString& state) const
{
    std::vector<MailTaken> mails;
    mails.reserve(uids.size());
    for (const quint32 uid : uids)
        mails.push_back({mailbox, uidValidity, uid, state});
    if (!mails.empty())
        m_store->markMailsTaken(mails, stamp());
}

std::vector<quint32> Ledger::mailsTaken(const QString& mailbox, quint32 uidValidity) const
{
    return m_store->mailsTaken(mailbox, uidValidity);
}

std::vector<Ledger::ListImport> Ledger::listImports(int limit) const
{
    return m_store->listImports(limit);
}

QString Ledger::recordRecheck(const QString& code, const QString& number, const QString& state,
                              const QString& message) const
{
    return m_store->recordRecheck(code, number, state, message, stamp());
}

void Ledger::insertClaim(const Claim& claim) const
{
    m_store->insertClaim(claim);
}

std::vector<StoredValue> Ledger::insertClaimOnce(const Claim& claim,
                                                 const OriginalFile* original) const
{
    std::vector<NewClaim> one{{claim, std::nullopt}};
    if (original)
        one.front().original = *original;
    return insertClaimsOnce(one).dates;
}

Ledger::BatchOutcome Ledger::insertClaimsOnce(const std::vector<NewClaim>& claims, bool numbered,
                                              const std::vector<MailTaken>& mails) const
{
    for (const NewClaim& c : claims)
        if (c.original && c.original->bytes.size() > kMaxOriginalBytes)
            throw LedgerError(QStringLiteral("原件超过 20 MB，未登记：") + c.original->name);
    return m_store->insertClaimsOnce(claims, stamp(), numbered, mails);
}

int Ledger::revokeClaim(const QString& code, const QString& number, const QString& reason) const
{
    if (reason.trimmed().isEmpty())
        throw LedgerError(QStringLiteral("撤销报销需要填写原因"));
    return m_store->revokeClaim(code, number, reason.trimmed(), stamp());
}

int Ledger::correctClaim(const QString& code, const QString& number,
                         const ClaimFields& fields) const
{
    return correctClaims({{code, number, fields}});
}

int Ledger::correctClaims(const std::vector<Correction>& corrections) const
{
    return m_store->correctClaims(corrections, stamp());
}

std::vector<Ledger::LogEntry> Ledger::logOf(const QString& code, const QString& number) const
{
    return m_store->logOf(code, number);
}

QStringList Ledger::knownNames() const
{
    return m_store->knownNames(kMaxKnownNames);
}

std::optional<Ledger::ClaimFields> Ledger::lastNames() const
{
    const AuditStamp who = stamp();
    return m_store->lastNames(who.user, who.computer);
}

std::vector<Ledger::SummaryRow> Ledger::summarize(const SearchCriteria& criteria,
                                                  Grouping grouping) const
{
    return m_store->summarize(criteria, grouping);
}

void Ledger::searchRevoked(const SearchCriteria& criteria,
                           const std::function<void(const SearchRow&)>& visit) const
{
    m_store->searchRevoked(criteria, visit);
}

std::optional<Ledger::OriginalFile> Ledger::findOriginal(const QString& code,
                                                         const QString& number) const
{
    return m_store->findOriginal(code, number);
}

std::unique_ptr<ArchiveReader> Ledger::archiveReader() const
{
    return m_store->archiveReader();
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

QString Ledger::checkState(const SearchRow& row)
{
    const QString last = display::text(row[kStateColumn], display::NullAs::Empty);
    return last.isEmpty() ? display::text(row[kUncheckedColumn], display::NullAs::Empty) : last;
}
