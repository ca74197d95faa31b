#pragma once

#include <QDate>
#include <QString>

// Dates as the ledger keeps them: eight digits, YYYYMMDD.
namespace compact_date {

inline QString of(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}
inline QString today()
{
    return of(QDate::currentDate());
}

} // namespace compact_date
