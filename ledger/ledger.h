#pragma once

#include "ledger/listed_invoice.h"
#include "ledger/stored_value.h"
#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ArchiveReader;
class LedgerStore;

// The claim register: one SQLite file holding the table FpMain, or the same
// table on a PostgreSQL server (onServer). The store is chosen once, when the
// register is made, and every operation is handed to it (LedgerStore).
// Copies share the store. Failures throw LedgerError.
class Ledger
{
public:
    // Refuses a second row for an invoice in a file ledger: made at start
    // wherever the rows allow it. (The schema's steps are in resources/schema.)
    static const char* const kUniqueIndexStatement;

    struct Claim // the texts of one claim, as the invoice form holds them
    {
        QString fpcode, fpnum, ttamount, kpdate, chkcode, claimant, claimdate, chker, remark;
        QString fptype; // the type's name where the invoice was read; empty when typed
        // What the check service said of the invoice where it did not judge
        // it: kUncheckedPrefix and the reason; empty when it did.
        QString unchecked{};
        // The claim number it joins; empty for none (a batch gets a new one).
        QString claimNo{};
        // The department and expense category it is booked to; empty for none.
        QString department{};
        QString category{};
        // The doubts the clerk claimed it through, each ending in
        // kClaimedStill ("金额存疑：二维码 200.00，核验 180.00，仍报销"): each
        // a log row of kDoubtAction.
        QStringList doubts{};
        // The amount the check service named where it differed; empty otherwise.
        QString checkedAmount{};
        // What it paid, where known (plain amounts; each empty where not):
        // before tax, the tax and the total with tax.
        QString beforeTax{}, tax{}, withTax{};
        // A blockchain invoice's verification link, as its code holds it; empty for others.
        QString link{};
    };

    struct ClaimRecord // fpcode, fpnum, claimant, claimdate, chker, remark
    {
        StoredValue fpcode, fpnum, claimant, claimdate, chker, remark;
    };

    // An e-invoice file kept with its claim, so the original can be shown again.
    struct OriginalFile
    {
        QString name; // without its folder
        QByteArray bytes;

        // The bytes' SHA-256, in lower-case hex, as FpFile stores it.
        QString sha256() const;
    };
    // Throws unless `file` is what was stored with the digest `stored`
    // (a file kept before digests were, with none, is taken as it is).
    static void checkDigest(const OriginalFile& file, const QString& stored);
    // A larger file is refused before anything is stored.
    static constexpr qint64 kMaxOriginalBytes = 20 * 1024 * 1024;

    // One claim of several stored together, with the file it was read from.
    struct NewClaim
    {
        Claim claim;
        std::optional<OriginalFile> original;
    };
    // What storing several claims together came to: all stored, or none
    // because one of them (`duplicate`, its index) was in the register
    // already, or twice among them; `dates` are the earlier claim's dates.
    struct BatchOutcome
    {
        std::optional<size_t> duplicate;
        std::vector<StoredValue> dates;
        QString claimNo{}; // the number the stored claims share, where one was asked for

        bool stored() const { return !duplicate; }
    };
    // A mail the invoice collector took from a mailbox's folder ("user@host/folder"),
    // by the folder's UIDVALIDITY and the mail's UID: claimed (kMailClaimed) or
    // set aside (kMailSetAside).
    struct MailTaken
    {
        QString mailbox;
        quint32 uidValidity = 0, uid = 0;
        QString state;
    };

    // A claim's own fields: the only ones a correction may change. The
    // department and category live beside FpMain (FpClaimInfo).
    struct ClaimFields
    {
        QString claimant, chker, remark;
        QString department{};
        QString category{};
    };

    // When and by whom a change is made, as the log records it.
    struct AuditStamp
    {
        QString at; // local time, yyyy-MM-dd HH:mm:ss; also when a kept file was stored
        QString user, computer;

        // The stamp's day, yyyyMMdd.
        QString day() const { return QString(at.left(10)).remove(QLatin1Char('-')); }
    };

    // One row of the log: every claim, revocation and correction adds one.
    struct LogEntry
    {
        QString at, user, computer, action, fpcode, fpnum, oldValues, newValues, reason;
        // The server role that acted, as the server names it; empty in a file.
        QString role{};
    };
    // What the register's amounts add up to: the amount each invoice's QR
    // code carries, before tax for an invoice with a code, with tax for a
    // fully digital one. The caption of such a sum, and what it means.
    static const QString kAmountTotal; // "二维码金额合计"
    static const QString kAmountMeaning; // "二维码金额：有发票代码的发票为不含税金额，…"
    static const QString kClaimAction;   // "报销"
    static const QString kRevokeAction;  // "撤销报销"
    static const QString kCorrectAction; // "修改报销信息"
    static const QString kDoubtAction;   // "存疑报销"
    static inline const QString kClaimedStill = QStringLiteral("，仍报销");

