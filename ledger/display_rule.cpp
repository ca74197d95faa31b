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

    // Shortest round-trip digits in scientific form, e.g. "1.25e+01".
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    const size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    const int exponent = std::atoi(sci.c_str() + e + 1);

    bool negative = false;
    if (!mantissa.empty() && mantissa[0] == '-') {
        negative = true;
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char ch : mantissa)
        if (ch != '.')
            digits += ch;

    std::string out;
    if (exponent < -4 || exponent >= 16) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        const int mag = std::abs(exponent);
        out += exponent < 0 ? "e-" : "e+";
        if (mag < 10)
            out += '0';
        out += std::to_string(mag);
    } else if (exponent < 0) {
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        const size_t intDigits = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intDigits)
            out = digits + std::string(intDigits - digits.size(), '0') + ".0";
        else
            out = digits.substr(0, intDigits) + '.' + digits.substr(intDigits);
    }
    if (negative)
        out.insert(0, 1, '-');
    return QString::fromLatin1(out.data(), static_cast<int>(out.size()));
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
