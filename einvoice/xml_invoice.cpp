#include "einvoice/xml_invoice.h"

#include "einvoice/qr_image.h"
#include "einvoice/xbrl_invoice.h"
#include "einvoice/xml_document.h"

#include <QImage>
#include <QRegularExpression>

namespace {

bool isFullyDigitalNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{20}$"));
    return digits.match(text).hasMatch();
}

// The older e-invoice's XML (root eInvoice, in the fp: namespace), as it is
// attached to an OFD or handed out on its own. Its GraphCode is a picture of
// the invoice's QR code: where it decodes, that is the payload; otherwise the
// payload is made from the fields, with the amount the QR code of an invoice
// with a code carries: before tax.
Result<InvoiceData> readOlder(const XmlDocument& xml)
{
    using R = Result<InvoiceData>;
    InvoiceData invoice;
    invoice.buyerTaxnum = xml.text(QStringLiteral("BuyerTaxID"));
    invoice.buyerName = xml.text(QStringLiteral("BuyerName"));
    invoice.sellerTaxnum = xml.text(QStringLiteral("SellerTaxID"));
    invoice.sellerName = xml.text(QStringLiteral("SellerName"));

    const QByteArray graph =
        QByteArray::fromBase64(xml.text(QStringLiteral("GraphCode")).toLatin1());
    if (!graph.isEmpty()) {
        const QStringList texts = qr_image::decode(qr_image::read(graph));
        if (!texts.isEmpty()) {
            invoice.qrText = texts.front();
            invoice.totalWithTax =
                InvoiceData::plainAmount(xml.text(QStringLiteral("TaxInclusiveTotalAmount")))
                    .value_or(QString());
            return R::success(std::move(invoice));
        }
    }

    if (const QString wrong = invoice.setIdentity(xml.text(QStringLiteral("InvoiceCode")),
                                                  xml.text(QStringLiteral("InvoiceNo")),
                                                  xml.text(QStringLiteral("IssueDate")));
        !wrong.isEmpty())
        return R::failure(wrong);
    // The code carries the amount before tax: the total less the tax.
    if (!invoice.setAmounts(QString(), xml.text(QStringLiteral("TaxTotalAmount")),
                            xml.text(QStringLiteral("TaxInclusiveTotalAmount"))))
        return R::failure(QStringLiteral("价税合计金额缺失或不是金额"));
    const QString type = xml.text(QStringLiteral("TypeCode"));
    invoice.typeCode =
        type.size() == 2 && InvoiceData::isDigits(type) ? type : QStringLiteral("10");
    return R::success(std::move(invoice));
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
    if (xml.root() == QLatin1String("eInvoice"))
        return readOlder(xml);
    if (xml.root() == QLatin1String("xbrl"))
        return XbrlInvoice::read(xml);
    if (xml.root() != QLatin1String("EInvoice"))
        return R::failure(
            QStringLiteral("不是电子发票 XML（根元素应为 EInvoice、eInvoice 或 xbrl）"));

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

    if (!invoice.setAmounts(
            xml.text(QStringLiteral("EInvoiceData/BasicInformation/TotalAmWithoutTax")),
            xml.text(QStringLiteral("EInvoiceData/BasicInformation/TotalTaxAm")),
            xml.text(QStringLiteral("EInvoiceData/BasicInformation/TotalTax-includedAmount"))))
        return R::failure(QStringLiteral("价税合计金额缺失或不是金额"));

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
