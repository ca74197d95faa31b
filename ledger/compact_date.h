#pragma once

#include <QDate>
#include <QString>

// Dates as the ledger keeps them: eight digits, YYYYMMDD.
namespace compact_date {

inline QString of(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace compact_date
