#pragma once

#include "einvoice/payload_rule.h"
#include "invoice/invoice_types.h"

#include <QString>

#include <optional>

// The invoice fields cut from the text a QR scanner types: eight or more
// fields separated by seven or more ASCII or full-width commas, mixed freely
// (issuers write a comma after the last field or not), the invoice code and
// number digits only.
struct QrPayload
{
    QString typeName; // from the type table
    QString code;
    QString number;
    QString amount;
    QString issueDate;
    QString checkCode;

    // nullopt when the payload is rejected: longer than kMaxChars, too few
    // separators, a type code that is not accepted, or a code or number
    // with a character that is not a digit.
    static std::optional<QrPayload> parse(const QString& payload,
                                          const InvoiceTypes& types = InvoiceTypes());
    // Why `payload` is rejected, as the user is told: kTooLong, kNotPayload,
    // kTypeNotEnabled and the type code, kCodeNotDigits or kNumberNotDigits;
    // empty when it is accepted.
    static QString refusal(const QString& payload, const InvoiceTypes& types = InvoiceTypes());
    // The same rule for the e-invoice readers: a file's code is taken as a scan of it is.
    static PayloadRule rule(const InvoiceTypes& types = InvoiceTypes());
    static const QString kNotPayload; // "不是发票二维码"
    static const QString kTooLong;    // "扫描内容超过1000个字符，不是发票二维码"
    static const QString kTypeNotEnabled; // "未启用的发票类型："
    static const QString kCodeNotDigits; // "不是发票二维码：发票代码含非数字字符"
    static const QString kNumberNotDigits; // "不是发票二维码：发票号码含非数字字符"

    // An invoice's code holds some hundred characters; a longer text is no
    // invoice, and is not cut into fields.
    static constexpr int kMaxChars = 1000;

    // The type name of one of the three original types, exactly as the table holds it.
    static std::optional<QString> FpType(const QString& typeCode);

private:
    static std::optional<QrPayload> parse(const QString& scanned, const InvoiceTypes& types,
                                          QString* why);
};
