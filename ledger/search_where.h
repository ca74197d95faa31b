#pragma once

#include "ledger/ledger.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The search criteria as a WHERE clause on the claims (or the revoked ones)
// as `m`, their side table as `i` and the last re-check's state as `s`, in
// the SQL of either store, with the values it binds in order. A criterion is
// added here once, for both stores.
class SearchWhere
{
public:
    enum class Dialect
    {
        Sqlite,   // ?1 … ?n; amounts bound as numbers
        Postgres, // $1 … $n; every value bound as text
    };
    struct Value
    {
        QString text;
        std::optional<double> number; // an amount: SQLite binds the number
    };

    SearchWhere(const Ledger::SearchCriteria& criteria, Dialect dialect);

    const QString& clause() const { return m_clause; }
    // The ORDER BY of a search's rows: as stored, or a follow-up list by claimant.
    const QString& order() const { return m_order; }
    const std::vector<Value>& values() const { return m_values; }
    // Every value as text, as the server takes them.
    QStringList texts() const;
    // Binds one more value after the criteria's (a group's name, a limit);
    // its placeholder.
    QString bind(const QString& text);

    // A server's text amount that the file's REAL column would take as a number.
    static const char* const kNumberPattern;

    // Whether the criteria ask anything of `i` or `s`, so that a statement
    // joins them only where it must.
    static bool needsClaimInfo(const Ledger::SearchCriteria& criteria);

private:
    QString placeholder(Value value);
    QString like(const QString& operand, const QString& text);
    QString compare(const char* column) const;
    QString amount(double bound, const char* op);

    Dialect m_dialect;
    QString m_clause;
    QString m_order;
    std::vector<Value> m_values;
};
