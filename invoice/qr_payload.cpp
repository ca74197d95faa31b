#include "invoice/qr_payload.h"

#include "ledger/invoice_key.h"

#include <algorithm>

#include <QVector>

std::optional<QString> QrPayload::FpType(const QString& typeCode)
{
    return InvoiceTypes().name(typeCode);
}

const QString QrPayload::kNotPayload = QStringLiteral("不是发票二维码");
const QString QrPayload::kTooLong = QStringLiteral("扫描内容超过1000个字符，不是发票二维码");
const QString QrPayload::kTypeNotEnabled = QStringLiteral("未启用的发票类型：");
const QString QrPayload::kCodeNotDigits =
    QStringLiteral("不是发票二维码：") + invoice_key::kCodeNonDigit;
const QString QrPayload::kNumberNotDigits =
    QStringLiteral("不是发票二维码：") + invoice_key::kNumberNonDigit;

std::optional<QrPayload> QrPayload::parse(const QString& payload, const InvoiceTypes& types)
{
    return parse(payload, types, nullptr);
}

QString QrPayload::refusal(const QString& payload, const InvoiceTypes& types)
{
    QString why;
    parse(payload, types, &why);
    return why;
}

PayloadRule QrPayload::rule(const InvoiceTypes& types)
{
    return [types](const QString& payload) {
        const QString why = refusal(payload, types);
        if (why.isEmpty())
            return PayloadVerdict{PayloadVerdict::Kind::Accepted, QString(), QString()};
        if (why.startsWith(kTypeNotEnabled))
            return PayloadVerdict{PayloadVerdict::Kind::TypeNotEnabled, why,
                                  why.mid(kTypeNotEnabled.size())};
        return PayloadVerdict{PayloadVerdict::Kind::NotInvoice, why, QString()};
    };
}

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QChar(0xFF0C);
}

// The payload with each field that holds blanks only (some issuers write a
// blank for an empty code or check code: "01,32, ,2395…, ,0D5B") made empty.
// Other whitespace, and blanks beside a field's text, stay as they are.
QString blankFieldsEmptied(const QString& payload)
{
    QString out;
    out.reserve(payload.size());
    int start = 0;
    for (int i = 0; i <= payload.size(); ++i) {
        if (i < payload.size() && !isSeparator(payload.at(i)))
            continue;
        const QStringRef field = payload.midRef(start, i - start);
        const bool blanks =
            !field.isEmpty() &&
            std::all_of(field.begin(), field.end(), [](QChar c) { return c == QLatin1Char(' '); });
        if (!blanks)
            out += field;
        if (i < payload.size())
            out += payload.at(i);
        start = i + 1;
    }
    return out;
}

} // namespace

std::optional<QrPayload> QrPayload::parse(const QString& scanned, const InvoiceTypes& types,
                                          QString* why)
{
    const auto refused = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Characters, not UTF-16 units: counted only where the units could be too many.
    if (scanned.size() > kMaxChars && scanned.toUcs4().size() > kMaxChars)
        return refused(kTooLong);
    const QString payload = blankFieldsEmptied(scanned);
    // Seven separators cut the fields every invoice's code carries; issuers
    // write an eighth after the last field or not, for every type.
    constexpr int kSeparators = 7;
    // Both separators lie in the Basic Multilingual Plane, so cutting at
    // UTF-16 positions yields the same fields as cutting at code points.
    QVector<int> at;
    at.reserve(kSeparators);
    for (int i = 0; i < payload.size() && at.size() < kSeparators; ++i) {
        const QChar c = payload.at(i);
        if (isSeparator(c))
            at.push_back(i);
    }
    if (at.size() < kSeparators)
        return refused(kNotPayload);
    // A code's payload has no blanks around its separators: such a text was
    // typed or changed by hand, and its type would read as " 10".
    for (const int i : at)
        if ((i > 0 && payload.at(i - 1).isSpace()) ||
            (i + 1 < payload.size() && payload.at(i + 1).isSpace()))
            return refused(kNotPayload);

    const auto field = [&](int k) { return payload.mid(at[k - 1] + 1, at[k] - at[k - 1] - 1); };
    const QString typeCode = field(1);
    const auto typeName = types.name(typeCode);
    if (!typeName)
        return refused(kTypeNotEnabled + typeCode);
    // A code holds digits only: a letter (l for 1, O for 0) was typed, and
    // would make a second claim of the same invoice.
    const QString code = field(2);
    const QString number = field(3);
    if (!invoice_key::digitsOnly(code))
        return refused(kCodeNotDigits);
    if (!invoice_key::digitsOnly(number))
        return refused(kNumberNotDigits);
    return QrPayload{*typeName, code, number, field(4), field(5), field(6)};
}
