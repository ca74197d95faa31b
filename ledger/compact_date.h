#pragma once

#include <QDate>
#include <QString>

// Dates as the ledger keeps them: eight digits, YYYYMMDD.
namespace compact_date {

inline QString of(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// Whether `text` is eight digits naming a day of the calendar.
inline bool isCalendarDate(const QString& text)
{
    return text.size() == 8 && QDate::fromString(text, QStringLiteral("yyyyMMdd")).isValid();
}

// yyyy-MM-dd for a stored yyyyMMdd date; any other text unchanged.
inline QString shown(const QString& compact)
{
    if (compact.size() != 8)
        return compact;
    return compact.left(4) + QLatin1Char('-') + compact.mid(4, 2) + QLatin1Char('-') +
           compact.mid(6, 2);
}

} // namespace compact_date
