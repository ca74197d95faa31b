#pragma once

#include <QString>

// An invoice's key in the register: its code and number. Whatever path a
// claim takes (a scan, a file, manual entry, an import), both hold ASCII
// digits only, so that a letter O for a zero cannot claim an invoice twice.
namespace invoice_key {

inline const QString kCodeNonDigit = QStringLiteral("发票代码含非数字字符");
inline const QString kNumberNonDigit = QStringLiteral("发票号码含非数字字符");

bool digitsOnly(const QString& text);

// kCodeNonDigit or kNumberNonDigit where a character is not a digit; empty
// when both may key a claim (either may be empty: that is asked elsewhere).
QString nonDigitReason(const QString& code, const QString& number);

} // namespace invoice_key
