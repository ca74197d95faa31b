#pragma once

#include <QString>

#include <optional>

// The invoice fields cut from the text a QR scanner types: eight or more
// fields separated by ASCII or full-width commas, mixed freely.
struct QrPayload
{
    QString typeName; // from the FpType table
    QString code;
    QString number;
    QString amount;
    QString issueDate;
    QString checkCode;

    // nullopt when the payload is rejected: too few separators or an unknown type code.
    static std::optional<QrPayload> parse(const QString& payload);
    // The type name for a type code, exactly as the table holds it.
    static std::optional<QString> FpType(const QString& typeCode);
};
