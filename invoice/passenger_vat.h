#pragma once

#include <QtGlobal>

#include <cmath>

// The input VAT a passenger transport ticket holds where it states none, as
// the deduction rule for passenger transport reckons it: the fare (railway:
// the ticket's amount; air: fare and fuel surcharge, not the development
// fund) ÷ (1 + 9%) × 9%, to the cent.
namespace passenger_vat {

constexpr qint64 kRatePercent = 9;

inline qint64 ofFare(qint64 fareCents)
{
    return std::llround(double(fareCents) * double(kRatePercent) / double(100 + kRatePercent));
}

} // namespace passenger_vat
