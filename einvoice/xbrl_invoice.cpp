#include "einvoice/xbrl_invoice.h"

#include "einvoice/xml_document.h"

namespace {

// The invoice's type code as its QR code writes it: the instance's own
// two-digit code where it gives one, else from the kind it names (special
// or ordinary) and whether the invoice has a code (the older electronic
// invoices) or not (fully digital ones).
QString typeCode(const QString& named, bool hasCode)
{
    if (named.size() == 2 && InvoiceData::isDigits(named))
        return named;
    return InvoiceData::typeOf(named.contains(QStringLiteral("专用")), hasCode);
}

} // namespace

Result<InvoiceData> XbrlInvoice::read(const XmlDocument& xml)
{
    using R = Result<InvoiceData>;
    InvoiceData invoice;
    invoice.code = xml.text(QStringLiteral("CodeOfInvoice"));
    invoice.number = xml.text(QStringLiteral("NumberOfInvoice"));
    if (invoice.number.isEmpty())
        return R::failure(QStringLiteral("XBRL 文件中没有发票号码"));
    if (!InvoiceData::isDigits(invoice.number))
        return R::failure(QStringLiteral("发票号码缺失或不是数字"));
    if (!invoice.code.isEmpty() && !InvoiceData::isDigits(invoice.code))
        return R::failure(QStringLiteral("发票代码不是数字"));
    const auto issued = InvoiceData::compactDate(xml.text(QStringLiteral("DateOfIssue")));
    if (!issued)
        return R::failure(QStringLiteral("开票日期缺失或不是日期"));
    invoice.issueDate = *issued;

    if (!invoice.setAmounts(xml.text(QStringLiteral("TotalAmountExcludingTax")),
                            xml.text(QStringLiteral("TotalTaxAmount")),
                            xml.text(QStringLiteral("TaxIncludedAmountInFigures"))))
        return R::failure(QStringLiteral("价税合计金额缺失或不是金额"));

    invoice.typeCode = typeCode(xml.text(QStringLiteral("TypeOfInvoice")), !invoice.code.isEmpty());
    // The check code goes into the payload as one of its fields: digits only.
    const QString checkCode = xml.text(QStringLiteral("IdentifyingCode"));
    if (InvoiceData::isDigits(checkCode))
        invoice.checkCode = checkCode;
    invoice.buyerTaxnum =
        xml.text(QStringLiteral("TaxpayerIdentificationNumberUnifiedSocialCreditCodeOfPurchaser"));
    invoice.buyerName = xml.text(QStringLiteral("NameOfPurchaser"));
    invoice.sellerTaxnum =
        xml.text(QStringLiteral("TaxpayerIdentificationNumberUnifiedSocialCreditCodeOfSeller"));
    invoice.sellerName = xml.text(QStringLiteral("NameOfSeller"));
    return R::success(std::move(invoice));
}
