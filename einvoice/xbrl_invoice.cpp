#include "einvoice/xbrl_invoice.h"

#include "einvoice/xml_document.h"

#include <QStringList>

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

// The purchaser the offline buyer check compares with the company: the
// credit code, or for a ticket issued to a person their name (no company's
// number, so never the company).
QString purchaser(const XmlDocument& xml, const QString& codeElement)
{
    const QString code = xml.text(codeElement);
    return code.isEmpty() ? xml.text(QStringLiteral("NameOfPurchaser")) : code;
}

// A railway or air e-ticket: a fully digital invoice (no code) with its own
// number element, its total as the amount, and the trip.
Result<InvoiceData> readTicket(const XmlDocument& xml, bool railway)
{
    using R = Result<InvoiceData>;
    InvoiceData invoice;
    invoice.typeCode = railway ? QStringLiteral("51") : QStringLiteral("61");
    if (const QString wrong = invoice.setIdentity(
            QString(),
            xml.text(railway ? QStringLiteral("ElectronicInvoiceRailwayETicketNumber")
                             : QStringLiteral("ElectronicInvoiceAirTransportReceiptNumber")),
            xml.text(railway ? QStringLiteral("DateOfIssue") : QStringLiteral("IssueDate")));
        !wrong.isEmpty())
        return R::failure(wrong);
    if (!railway) {
        // The itinerary's own QR code text, where it reads as one of an invoice.
        const QString qr = xml.text(QStringLiteral("QrCode"));
        if (qr.startsWith(QLatin1String("01,")) && qr.contains(invoice.number))
            invoice.qrText = qr;
    }
    // The fare (railway) or the total (air) is the ticket's total with tax.
    const auto total = InvoiceData::plainAmount(
        xml.text(railway ? QStringLiteral("Fare") : QStringLiteral("TotalAmount")));
    if (!total)
        return R::failure(QStringLiteral("票价缺失或不是金额"));
    invoice.amount = *total;
    invoice.totalWithTax = *total;
    // Its input VAT: the tax it states, else reckoned from what carries VAT
    // (railway: the fare; air: fare and fuel surcharge, without the
    // development fund).
    const auto stated = InvoiceData::plainAmount(
        xml.text(railway ? QStringLiteral("TaxAmount") : QStringLiteral("VatTaxAmount")));
    std::optional<QString> reckoned;
    if (railway) {
        reckoned = InvoiceData::passengerTax(*total);
    } else if (const auto fare = InvoiceData::plainAmount(xml.text(QStringLiteral("Fare")))) {
        const auto fuel = InvoiceData::plainAmount(xml.text(QStringLiteral("FuelSurcharge")));
        if (const auto carrying = InvoiceData::sum(*fare, fuel.value_or(QStringLiteral("0"))))
            reckoned = InvoiceData::passengerTax(*carrying);
    }
    invoice.tax = stated ? *stated : reckoned.value_or(QString());
    invoice.buyerTaxnum = purchaser(xml, QStringLiteral("UnifiedSocialCreditCodeOfPurchaser"));
    invoice.buyerName = xml.text(QStringLiteral("NameOfPurchaser"));
    if (railway) {
        const QString from = xml.text(QStringLiteral("DepartureStation"));
        const QString to = xml.text(QStringLiteral("DestinationStation"));
        QStringList parts;
        if (const QString train = xml.text(QStringLiteral("TrainNumber")); !train.isEmpty())
            parts << train;
        if (!from.isEmpty() || !to.isEmpty())
            parts << from + QStringLiteral("→") + to;
        invoice.trip = parts.join(QLatin1Char(' '));
    }
    return R::success(std::move(invoice));
}

} // namespace

Result<InvoiceData> XbrlInvoice::read(const XmlDocument& xml)
{
    using R = Result<InvoiceData>;
    if (!xml.text(QStringLiteral("ElectronicInvoiceRailwayETicketNumber")).isEmpty())
        return readTicket(xml, true);
    if (!xml.text(QStringLiteral("ElectronicInvoiceAirTransportReceiptNumber")).isEmpty())
        return readTicket(xml, false);
    const QString number = xml.text(QStringLiteral("NumberOfInvoice"));
    if (number.isEmpty())
        return R::failure(QStringLiteral("XBRL 文件中没有发票号码"));
    InvoiceData invoice;
    if (const QString wrong = invoice.setIdentity(xml.text(QStringLiteral("CodeOfInvoice")), number,
                                                  xml.text(QStringLiteral("DateOfIssue")));
        !wrong.isEmpty())
        return R::failure(wrong);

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