    // "报销人：张三；核验人：李四" of the fields that differ between the two;
    // for a claim or a revocation one side is empty and names them all.
    // Whether the amount before tax and the tax, all three given (plain
    // amounts), fail to add up to the total with tax, to the cent.
    static bool paidDisagrees(const QString& beforeTax, const QString& tax, const QString& withTax);
    static std::pair<QString, QString> changes(const std::optional<ClaimFields>& before,
                                               const std::optional<ClaimFields>& after);
    // "部门：销售部；费用类别：差旅费" of the department and category where they
    // differ; a correction logs them in a row of their own, as a server's
    // trigger on FpClaimInfo does.
    static std::pair<QString, QString> costChanges(const ClaimFields& before,
                                                   const ClaimFields& after);
    // Inline, so that captions elsewhere made at start may use them.
    static inline const QString kDepartmentCaption = QStringLiteral("部门");
    static inline const QString kCategoryCaption = QStringLiteral("费用类别");
    static inline const QString kWithTaxCaption = QStringLiteral("价税合计");

    struct SearchCriteria
    {
        QString code, number, claimant, checker;
        QString issueFrom, issueTo, claimFrom, claimTo; // compact dates, inclusive
        // Amounts that read as numbers within these bounds (inclusive, to the
        // cent); no bound where absent.
        std::optional<double> amountFrom{}, amountTo{};
        QString remark{};           // contained in the remark; empty: any remark, also none
        QString type{};             // contained in the type group's name (as the summary names it)
        QString claimNo{};          // contained in the claim number; empty: with or without one
        bool uncheckedOnly = false; // only claims stored as not checked online
        bool flaggedOnly = false;   // only claims whose last re-check found them not 正常
        QString department{};       // exactly this department; empty: any, also none
        QString category{};         // exactly this expense category; empty: any, also none
        // Only the claims to follow up with their claimants: their check state
        // (checkState) is known and not 正常 (红冲, 作废, 查无此票, 未核验: …),
        // listed by claimant.
        bool followUpOnly = false;

        // Every claim of the claim dates `from` to `to` (compact, inclusive),
        // whatever its issue date.
        static SearchCriteria claimedBetween(const QString& from, const QString& to)
        {
            return {{}, {}, {}, {}, QStringLiteral("0"), QStringLiteral("9"), from, to};
        }
        // Every claim.
        static SearchCriteria everything()
        {
            return claimedBetween(QStringLiteral("0"), QStringLiteral("9"));
        }
    };

    // What a summary groups the claims by.
    enum class Grouping
    {
        Claimant,
        Month, // of the claim date, yyyy-MM
        Type,  // the invoice type's name as stored; older claims by their code
        Department,
        Category,
        DepartmentCategory, // "销售部 × 差旅费"
    };
    // The group of claims booked to no department or category: "未填".
    static const QString kUnassignedGroup;
    // A department or category as a summary names it: kUnassignedGroup for none.
    static QString costGroup(const QString& stored)
    {
        return stored.isEmpty() ? kUnassignedGroup : stored;
    }
    static const QString kCrossing; // " × ", between a department and a category
    // One group: its claims, their amounts that read as numbers added up, and
    // how many amounts do not read as one.
    struct SummaryRow
    {
        QString group;
        qint64 count = 0;
        double amount = 0;
        qint64 unreadable = 0;
        qint64 flagged = 0; // whose last re-check found them not 正常
        // What was paid with tax: the totals the claims keep, a fully
        // digital invoice's QR amount where it keeps none; the claims whose
        // total is unknown (a coded invoice's QR amount is before tax) counted apart.
        double withTax = 0;
        qint64 withTaxUnknown = 0;
    };
    // The type group of claims stored without a type name.
    static const QString kDigitalTypeGroup; // empty code: fully digital
    static const QString kOtherTypeGroup;

