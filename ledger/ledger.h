#pragma once

#include "ledger/stored_value.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ServerLedger;

// The claim register: one SQLite file holding the table FpMain, or the same
// table on a PostgreSQL server (onServer). Every operation opens its own
// connection, runs its statement and closes it again, so the file is complete
// between operations. Failures throw LedgerError.
class Ledger
{
public:
    // The exact statement that creates the table.
    static const char* const kCreateStatement;
    // Makes both finds index look-ups; new ledgers get it after the table.
    static const char* const kIndexStatement;

    struct Claim // the texts of one claim, as the invoice form holds them
    {
        QString fpcode, fpnum, ttamount, kpdate, chkcode, claimant, claimdate, chker, remark;
    };

    struct ClaimRecord // fpcode, fpnum, claimant, claimdate, chker, remark
    {
        StoredValue fpcode, fpnum, claimant, claimdate, chker, remark;
    };

    struct SearchCriteria
    {
        QString code, number, claimant, checker;
        QString issueFrom, issueTo, claimFrom, claimTo; // compact dates, inclusive
    };

    // fpcode, fpnum, ttamount, kpdate, claimant, claimdate, chker, remark
    static constexpr int kSearchColumns = 8;
    using SearchRow = std::array<StoredValue, kSearchColumns>;

    explicit Ledger(QString path);
    // The register on the server at `url` (a libpq URI without password).
    static Ledger onServer(const QString& url, int connectTimeoutSeconds = 5);

    // The file's path; empty for a register on a server.
    const QString& path() const { return m_path; }
    // The register on a server, or nullptr for the file.
    const ServerLedger* server() const { return m_server.get(); }

    // Creates the folder when missing, opens (creating the file) and creates
    // the table and its invoice index. When that fails, the file (and the
    // folder, if this call made it) is removed again, so a later start tries
    // anew instead of finding an empty database without its table.
    void create() const;
    // Whether start-up should create the ledger: no file, or one of 0 bytes,
    // which holds no data.
    bool needsCreating() const;

    // Throws LedgerError unless the file is a database that passes SQLite's
    // quick check and holds the table: what a backup may copy.
    void verify() const;
    // Whether writing to `path` would write onto the ledger file or its
    // journal, also through a symbolic link.
    bool occupies(const QString& path) const;
    // The reason given when a backup or an export would write onto the ledger.
    static QString overwriteRefusal(const QString& path);

    std::vector<ClaimRecord> findClaimByInvoice(const QString& code, const QString& number) const;
    // The claim dates of the rows for this invoice.
    std::vector<StoredValue> findClaimDate(const QString& code, const QString& number) const;
    void insertClaim(const Claim& claim) const;
    std::vector<SearchRow> search(const SearchCriteria& criteria) const;
    // The same search, handing each row to `visit` as it is read.
    void search(const SearchCriteria& criteria,
                const std::function<void(const SearchRow&)>& visit) const;

private:
    QString m_path;
    std::shared_ptr<const ServerLedger> m_server;
};
