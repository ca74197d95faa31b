#include "einvoice/invoice_data.h"

#include "invoice/passenger_vat.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// Amounts as whole cents, so that sums are exact.
std::optional<qint64> cents(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^(-?)(\\d{1,15})(?:\\.(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = plain.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 whole = m.captured(2).toLongLong();
    const QString fraction = m.captured(3).leftJustified(2, QLatin1Char('0'));
    const qint64 value = whole * 100 + fraction.toLongLong();
    return m.captured(1).isEmpty() ? value : -value;
}

// Whole cents as a plain amount with two places.
QString amountText(qint64 value)
{
    const qint64 magnitude = value < 0 ? -value : value;
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

QString InvoiceData::payload() const
{
    if (!qrText.isEmpty())
        return qrText;
    return QStringLiteral("01,%1,%2,%3,%4,%5,%6,")
        .arg(typeCode, code, number, amount, issueDate, checkCode);
}

QString InvoiceData::setIdentity(const QString& codeText, const QString& numberText,
                                 const QString& dateText)
{
    code = codeText;
    number = numberText;
    if (!isDigits(number))
        return QStringLiteral("发票号码缺失或不是数字");
    if (!code.isEmpty() && !isDigits(code))
        return QStringLiteral("发票代码不是数字");
    const auto issued = compactDate(dateText);
    if (!issued)
        return QStringLiteral("开票日期缺失或不是日期");
    issueDate = *issued;
    return {};
}

bool InvoiceData::setAmounts(const QString& beforeTax, const QString& taxText,
                             const QString& withTax)
{
    const auto plainTax = plainAmount(taxText);
    auto before = plainAmount(beforeTax);
    if (!before)
        before = plainTax ? difference(withTax, *plainTax) : plainAmount(withTax);
    auto total = plainAmount(withTax);
    if (!total)
        total = plainTax ? sum(beforeTax, *plainTax) : plainAmount(beforeTax);
    const auto carried = code.isEmpty() ? total : before;
    if (!carried)
        return false;
    amount = *carried;
    totalWithTax = total.value_or(QString());
    tax = plainTax ? *plainTax
                   : (before && total && before != total
                          ? difference(*total, *before).value_or(QString())
                          : QString());
    return true;
}

QString InvoiceData::numberOf(const QString& payload)
{
    static const QRegularExpression separator(QStringLiteral("[,\\x{FF0C}]"));
    return payload.section(separator, 3, 3);
}

QString InvoiceData::typeOf(bool special, bool hasCode)
{
    if (hasCode)
        return special ? QStringLiteral("08") : QStringLiteral("10");
    return special ? QStringLiteral("31") : QStringLiteral("32");
}

bool InvoiceData::isDigits(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

std::optional<QString> InvoiceData::plainAmount(const QString& text)
{
    if (!cents(text))
        return std::nullopt;
    return text.trimmed();
}

QString InvoiceData::centsText(qint64 cents)
{
    return amountText(cents);
}

std::optional<QString> InvoiceData::withCents(const QString& text)
{
    const auto c = cents(text);
    if (!c)
        return std::nullopt;
    return amountText(*c);
}

std::optional<QString> InvoiceData::sum(const QString& first, const QString& second)
{
    const auto a = cents(first);
    const auto b = cents(second);
    if (!a || !b)
        return std::nullopt;
    return amountText(*a + *b);
}

std::optional<QString> InvoiceData::difference(const QString& total, const QString& part)
{
    const auto a = cents(total);
    const auto b = cents(part);
    if (!a || !b)
        return std::nullopt;
    return amountText(*a - *b);
}

std::optional<QString> InvoiceData::passengerTax(const QString& fare)
{
    const auto c = cents(fare);
    if (!c)
        return std::nullopt;
    return amountText(passenger_vat::ofFare(*c));
}

std::optional<QString> InvoiceData::compactDate(const QString& text)
{
    static const QRegularExpression forms(
        QStringLiteral("^(\\d{4})(?:-(\\d{1,2})-(\\d{1,2})(?:[ T].*)?|(\\d{2})(\\d{2})|"
                       "\\s*年\\s*(\\d{1,2})\\s*月\\s*(\\d{1,2})\\s*日)$"));
    const QRegularExpressionMatch m = forms.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    int month = 0;
    int day = 0;
    for (int first : {2, 4, 6})
        if (!m.captured(first).isEmpty()) {
            month = m.captured(first).toInt();
            day = m.captured(first + 1).toInt();
        }
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date.toString(QStringLiteral("yyyyMMdd"));
}
