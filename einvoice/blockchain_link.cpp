#include "einvoice/blockchain_link.h"

#include "einvoice/pdf_text.h"

#include <QUrl>
#include <QUrlQuery>

namespace blockchain_link {

namespace {

constexpr int kMaxLinkChars = 2000;

} // namespace

std::optional<Link> parse(const QString& text)
{
    if (text.size() > kMaxLinkChars)
        return std::nullopt;
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) ||
        url.host().compare(QLatin1String("bcfp.shenzhen.chinatax.gov.cn"), Qt::CaseInsensitive) !=
            0)
        return std::nullopt;
    const QUrlQuery query(url);
    const QString number = query.queryItemValue(QStringLiteral("bill_num"));
    const QString fen = query.queryItemValue(QStringLiteral("total_amount"));
    if (number.isEmpty() || number.size() > 20 || !InvoiceData::isDigits(number) || fen.isEmpty() ||
        fen.size() > 15 || !InvoiceData::isDigits(fen))
        return std::nullopt;
    return Link{number, InvoiceData::centsText(fen.toLongLong())};
}

Result<InvoiceData> invoiceOf(const Link& link, const QString& pageText)
{
    using R = Result<InvoiceData>;
    std::optional<InvoiceData> printed = pdf_text::invoiceOf(pageText);
    if (!printed || printed->code.isEmpty())
        return R::failure(kNoCode);
    if (printed->number != link.number)
        return R::failure(kOtherNumber);
    if (!printed->totalWithTax.isEmpty() &&
        InvoiceData::difference(printed->totalWithTax, link.totalWithTax) != QStringLiteral("0.00"))
        return R::failure(kOtherTotal);
    // The printed amount and tax, where both are given, add up to the link's total.
    if (const auto sum = InvoiceData::sum(printed->amount, printed->tax);
        sum && *sum != link.totalWithTax)
        return R::failure(kOtherTotal);
    InvoiceData invoice = *printed;
    invoice.typeCode = QStringLiteral("10");
    // The amount the payload carries is before tax: the printed 合计 row's,
    // else the link's total less the printed tax.
    if (!invoice.setAmounts(invoice.amount, invoice.tax, link.totalWithTax))
        return R::failure(kNoCode);
    return R::success(std::move(invoice));
}

} // namespace blockchain_link
