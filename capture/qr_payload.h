#pragma once

#include "capture/invoice_types.h"

#include <QString>

#include <optional>

// The invoice fields cut from the text a QR scanner types: eight or more
// fields separated by ASCII or full-width commas, mixed freely; seven
// separators are enough for an accepted fully digital type.
struct QrPayload
{
    QString typeName; // from the type table
    QString code;
    QString number;
    QString amount;
    QString issueDate;
    QString checkCode;

    // nullopt when the payload is rejected: too few separators or a type code
    // that is not accepted.
    static std::optional<QrPayload> parse(const QString& payload,
                                          const InvoiceTypes& types = InvoiceTypes());
    // The type name of one of the three original types, exactly as the table holds it.
    static std::optional<QString> FpType(const QString& typeCode);
};
