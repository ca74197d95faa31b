#pragma once

#include "ledger/ledger_store.h"

#include <QString>

#include <memory>
#include <mutex>

class PgConnection;

// The register on a PostgreSQL server, for several clerks at several
// computers: the same table and operations as the SQLite file, and a unique
// index on (fpcode, fpnum) so that two clerks racing on one invoice cannot
// both claim it. One connection is kept for the program's life and made anew
// when it is found broken before a statement; every statement has the time
// limit `statementTimeoutSeconds`.
class PostgresStore final : public LedgerStore
{
public:
    PostgresStore(QString url, int connectTimeoutSeconds, int statementTimeoutSeconds = 10);
    ~PostgresStore() override;
    PostgresStore(const PostgresStore&) = delete;
    PostgresStore& operator=(const PostgresStore&) = delete;

    const QString& url() const { return m_url; }
    // host[:port]/database of the URL.
    QString displayName() const override;

    // Makes sure the table and its unique index exist and takes the steps of
    // the schema ladder the server has not taken, in one transaction under
    // an advisory lock, so clerks starting together all succeed. Where
    // the index cannot be made because invoices are stored twice, throws a
    // LedgerError that names the register, how many and the query that lists
    // them. The search indexes (pg_trgm) are added where the server allows.
    void create() const override;
    // Always: creating there only adds what is missing.
    bool needsCreating() const override { return true; }
    // create() climbs the schema ladder at every start.
    void upgrade() const override { create(); }
    // None: the server refuses to start where it would hold any.
    QStringList invoicesStoredTwice() const override { return {}; }
    int schemaVersion() const override;
    // Throws LedgerError unless the table can be read.
    void verify() const override;
    // No file of the program's is the register.
    bool occupies(const QString& /*path*/) const override { return false; }

    Ledger::Booking bookingOf(const QString& code, const QString& number) const override;
    std::vector<Ledger::ClaimRecord> findClaimByInvoice(const QString& code,
                                                        const QString& number) const override;
    std::vector<StoredValue> findClaimDate(const QString& code,
                                           const QString& number) const override;
    // Throws DuplicateClaim when the invoice is in the register already.
    void insertClaim(const Ledger::Claim& claim) const override;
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

    // A standard SQLite ledger written from the server's rows (RegisterCopy).
    Result<void> backup(const QString& target, const Ledger::CopyControl& control) const override;

    // A stored amount as SQLite's REAL affinity leaves it: a numeric text as
    // the number, any other text as the text.
    static StoredValue amount(const QString& stored);

    // The statement that lists the invoices stored more than once.
    static const char* const kDuplicatesQuery;

private:
    friend class PostgresArchiveReader;
    // Runs `work` on the kept connection, made anew when missing or broken.
    template <typename Work> auto onConnection(const Work& work) const;
    std::unique_ptr<PgConnection> connect() const;
    // The claim dates of the invoice's rows, oldest first.
    static std::vector<StoredValue> claimDates(PgConnection& db, const QString& code,
                                               const QString& number);
    void searchTable(const char* table, const Ledger::SearchCriteria& criteria,
                     const std::function<void(const Ledger::SearchRow&)>& visit) const;

    QString m_url;
    int m_connectTimeout;
    int m_statementTimeout;
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<PgConnection> m_connection;
};
