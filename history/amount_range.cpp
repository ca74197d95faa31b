#include "history/amount_range.h"

#include <QRegularExpression>

namespace {

// A non-negative amount with at most two decimals; empty gives no bound.
bool bound(const QString& text, std::optional<double>& value)
{
    if (text.isEmpty())
        return true;
    static const QRegularExpression amount(QStringLiteral("^(\\d+(\\.\\d{0,2})?|\\.\\d{1,2})$"));
    if (!amount.match(text).hasMatch())
        return false;
    value = text.toDouble();
    return true;
}

} // namespace

std::optional<AmountRange> AmountRange::parse(const QString& text)
{
    QString t = text;
    t.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const QString& dash : {QStringLiteral("~"), QStringLiteral("～"), QStringLiteral("至"),
                                QStringLiteral("－"), QStringLiteral("—")})
        t.replace(dash, QStringLiteral("-"));
    AmountRange range;
    const QStringList parts = t.split(QLatin1Char('-'));
    if (parts.size() == 1) {
        if (!bound(parts[0], range.from))
            return std::nullopt;
        range.to = range.from;
        return range;
    }
    if (parts.size() != 2 || (parts[0].isEmpty() && parts[1].isEmpty()) ||
        !bound(parts[0], range.from) || !bound(parts[1], range.to))
        return std::nullopt;
    if (range.from && range.to && *range.from > *range.to)
        std::swap(range.from, range.to); // "200-100" means the same range
    return range;
}
