#include "ledger/search_where.h"

#include <algorithm>

namespace {

QString pattern(const QString& text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

// The longest stretch of a criterion without wildcards: the server's
// trigram index helps only where it has three characters or more.
int longestLiteral(const QString& criterion)
{
    int longest = 0;
    int run = 0;
    for (const uint c : criterion.toUcs4()) {
        run = (c == '%' || c == '_') ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

const char* const SearchWhere::kNumberPattern =
    "^\\s*[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][-+]?[0-9]+)?\\s*$";

SearchWhere::SearchWhere(const Ledger::SearchCriteria& c, Dialect dialect) : m_dialect(dialect)
{
    QStringList parts;
    // An empty one of the four original criteria asks only that the column
    // is not NULL, which is what matching "%%" asks; the others ask nothing
    // when empty.
    const std::pair<const QString*, const char*> texts[] = {{&c.code, "m.fpcode"},
                                                            {&c.number, "m.fpnum"},
                                                            {&c.claimant, "m.claimant"},
                                                            {&c.checker, "m.chker"}};
    for (const auto& [value, column] : texts) {
        const QString name = QLatin1String(column);
        if (value->isEmpty())
            parts << name + QStringLiteral(" is not null");
        else if (m_dialect == Dialect::Postgres && longestLiteral(*value) < 3)
            // Written so that the trigram index is not used: scanning it
            // would be slower than the table.
            parts << like(QStringLiteral("(%1 || '')").arg(name), pattern(*value));
        else
            parts << like(name, pattern(*value));
    }
    parts << QStringLiteral("%1 >= %2 and %1 <= %3")
                 .arg(compare("m.kpdate"), placeholder({c.issueFrom, {}}),
                      placeholder({c.issueTo, {}}));
    parts << QStringLiteral("%1 >= %2 and %1 <= %3")
                 .arg(compare("m.claimdate"), placeholder({c.claimFrom, {}}),
                      placeholder({c.claimTo, {}}));
    if (!c.remark.isEmpty())
        parts << like(QStringLiteral("m.remark"), pattern(c.remark));
    if (!c.type.isEmpty()) {
        // The type group as the summary names it.
        const QString group =
            QStringLiteral("coalesce(nullif(m.fptype, ''), case when coalesce(m.fpcode, '') = '' "
                           "then %1 else %2 end)")
                .arg(bind(Ledger::kDigitalTypeGroup), bind(Ledger::kOtherTypeGroup));
        parts << like(group, pattern(c.type));
    }
    if (!c.claimNo.isEmpty())
        parts << like(QStringLiteral("i.claimno"), pattern(c.claimNo));
    if (c.uncheckedOnly)
        parts << QStringLiteral("i.unchecked is not null");
    if (!c.department.isEmpty())
        parts << QStringLiteral("i.department = %1").arg(bind(c.department));
    if (!c.category.isEmpty())
        parts << QStringLiteral("i.category = %1").arg(bind(c.category));
    if (c.flaggedOnly)
        parts << QStringLiteral("s.state is not null and s.state <> %1")
                     .arg(bind(Ledger::kStateNormal));
    if (c.followUpOnly)
        parts << QStringLiteral("((s.state is not null and s.state <> %1) or "
                                "(s.state is null and i.unchecked is not null))")
                     .arg(bind(Ledger::kStateNormal));
    m_order = c.followUpOnly ? QStringLiteral("m.claimant, m.id") : QStringLiteral("m.id");
    // Amounts compare to the cent: 12.3 typed finds 12.30 stored.
    if (c.amountFrom)
        parts << amount(*c.amountFrom - 0.005, ">=");
    if (c.amountTo)
        parts << amount(*c.amountTo + 0.005, "<=");
    m_clause = parts.join(QStringLiteral(" and "));
}

QStringList SearchWhere::texts() const
{
    QStringList all;
    for (const Value& v : m_values)
        all << v.text;
    return all;
}

QString SearchWhere::bind(const QString& text)
{
    return placeholder({text, {}});
}

bool SearchWhere::needsClaimInfo(const Ledger::SearchCriteria& c)
{
    return !c.claimNo.isEmpty() || c.uncheckedOnly || c.flaggedOnly || c.followUpOnly ||
           !c.department.isEmpty() || !c.category.isEmpty();
}

QString SearchWhere::placeholder(Value value)
{
    m_values.push_back(std::move(value));
    return (m_dialect == Dialect::Sqlite ? QStringLiteral("?%1") : QStringLiteral("$%1"))
        .arg(m_values.size());
}

// LIKE as SQLite has it, on either store: no escape character, ASCII
// letters without case; text compared by code point.
QString SearchWhere::like(const QString& operand, const QString& text)
{
    const QString parameter = bind(text);
    return m_dialect == Dialect::Sqlite
               ? QStringLiteral("%1 like %2").arg(operand, parameter)
               : QStringLiteral("%1 collate \"C\" ilike %2 escape ''").arg(operand, parameter);
}

QString SearchWhere::compare(const char* column) const
{
    return m_dialect == Dialect::Sqlite
               ? QLatin1String(column)
               : QStringLiteral("%1 collate \"C\"").arg(QLatin1String(column));
}

// A stored amount against a bound, where the stored value is a number: the
// file's column holds numbers as numbers, the server's as text.
QString SearchWhere::amount(double bound, const char* op)
{
    if (m_dialect == Dialect::Sqlite)
        return QStringLiteral("typeof(m.ttamount) in ('real', 'integer') and m.ttamount %1 %2")
            .arg(QLatin1String(op), placeholder({QString::number(bound, 'f', 6), bound}));
    const QString number =
        QStringLiteral("(case when m.ttamount ~ %1 then cast(trim(m.ttamount) as double "
                       "precision) end)")
            .arg(bind(QLatin1String(kNumberPattern)));
    return QStringLiteral("%1 %2 cast(%3 as double precision)")
        .arg(number, QLatin1String(op), bind(QString::number(bound, 'f', 6)));
}
