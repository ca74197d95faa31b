#pragma once

#include "ledger/ledger_store.h"

class SqliteConnection;

// The register in one SQLite file. Every operation opens its own connection,
// runs its statement and closes it again, so the file is complete between
// operations and another program may use it in between.
class SqliteStore final : public LedgerStore
{
public:
    explicit SqliteStore(QString path);

    // How long a claim waits for other programs' writes to the same file.
    static constexpr int kClaimWaitMs = 10000;

    // Creates the folder when missing, opens (creating the file) and creates
    // every step of the schema ladder. When that fails, the file (and the
    // folder, if this call made it) is removed again, so a later start tries
    // anew instead of finding an empty database without its table.
    void create() const override;
    // No file, or one of 0 bytes, which holds no data.
    bool needsCreating() const override;
    // The steps the file has not taken yet, and the unique invoice index
    // where the rows allow it; a file without FpMain (no register) or up to
    // date is not written.
    void upgrade() const override;
    QStringList invoicesStoredTwice() const override;
    int schemaVersion() const override;
    // SQLite's quick check passes and the table is there.
    void verify() const override;
    // The file or its journal, also through a symbolic link.
    bool occupies(const QString& path) const override;
    QString displayName() const override { return m_path; }

    Ledger::Booking bookingOf(const QString& code, const QString& number) const override;
    std::vector<Ledger::ClaimRecord> findClaimByInvoice(const QString& code,
                                                        const QString& number) const override;
    std::vector<StoredValue> findClaimDate(const QString& code,
                                           const QString& number) const override;
    void insertClaim(const Ledger::Claim& claim) const override;
    // In one BEGIN IMMEDIATE transaction: programs sharing the file (a
    // shared folder) take turns, and the second finds the first's claim.
    Ledger::BatchOutcome
    insertClaimsOnce(const std::vector<Ledger::NewClaim>& claims, const Ledger::AuditStamp& stamp,
                     bool numbered, const std::vector<Ledger::MailTaken>& mails) const override;
    int revokeClaim(const QString& code, const QString& number, const QString& reason,
                    const Ledger::AuditStamp& stamp) const override;
    int correctClaims(const std::vector<Ledger::Correction>& corrections,
                      const Ledger::AuditStamp& stamp) const override;
    std::vector<Ledger::LogEntry> logOf(const QString& code, const QString& number) const override;
    QStringList knownNames(int limit) const override;
    std::optional<Ledger::ClaimFields> lastNames(const QString& user,
                                                 const QString& computer) const override;
    void searchRevoked(const Ledger::SearchCriteria& criteria,
                       const std::function<void(const Ledger::SearchRow&)>& visit) const override;
    std::vector<Ledger::SummaryRow> summarize(const Ledger::SearchCriteria& criteria,
                                              Ledger::Grouping grouping) const override;
    std::vector<Ledger::ListFlag> importList(const Ledger::ListImport& import,
                                             const std::vector<ListedInvoice>& invoices,
                                             const Ledger::AuditStamp& stamp) const override;
    void listed(const QString& from, const QString& to,
                const std::function<void(const ListedInvoice&)>& visit) const override;
    std::vector<Ledger::ListImport> listImports(int limit) const override;
    void markMailsTaken(const std::vector<Ledger::MailTaken>& mails,
                        const Ledger::AuditStamp& stamp) const override;
    std::vector<quint32> mailsTaken(const QString& mailbox, quint32 uidValidity) const override;
    std::optional<Ledger::OriginalFile> findOriginal(const QString& code,
                                                     const QString& number) const override;
    std::unique_ptr<ArchiveReader> archiveReader() const override;
    void archiveRows(const Ledger::SearchCriteria& criteria,
                     const std::function<void(const Ledger::ArchiveRow&)>& visit) const override;
    std::vector<Ledger::RecheckTarget>
    recheckTargets(const Ledger::SearchCriteria& criteria) const override;
    QString recordRecheck(const QString& code, const QString& number, const QString& state,
                          const QString& message, const Ledger::AuditStamp& stamp) const override;
    void search(const Ledger::SearchCriteria& criteria,
                const std::function<void(const Ledger::SearchRow&)>& visit) const override;

    // SQLite's online backup of the file inside one read transaction (one
    // snapshot, in any journal mode), into a file beside the target that
    // takes its place once its integrity check passes and it holds as many
    // claims as the register; with the register's permission bits. Refused
    // onto the file itself.
    Result<void> backup(const QString& target, const Ledger::CopyControl& control) const override;

    // Every step of the schema ladder and the unique invoice index, on a
    // new (empty) file: what a register made by a copy starts from.
    static void makeSchema(SqliteConnection& db);
    // The ladder's steps after the file's own, up to step `upTo`.
    static void climbSchema(SqliteConnection& db, int upTo);
    // The unique invoice index, unless some invoice is stored twice.
    static void indexInvoicesOnce(SqliteConnection& db);
    // SQLite's integrity check: throws LedgerError naming what fails.
    static void checkIntegrity(SqliteConnection& db);
    // The step an open file records (PRAGMA user_version).
    static int userVersionOf(SqliteConnection& db);
    // The claims (FpMain's rows) of an open register.
    static qint64 claimsOf(SqliteConnection& db);
    // SQLite's integrity check of a written copy, and its claims counted:
    // throws LedgerError naming what fails.
    static void checkCopy(const QString& path, qint64 claims);
    // Ledger::figuresOf for a file.
    static Ledger::Figures figuresOf(const QString& path);
    // Copies every page of the register file `backup` into the file at
    // `path`, under the file's write lock.
    static void restoreInto(const QString& path, const QString& backup);

private:
    QString m_path;
};
