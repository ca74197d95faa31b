#include "ledger/display_rule.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace display {

QString real(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Shortest round-trip digits in scientific form, e.g. "1.25e+01"; the
    // history shows a million of these, so no heap string is made.
    char sci[64];
    char* const end =
        std::to_chars(sci, sci + sizeof sci - 1, value, std::chars_format::scientific).ptr;
    *end = '\0'; // the exponent is read with atoi
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    char digits[32] = {};
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    const int exponent = std::atoi(p + 1);

    char out[64];
    int n = 0;
    if (negative)
        out[n++] = '-';
    if (exponent < -4 || exponent >= 16) {
        out[n++] = digits[0];
        if (count > 1) {
            out[n++] = '.';
            for (int k = 1; k < count; ++k)
                out[n++] = digits[k];
        }
        const int mag = std::abs(exponent);
        out[n++] = 'e';
        out[n++] = exponent < 0 ? '-' : '+';
        if (mag < 10)
            out[n++] = '0';
        char* const at = out + n;
        n += static_cast<int>(std::to_chars(at, out + sizeof out, mag).ptr - at);
    } else if (exponent < 0) {
        out[n++] = '0';
        out[n++] = '.';
        for (int k = 0; k < -exponent - 1; ++k)
            out[n++] = '0';
        for (int k = 0; k < count; ++k)
            out[n++] = digits[k];
    } else {
        const int intDigits = exponent + 1;
        for (int k = 0; k < intDigits; ++k)
            out[n++] = k < count ? digits[k] : '0';
        out[n++] = '.';
        if (count <= intDigits)
            out[n++] = '0';
        else
            for (int k = intDigits; k < count; ++k)
                out[n++] = digits[k];
    }
    return QString::fromLatin1(out, n);
}

QString text(const StoredValue& value, NullAs nullAs)
{
    switch (value.kind) {
    case StoredValue::Kind::Null:
        return nullAs == NullAs::None ? QStringLiteral("None") : QString();
    case StoredValue::Kind::Integer:
        return QString::number(value.integer);
    case StoredValue::Kind::Real:
        return real(value.real);
    case StoredValue::Kind::Text:
        break;
    }
    return value.text;
}

} // namespace display
