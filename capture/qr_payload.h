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
    // Why `payload` is rejected, as the user is told: kNotPayload, or
    // kTypeNotEnabled and the type code; empty when it is accepted.
    static QString refusal(const QString& payload, const InvoiceTypes& types = InvoiceTypes());
    static const QString kNotPayload;     // "不是发票二维码"
    static const QString kTypeNotEnabled; // "未启用的发票类型："

    // The type name of one of the three original types, exactly as the table holds it.
    static std::optional<QString> FpType(const QString& typeCode);

private:
    static std::optional<QrPayload> parse(const QString& payload, const InvoiceTypes& types,
                                          QString* why);
};
