#pragma once

#include "ledger/stored_value.h"

#include <QString>

// How a value read back from the ledger is shown: a text unchanged, a REAL in
// the shortest form that reads back to the same double with a fractional part
// (exponent form from 1e16 up and below 1e-4), and NULL as the caller asks.
namespace display {

enum class NullAs
{
    None,
    Empty
}; // "None" in the history table, empty in the form

QString text(const StoredValue& value, NullAs nullAs);
QString real(double value);

} // namespace display
