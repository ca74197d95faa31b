#pragma once

#include "ledger/ledger_store.h"

#include <QString>
#include <QStringList>

// The register on a PostgreSQL server, for several clerks at several
// computers: the same table and operations as the SQLite file, one connection
// per operation, and a unique index on (fpcode, fpnum) so that two clerks
// racing on one invoice cannot both claim it.
class PostgresStore final : public LedgerStore
{
public:
    PostgresStore(QString url, int connectTimeoutSeconds);

    const QString& url() const { return m_url; }

    // Creates the table and its unique index where they are missing.
    void create() const override;
    // Always: creating there only adds what is missing.
    bool needsCreating() const override { return true; }
    // Throws LedgerError unless the table can be read.
    void verify() const override;
    // No file of the program's is the register.
    bool occupies(const QString& /*path*/) const override { return false; }

    std::vector<Ledger::ClaimRecord> findClaimByInvoice(const QString& code,
                                                        const QString& number) const override;
    std::vector<StoredValue> findClaimDate(const QString& code,
                                           const QString& number) const override;
    // Throws DuplicateClaim when the invoice is in the register already.
    void insertClaim(const Ledger::Claim& claim) const override;
    void search(const Ledger::SearchCriteria& criteria,
                const std::function<void(const Ledger::SearchRow&)>& visit) const override;

    // A standard SQLite ledger written from the server's rows, then copied
    // into place.
    Result<void> backup(const QString& target) const override;

    // Writes every row into a new SQLite ledger file at `path`, with the
    // file's own schema: a backup that the program opens as it is.
    void writeSqliteCopy(const QString& path) const;

    struct ImportReport
    {
        int copied = 0;
        QStringList skipped; // "code/number (row id)" of invoices already copied
    };
    // Copies an SQLite ledger into the server's table, which must be empty.
    // Invoices that occur twice in the file keep their first row.
    ImportReport importFrom(const QString& sqlitePath) const;

    // A stored amount as SQLite's REAL affinity leaves it: a numeric text as
    // the number, any other text as the text.
    static StoredValue amount(const QString& stored);

private:
    QString m_url;
    int m_connectTimeout;
};