    // fpcode, fpnum, ttamount, kpdate, claimant, claimdate, chker, remark,
    // then the claim number and the check state (FpClaimInfo; NULL for none)
    // and the state the last re-check found (FpRecheck; NULL for none), the
    // department and the expense category (FpClaimInfo; NULL for none),
    // the type's name (FpMain.fptype), and what it paid where known: before
    // tax, the tax and the total with tax (FpClaimInfo; NULL for unknown)
    static constexpr int kSearchColumns = 17;
    static constexpr int kClaimNoColumn = 8;
    static constexpr int kUncheckedColumn = 9;
    static constexpr int kStateColumn = 10;
    static constexpr int kDepartmentColumn = 11;
    static constexpr int kCategoryColumn = 12;
    static constexpr int kTypeColumn = 13;
    static constexpr int kBeforeTaxColumn = 14;
    static constexpr int kTaxColumn = 15;
    static constexpr int kWithTaxColumn = 16;
    // The prefix of a stored check state: "未核验："
    static const QString kUncheckedPrefix;
    // What a re-check found of a claimed invoice, as FpRecheck keeps it.
    static const QString kStateNormal;       // "正常"
    static const QString kStateReversed;     // "红冲"
    static const QString kStateVoided;       // "作废"
    static const QString kStateOutOfControl; // "失控"
    static const QString kStateAbnormal;     // "异常"
    static const QString kStateOtherBuyer;   // "非本单位"
    static const QString kStateNotFound;     // "查无此票": the platform knows no such invoice
    static const QString kStateNoAnswer;     // "未应答": kept, but no known state
    // A claim's state before any re-check: "正常", or "未核验" for a claim
    // stored unchecked.
    static const QString kStateUnchecked; // "未核验"
    static const QString kRecheckAction;  // "重新核验", the log's action
    static const QString kStateCaption;   // "核验状态：", before a state in the log
    // A claim number: the day (yyyyMMdd) and the day's count, "20261217-003".
    static QString claimNumber(const QString& day, qint64 count);
    using SearchRow = std::array<StoredValue, kSearchColumns>;
    // A found claim's one check state: its last re-check's answer where it
    // was asked again (the first answer stays in the history of answers),
    // otherwise what the claim stored ("未核验：…"); empty where none is known.
    static QString checkState(const SearchRow& row);

    // The time it is, for the stamps of the log and of kept files: the
    // computer's clock in the program, a fixed time in tests.
    using Clock = std::function<QDateTime()>;
    static Clock systemClock();

    explicit Ledger(const QString& path, Clock clock = systemClock());
    // The register on the server at `url` (a libpq URI without password);
    // every statement ends within `statementTimeoutSeconds`.
    static Ledger onServer(const QString& url, int connectTimeoutSeconds = 5,
                           int statementTimeoutSeconds = 10, Clock clock = systemClock());

    // The file's path; empty for a register on a server.
    const QString& path() const { return m_path; }
    // The register as a user is told of it: the file's path, or the server's
    // host and database (never a login or a password).
    QString displayName() const;
    // Only a file register is restored from a backup; a server's is the
    // database administrator's.
    bool canRestore() const { return !m_path.isEmpty(); }
    // The time by the ledger's clock: what every stamp, name and age in the
    // program is reckoned by.
    QDateTime now() const { return m_clock(); }

    // Makes sure the table and its invoice index exist, at the latest step of
    // the schema ladder (schema.h). A file ledger whose creation fails is
    // removed again, so a later start tries anew.
    void create() const;
    // Whether start-up should create the ledger: for a file, none or one of
    // 0 bytes, which holds no data.
    bool needsCreating() const;
    // Takes the steps of the schema ladder an existing register has not
    // taken; a file that holds no FpMain is left as it is.
    void upgrade() const;
    // What start-up does: create() where needed, otherwise upgrade().
    void open() const;
    // The invoices the register holds more than once ("code/number：N 行"),
    // which keep a file ledger from refusing a second row by its index.
    QStringList invoicesStoredTwice() const;
    // The step of the schema ladder the register records, read without writing.
    int schemaVersion() const;
    // How to resolve them, as the start's notice says after the list.
    static const QString kStoredTwiceAdvice;

    // Throws LedgerError unless the register is sound (for a file: SQLite's
    // quick check and the table present): what a backup may copy.
    void verify() const;
    // Whether writing to `path` would write onto the ledger file or its
    // journal, also through a symbolic link.
    bool occupies(const QString& path) const;
    // How a long copy says how far it is, and is told to stop.
    struct CopyControl
    {
        std::function<void(int permille)> progress; // 0 to 1000, now and then
        const std::atomic<bool>* stop = nullptr;

