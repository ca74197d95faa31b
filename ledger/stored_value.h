#pragma once

#include <QString>

// A value read back from the ledger, with SQLite's storage class kept: the
// display rule shows a REAL differently from a TEXT.
struct StoredValue
{
    enum class Kind
    {
        Null,
        Integer,
        Real,
        Text
    };

    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0.0;
    QString text;

    static StoredValue null() { return {}; }
    static StoredValue fromText(const QString& t) { return {Kind::Text, 0, 0.0, t}; }
    static StoredValue fromReal(double r) { return {Kind::Real, 0, r, {}}; }
    static StoredValue fromInteger(qint64 i) { return {Kind::Integer, i, 0.0, {}}; }

    bool operator==(const StoredValue& o) const
    {
        return kind == o.kind && integer == o.integer && real == o.real && text == o.text;
    }
};
