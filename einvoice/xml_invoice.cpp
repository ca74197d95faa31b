#include "einvoice/xml_invoice.h"

#include "einvoice/xml_document.h"

#include <QRegularExpression>

namespace {

bool isFullyDigitalNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{20}$"));
    return digits.match(text).hasMatch();
}

} // namespace

Result<InvoiceData> XmlInvoice::read(const QByteArray& bytes)
{
    const Result<XmlDocument> document = XmlDocument::parse(bytes);
    if (!document)
        return Result<InvoiceData>::failure(document.error());
    return read(*document);
}

Result<InvoiceData> XmlInvoice::read(const XmlDocument& xml)
{
    using R = Result<InvoiceData>;
    if (xml.root() != QLatin1String("EInvoice"))
        return R::failure(QStringLiteral("不是全电发票 XML（根元素应为 EInvoice）"));

    InvoiceData invoice;
    invoice.number = xml.text(QStringLiteral("TaxSupervisionInfo/InvoiceNumber"));
    if (!isFullyDigitalNumber(invoice.number))
        invoice.number = xml.text(QStringLiteral("Header/EIid"));
    if (!isFullyDigitalNumber(invoice.number))
        return R::failure(QStringLiteral("发票号码缺失或不是20位数字"));

    const auto issued =
        InvoiceData::compactDate(xml.text(QStringLiteral("TaxSupervisionInfo/IssueTime")));
    if (!issued)
        return R::failure(QStringLiteral("开票日期缺失或不是日期"));
    invoice.issueDate = *issued;

    const auto amount = InvoiceData::plainAmount(
        xml.text(QStringLiteral("EInvoiceData/BasicInformation/TotalTax-includedAmount")));
    if (!amount)
        return R::failure(QStringLiteral("价税合计金额缺失或不是金额"));
    invoice.amount = *amount;

    const QString label =
        xml.text(QStringLiteral("Header/InherentLabel/GeneralOrSpecialVAT/LabelCode"));
    if (label == QLatin1String("01"))
        invoice.typeCode = QStringLiteral("31");
    else if (label == QLatin1String("02"))
        invoice.typeCode = QStringLiteral("32");
    else
        return R::failure(QStringLiteral("发票种类标签缺失或未知：") + label);

    invoice.buyerTaxnum = xml.text(QStringLiteral("EInvoiceData/BuyerInformation/BuyerIdNum"));
    invoice.buyerName = xml.text(QStringLiteral("EInvoiceData/BuyerInformation/BuyerName"));
    invoice.sellerTaxnum = xml.text(QStringLiteral("EInvoiceData/SellerInformation/SellerIdNum"));
    invoice.sellerName = xml.text(QStringLiteral("EInvoiceData/SellerInformation/SellerName"));
    return R::success(std::move(invoice));
}