        bool stopped() const { return stop && stop->load(); }
    };
    // The failure of a copy that was told to stop: "已取消".
    static const QString kCopyCancelled;
    // Writes a verified SQLite copy of the register to `target`: one snapshot
    // of the register, whatever other programs write meanwhile, checked
    // (integrity and claim count) before it takes the place of an earlier
    // file there; a failure never replaces that file and names its reason.
    Result<void> backup(const QString& target, const CopyControl& control) const;
    Result<void> backup(const QString& target) const { return backup(target, CopyControl()); }
    // What a register file holds, as a restore shows it.
    struct Figures
    {
        qint64 claims = 0;
        QString newestClaim; // the latest claim date, yyyyMMdd; empty for none
        qint64 originals = 0;
        // What a restore of the file leaves out (RegisterRestore::leftOut).
        QStringList leftOut;
    };
    // The figures of the SQLite register file at `path` after SQLite's quick
    // check; throws LedgerError naming why it is damaged or no register of
    // this program.
    static Figures figuresOf(const QString& path);
    // Puts the rows of the register file `backup` (checked as figuresOf()
    // does) in the place of this file register's content: a register is
    // rebuilt from them with the program's own schema in a scratch file
    // beside it and verified (RegisterRestore), the current content is
    // written, checked, to `keep`, and the rebuilt file is copied in with
    // SQLite's online backup, so another program sharing the file sees it
    // whole. Told to stop before the copy, it ends with kCopyCancelled and
    // the register as it was. A server register is restored by its
    // administrator: refused with that reason.
    Result<void> restore(const QString& backup, const QString& keep,
                         const CopyControl& control) const;
    Result<void> restore(const QString& backup, const QString& keep) const
    {
        return restore(backup, keep, CopyControl());
    }
    static const QString kServerRestore;
    // The reason given when a backup or an export would write onto the ledger.
    static QString overwriteRefusal(const QString& path);

