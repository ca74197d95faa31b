#include "einvoice/pdf_text.h"

#include <QRegularExpression>

namespace pdf_text {

namespace {

QString first(const QString& text, const QRegularExpression& pattern, int group = 1)
{
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() ? m.captured(group) : QString();
}

} // namespace

std::optional<InvoiceData> invoiceOf(const QString& text)
{
    static const QRegularExpression code(QStringLiteral("发票代码[:：]?\\s*(\\d{10,12})(?!\\d)"));
    static const QRegularExpression number(
        QStringLiteral("发票号码[:：]?\\s*(\\d{20}|\\d{8})(?!\\d)"));
    static const QRegularExpression issued(
        QStringLiteral("开票日期[:：]?\\s*(\\d{4}\\s*年\\s*\\d{1,2}\\s*月\\s*\\d{1,2}\\s*日|"
                       "\\d{4}-\\d{2}-\\d{2})"));
    // The 合计 row: the amount before tax, then the tax (*** when exempt).
    static const QRegularExpression sums(
        QStringLiteral("合\\s*计\\s*[¥￥]?\\s*(-?\\d+(?:\\.\\d{1,2})?)\\s*[¥￥]?\\s*"
                       "(-?\\d+(?:\\.\\d{1,2})?|\\*+)"));
    static const QRegularExpression total(
        QStringLiteral("[（(]\\s*小写\\s*[）)]\\s*[¥￥]?\\s*(-?\\d+(?:\\.\\d{1,2})?)"));
    static const QRegularExpression taxId(
        QStringLiteral("纳税人识别号[:：]?\\s*([0-9A-Z]{15,20})"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));

    InvoiceData invoice;
    invoice.code = first(text, code);
    invoice.number = first(text, number);
    const auto date = InvoiceData::compactDate(first(text, issued).remove(blanks));
    if (invoice.number.isEmpty() || !date)
        return std::nullopt;
    invoice.issueDate = *date;

    const QRegularExpressionMatch row = sums.match(text);
    if (!invoice.setAmounts(row.hasMatch() ? row.captured(1) : QString(),
                            row.hasMatch() ? row.captured(2) : QString(), first(text, total)))
        return std::nullopt;

    const bool special = text.contains(QStringLiteral("专用发票"));
    // A passenger ticket's heading names its own type.
    if (invoice.code.isEmpty() && text.contains(QStringLiteral("铁路电子客票")))
        invoice.typeCode = QStringLiteral("51");
    else if (invoice.code.isEmpty() && text.contains(QStringLiteral("航空运输电子客票行程单")))
        invoice.typeCode = QStringLiteral("61");
    else
        invoice.typeCode = InvoiceData::typeOf(special, !invoice.code.isEmpty());
    invoice.buyerTaxnum = first(text, taxId);
    return invoice;
}

} // namespace pdf_text
