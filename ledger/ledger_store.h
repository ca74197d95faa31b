#pragma once

#include "ledger/ledger.h"
#include "platform/result.h"

#include <QString>

#include <functional>
#include <vector>

// Where a register keeps its claims: an SQLite file or a PostgreSQL server.
// `Ledger` chooses one once and hands every operation to it, so a new table
// or a third kind of store is one class, not a branch in every operation.
// Failures throw LedgerError (DuplicateClaim for an invoice already stored).
class LedgerStore
{
public:
    virtual ~LedgerStore() = default;

    // Makes sure the table and its invoice index exist.
    virtual void create() const = 0;
    // Whether start-up should call create().
    virtual bool needsCreating() const = 0;
    // Brings an existing register up the schema ladder (schema.h).
    virtual void upgrade() const = 0;
    // "code/number：N 行" for each invoice held more than once, where that
    // keeps the register's index from refusing a second row.
    virtual QStringList invoicesStoredTwice() const = 0;
    // The step of the schema ladder the register records, read without
    // writing (a file of before the ladder that holds FpMain: 1).
    virtual int schemaVersion() const = 0;
    // Throws unless the register is sound enough to be copied.
    virtual void verify() const = 0;
    // Whether writing to `path` would write onto the register's own files.
    virtual bool occupies(const QString& path) const = 0;
    // The register as a user is told of it: a file's path, a server's host
    // and database; never a login or a password.
    virtual QString displayName() const = 0;

    virtual Ledger::Booking bookingOf(const QString& code, const QString& number) const = 0;
    virtual std::vector<Ledger::ClaimRecord> findClaimByInvoice(const QString& code,
                                                                const QString& number) const = 0;
    virtual std::vector<StoredValue> findClaimDate(const QString& code,
                                                   const QString& number) const = 0;
    virtual void insertClaim(const Ledger::Claim& claim) const = 0;
    // Stores the claims unless the register holds one of the invoices
    // already, the look-ups and the inserts as one write, so that two
    // programs racing on one invoice cannot both store it; all or none.
    // Each original goes into FpFile in the same write, and the log records
    // each claim with `stamp`. `numbered`: the claims share a new claim
    // number of the stamp's day, made in the same write.
    // `mails` are kept as taken in the same write.
    virtual Ledger::BatchOutcome
    insertClaimsOnce(const std::vector<Ledger::NewClaim>& claims, const Ledger::AuditStamp& stamp,
                     bool numbered, const std::vector<Ledger::MailTaken>& mails) const = 0;
    virtual int revokeClaim(const QString& code, const QString& number, const QString& reason,
                            const Ledger::AuditStamp& stamp) const = 0;
    // Every correction or none, in one write.
    virtual int correctClaims(const std::vector<Ledger::Correction>& corrections,
                              const Ledger::AuditStamp& stamp) const = 0;
    virtual std::vector<Ledger::LogEntry> logOf(const QString& code,
                                                const QString& number) const = 0;
    // The names of the last claim standing that `user` stored from `computer`.
    virtual QStringList knownNames(int limit) const = 0;
    virtual std::optional<Ledger::ClaimFields> lastNames(const QString& user,
                                                         const QString& computer) const = 0;
    virtual std::vector<Ledger::SummaryRow> summarize(const Ledger::SearchCriteria& criteria,
                                                      Ledger::Grouping grouping) const = 0;
    virtual void
    searchRevoked(const Ledger::SearchCriteria& criteria,
                  const std::function<void(const Ledger::SearchRow&)>& visit) const = 0;
    virtual void archiveRows(const Ledger::SearchCriteria& criteria,
                             const std::function<void(const Ledger::ArchiveRow&)>& visit) const = 0;
    virtual std::vector<Ledger::RecheckTarget>
    recheckTargets(const Ledger::SearchCriteria& criteria) const = 0;
    virtual QString recordRecheck(const QString& code, const QString& number, const QString& state,
                                  const QString& message,
                                  const Ledger::AuditStamp& stamp) const = 0;
    // `invoices` name each invoice once.
    virtual std::vector<Ledger::ListFlag> importList(const Ledger::ListImport& import,
                                                     const std::vector<ListedInvoice>& invoices,
                                                     const Ledger::AuditStamp& stamp) const = 0;
    virtual void listed(const QString& from, const QString& to,
                        const std::function<void(const ListedInvoice&)>& visit) const = 0;
    virtual std::vector<Ledger::ListImport> listImports(int limit) const = 0;
    virtual void markMailsTaken(const std::vector<Ledger::MailTaken>& mails,
                                const Ledger::AuditStamp& stamp) const = 0;
    virtual std::vector<quint32> mailsTaken(const QString& mailbox, quint32 uidValidity) const = 0;
    virtual std::optional<Ledger::OriginalFile> findOriginal(const QString& code,
                                                             const QString& number) const = 0;
    virtual std::unique_ptr<ArchiveReader> archiveReader() const = 0;
    virtual void search(const Ledger::SearchCriteria& criteria,
                        const std::function<void(const Ledger::SearchRow&)>& visit) const = 0;

    // A verified SQLite ledger file at `target` holding every claim, written
    // so that a failure never replaces an earlier file there.
    virtual Result<void> backup(const QString& target,
                                const Ledger::CopyControl& control) const = 0;

protected:
    LedgerStore() = default;
    LedgerStore(const LedgerStore&) = default;
    LedgerStore& operator=(const LedgerStore&) = default;
};