    std::vector<ClaimRecord> findClaimByInvoice(const QString& code, const QString& number) const;
    // What a claimed invoice is booked to, as its claim stored it (empty
    // where it was booked to nothing).
    struct Booking
    {
        QString department, category, claimNo;
        QString checkState{}; // as checkState() gives it: empty where none is known
    };
    Booking bookingOf(const QString& code, const QString& number) const;
    // The claim dates of the rows for this invoice.
    std::vector<StoredValue> findClaimDate(const QString& code, const QString& number) const;
    void insertClaim(const Claim& claim) const;
    // Stores the claim unless the invoice is there already, as one write, so
    // that racing programs cannot both store it; `original`, when given, is
    // stored with it in the same write (table FpFile, made where missing).
    // Returns the earlier claims' dates; empty when the claim was stored now.
    std::vector<StoredValue> insertClaimOnce(const Claim& claim,
                                             const OriginalFile* original = nullptr) const;
    // Stores every claim with its file in one write, or none of them: the
    // first invoice the register holds already (or that comes twice) stops
    // the write, and nothing of it is kept. `numbered` gives the claims a new
    // claim number, yyyyMMdd-NNN of today, in the same write.
    // `mails`: the mails the claims came from, kept as taken in the same
    // write (markMailsTaken), so that a mail is taken exactly when its claims are.
    BatchOutcome insertClaimsOnce(const std::vector<NewClaim>& claims, bool numbered = false,
                                  const std::vector<MailTaken>& mails = {}) const;
    // Revokes the invoice's claim: its rows move from FpMain to FpRevoked
    // with when, by whom and why, and the log records it, in one write; the
    // invoice may then be claimed again. Returns how many rows moved (0: the
    // invoice is not claimed, nothing changed).
    int revokeClaim(const QString& code, const QString& number, const QString& reason) const;
    // Changes the claim's own fields, logging the old and new values of those
    // that changed, in one write. Returns how many rows changed.
    int correctClaim(const QString& code, const QString& number, const ClaimFields& fields) const;
    // One invoice's claim, corrected to these fields.
    struct Correction
    {
        QString code, number;
        ClaimFields fields;
        // What it paid, supplied where the register does not know it (a
        // claim made before its total was kept): each fills an empty one
        // only, never changes a known one; the three known must add up.
        QString beforeTax{}, tax{}, withTax{};
    };
    // Several claims corrected in one write: all of them, or (on a failure)
    // none. Returns how many rows changed.
    int correctClaims(const std::vector<Correction>& corrections) const;
    // The invoice's log, oldest first.
    std::vector<LogEntry> logOf(const QString& code, const QString& number) const;
    // The claimant and checker (remark empty) of the last claim standing
    // that this session's user stored from this computer, as the log names
    // it; nullopt where there is none.
    std::optional<ClaimFields> lastNames() const;
    // The claimants and checkers the register names, each once, in order,
    // at most kMaxKnownNames: what the name fields offer as completions.
    static constexpr int kMaxKnownNames = 5000;
    QStringList knownNames() const;
    // The claims the criteria match, grouped and added up by the register
    // (GROUP BY), largest amount first.
    std::vector<SummaryRow> summarize(const SearchCriteria& criteria, Grouping grouping) const;
    // The revoked claims the criteria match, as the search shows claims.
    void searchRevoked(const SearchCriteria& criteria,
                       const std::function<void(const SearchRow&)>& visit) const;
    // A claim as an archive's index lists it: the register's id and the
    // claim's own fields as stored (the amount as the register shows it).
    struct ArchiveRow
    {
        QString id, type, code, number, amount, issueDate, claimant, checker, remark, claimDate,
            claimNo;
        QString
            checkState; // the last re-check's state, or the claim's 未核验：…; empty: none known
        QString beforeTax{}, tax{}, withTax{}; // what it paid, where known
    };
    // The claims the criteria match, in the order they were stored.
    void archiveRows(const SearchCriteria& criteria,
                     const std::function<void(const ArchiveRow&)>& visit) const;
    // What asking the check service again about a claim needs.
    struct RecheckTarget
    {
        QString code, number, amount, issueDate, checkCode;
    };
    // The claims the criteria match, in the order they were stored.
    std::vector<RecheckTarget> recheckTargets(const SearchCriteria& criteria) const;
    // Keeps one answer of a re-check (FpRecheck: the invoice, when, the state
    // and the service's words). Where it names a state other than the
    // claim's last known one (the last re-check's, or 正常 / 未核验 as it was
    // stored), the log records the change in the same write. Returns that
    // earlier state when the state changed, empty otherwise (also for 未应答).
    QString recordRecheck(const QString& code, const QString& number, const QString& state,
                          const QString& message) const;
    // The tax platform's list of the invoices issued to the company, as the
    // register keeps it: one import of a list file, and a claim whose state
    // an import changed (a re-check's state, from kListSource).
    struct ListImport
    {
        QString fileName, sha256, at;
        qint64 rows = 0;
    };
    struct ListFlag
    {
        QString code, number, before, state;
    };
    static const QString kListSource; // "发票清单", before a state the list gave
    // Keeps the list's invoices (each replacing what an earlier list said of
    // it; of one invoice named twice, the last) and the import (the file's
    // name, its bytes' SHA-256, now) in one write. A claimed invoice the list
    // says is voided or reversed (ListedInvoice::claimState) takes that state
    // as a re-check's, "发票清单：已红冲", logged where it changes; those
    // claims are returned. Rows beyond the store's bounds throw LedgerError.
    std::vector<ListFlag> importList(const QString& fileName, const QString& sha256,
                                     const std::vector<ListedInvoice>& invoices) const;
    // The kept list's invoices issued from `from` to `to` (yyyyMMdd,
    // inclusive; empty: no bound), in the order of their issue dates.
    void listed(const QString& from, const QString& to,
                const std::function<void(const ListedInvoice&)>& visit) const;
    // The imports, newest first, at most `limit`.
    std::vector<ListImport> listImports(int limit) const;
    // The mails the invoice collector took from a mailbox's folder (its
    // name, "user@host/folder"): claimed (kMailClaimed) or set aside
    // (kMailSetAside), by the folder's UIDVALIDITY and each mail's UID; a
    // mail taken again takes the later state.
    static const QString kMailClaimed;  // "报销"
    static const QString kMailSetAside; // "不报销"
    void markMailsTaken(const QString& mailbox, quint32 uidValidity,
                        const std::vector<quint32>& uids, const QString& state) const;
    // The UIDs taken from the mailbox's folder of that UIDVALIDITY.
    std::vector<quint32> mailsTaken(const QString& mailbox, quint32 uidValidity) const;
    // The file kept with the invoice's claim; nullopt where none was kept.
    std::optional<OriginalFile> findOriginal(const QString& code, const QString& number) const;
    // Many claims' originals and logs on one connection, the originals in pieces.
    std::unique_ptr<ArchiveReader> archiveReader() const;
    std::vector<SearchRow> search(const SearchCriteria& criteria) const;
    // The same search, handing each row to `visit` as it is read.
    void search(const SearchCriteria& criteria,
                const std::function<void(const SearchRow&)>& visit) const;

private:
    Ledger(QString path, std::shared_ptr<const LedgerStore> store, Clock clock);
    // Now, by this session's user on this computer.
    AuditStamp stamp() const;

    QString m_path;
    std::shared_ptr<const LedgerStore> m_store;
    Clock m_clock;
};
