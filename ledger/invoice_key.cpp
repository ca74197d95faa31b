#include "ledger/invoice_key.h"

#include <algorithm>

bool invoice_key::digitsOnly(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString invoice_key::nonDigitReason(const QString& code, const QString& number)
{
    if (!digitsOnly(code))
        return kCodeNonDigit;
    if (!digitsOnly(number))
        return kNumberNonDigit;
    return QString();
}
