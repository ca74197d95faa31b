#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <zip.h>

#include <algorithm>
#include <utility>
#include <vector>

// Sample e-invoices in the XML and OFD forms, made by the tests from the
// published field names: the accounts' XML with an EInvoice root, and an OFD
// archive written with libzip.
namespace testing_support {

struct XmlSample
{
    QString number = QStringLiteral("24322000000489101796");
    QString issueTime = QStringLiteral("2024-12-05");
    QString withoutTax = QStringLiteral("17699.12");
    QString tax = QStringLiteral("2300.88");
    QString withTax = QStringLiteral("20000.00");
    QString label = QStringLiteral("01");
    QString buyerIdNum = QStringLiteral("91330106MA2H8K3L7Q");
    QString prefix; // e.g. "fp:", declared with a namespace
    QString header; // put before the root, e.g. a DOCTYPE
    QString first;  // put first inside the root, before the invoice's own elements

    QByteArray bytes() const
    {
        const QString p = prefix;
        const auto el = [&p](const QString& name, const QString& inner) {
            return QStringLiteral("<%1%2>%3</%1%2>").arg(p, name, inner);
        };
        const QString ns =
            p.isEmpty()
                ? QString()
                : QStringLiteral(" xmlns:%1=\"urn:example:einvoice\"").arg(p.left(p.size() - 1));
        const QString xml =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + header +
            QStringLiteral("<%1EInvoice%2>").arg(p, ns) + first +
            el(QStringLiteral("Header"), el(QStringLiteral("EIid"), number) +
                                             el(QStringLiteral("InherentLabel"),
                                                el(QStringLiteral("GeneralOrSpecialVAT"),
                                                   el(QStringLiteral("LabelCode"), label)))) +
            el(QStringLiteral("EInvoiceData"),
               el(QStringLiteral("SellerInformation"),
                  el(QStringLiteral("SellerIdNum"), QStringLiteral("91320000000000001A")) +
                      el(QStringLiteral("SellerName"), QStringLiteral("示例销售有限公司"))) +
                   el(QStringLiteral("BuyerInformation"),
                      el(QStringLiteral("BuyerIdNum"), buyerIdNum) +
                          el(QStringLiteral("BuyerName"), QStringLiteral("杭州示例科技有限公司"))) +
                   el(QStringLiteral("BasicInformation"),
                      el(QStringLiteral("TotalAmWithoutTax"), withoutTax) +
                          el(QStringLiteral("TotalTaxAm"), tax) +
                          el(QStringLiteral("TotalTax-includedAmount"), withTax))) +
            el(QStringLiteral("TaxSupervisionInfo"),
               el(QStringLiteral("InvoiceNumber"), number) +
                   el(QStringLiteral("IssueTime"), issueTime)) +
            QStringLiteral("</%1EInvoice>").arg(p);
        return xml.toUtf8();
    }
};

// The older e-invoice's XML, root eInvoice in the fp: namespace, as it is
// attached to OFD files (Doc_0/Attachs/original_invoice.xml) or handed out
// alone: the fields, and GraphCode, a base64 PNG of the invoice's QR code.
struct OlderXmlSample
{
    QString code = QStringLiteral("033002100611");
    QString number = QStringLiteral("05214427");
    QString typeCode = QStringLiteral("10");
    QString issueDate = QStringLiteral("2022年05月05日");
    QString tax = QStringLiteral("15.32");
    QString withTax = QStringLiteral("526.00");
    QString buyerTaxId = QStringLiteral("91330106MA2H8K3L7Q");
    QByteArray graphCode; // the PNG's bytes; none when empty

    QByteArray bytes() const
    {
        const auto el = [](const QString& name, const QString& inner) {
            return QStringLiteral("<fp:%1>%2</fp:%1>").arg(name, inner);
        };
        const QString xml =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<fp:eInvoice xmlns:fp=\"urn:example:einvoice:2019\">") +
            el(QStringLiteral("Header"), el(QStringLiteral("InvoiceCode"), code) +
                                             el(QStringLiteral("InvoiceNo"), number) +
                                             el(QStringLiteral("TypeCode"), typeCode) +
                                             el(QStringLiteral("IssueDate"), issueDate)) +
            el(QStringLiteral("Buyer"),
               el(QStringLiteral("BuyerName"), QStringLiteral("杭州示例科技有限公司")) +
                   el(QStringLiteral("BuyerTaxID"), buyerTaxId)) +
            el(QStringLiteral("Seller"),
               el(QStringLiteral("SellerName"), QStringLiteral("示例销售有限公司")) +
                   el(QStringLiteral("SellerTaxID"), QStringLiteral("91320000000000001A"))) +
            el(QStringLiteral("TaxTotalAmount"), tax) +
            el(QStringLiteral("TaxInclusiveTotalAmount"), withTax) +
            (graphCode.isEmpty()
                 ? QString()
                 : el(QStringLiteral("GraphCode"), QString::fromLatin1(graphCode.toBase64()))) +
            QStringLiteral("</fp:eInvoice>");
        return xml.toUtf8();
    }
};

// An XBRL instance of the accounting data of an electronic voucher, as the
// Ministry of Finance's standard has them: root xbrli:xbrl with its schema
// reference, a context and a unit, then the facts in the taxonomy's
// namespace, numeric ones with their unit and decimals. The default facts
// are an ordinary e-invoice with a code, as one is attached to its OFD
// (Doc_0/Attachs/inv_ord_issuer_<date>_<unique>.xml).
struct XbrlSample
{
    QString taxonomy = QStringLiteral("urn:example:xbrl:2021-11-30:inv");
    std::vector<std::pair<QString, QString>> facts = {
        {"TypeOfInvoice", "增值税电子普通发票"},
        {"CodeOfInvoice", "033002100611"},
        {"NumberOfInvoice", "05214427"},
        {"DateOfIssue", "2022-09-01"},
        {"IdentifyingCode", "61245386712049312873"},
        {"NameOfPurchaser", "杭州示例科技有限公司"},
        {"TaxpayerIdentificationNumberUnifiedSocialCreditCodeOfPurchaser", "91330106MA2H8K3L7Q"},
        {"TotalAmountExcludingTax", "510.68"},
        {"TotalTaxAmount", "15.32"},
        {"TaxIncludedAmountInFigures", "526.00"}};

    void set(const QString& name, const QString& value)
    {
        for (auto& fact : facts)
            if (fact.first == name) {
                fact.second = value;
                return;
            }
        facts.emplace_back(name, value);
    }
    void drop(const QString& name)
    {
        facts.erase(std::remove_if(facts.begin(), facts.end(),
                                   [&name](const auto& f) { return f.first == name; }),
                    facts.end());
    }

    QByteArray bytes() const
    {
        QString body;
        for (const auto& [name, value] : facts) {
            const bool numeric =
                name.contains(QLatin1String("Amount")) || name == QLatin1String("Fare") ||
                name.endsWith(QLatin1String("Fund")) || name.endsWith(QLatin1String("Surcharge"));
            body +=
                QStringLiteral("<t:%1 contextRef=\"c1\"%2>%3</t:%1>")
                    .arg(name,
                         numeric ? QStringLiteral(" unitRef=\"CNY\" decimals=\"2\"") : QString(),
                         value);
        }
        return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<xbrli:xbrl xmlns:xbrli=\"http://www.xbrl.org/2003/instance\" "
                               "xmlns:link=\"http://www.xbrl.org/2003/linkbase\" "
                               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                               "xmlns:iso4217=\"http://www.xbrl.org/2003/iso4217\" xmlns:t=\"") +
                taxonomy +
                QStringLiteral(
                    "\"><link:schemaRef xlink:type=\"simple\" xlink:href=\"taxonomy.xsd\"/>"
                    "<xbrli:context id=\"c1\"><xbrli:entity><xbrli:identifier "
                    "scheme=\"http://www.example.org/uscc\">91320000000000001A</xbrli:identifier>"
                    "</xbrli:entity><xbrli:period><xbrli:instant>2022-09-01</xbrli:instant>"
                    "</xbrli:period></xbrli:context><xbrli:unit id=\"CNY\"><xbrli:measure>"
                    "iso4217:CNY</xbrli:measure></xbrli:unit>") +
                body + QStringLiteral("</xbrli:xbrl>"))
            .toUtf8();
    }
};

// A railway e-ticket's XBRL instance, as 12306 attaches it to its PDF and OFD.
inline XbrlSample railwaySample()
{
    XbrlSample s;
    s.taxonomy = QStringLiteral("urn:example:xbrl:2021-11-30:rai");
    s.facts = {{"TypeOfVoucher", "电子发票（铁路电子客票）"},
               {"ElectronicInvoiceRailwayETicketNumber", "24119000000012345678"},
               {"DateOfIssue", "2026-11-20"},
               {"Fare", "553.00"},
               {"TotalAmountExcludingTax", "507.34"},
               {"TaxAmount", "45.66"},
               {"NameOfPurchaser", "杭州示例科技有限公司"},
               {"UnifiedSocialCreditCodeOfPurchaser", "91330106MA2H8K3L7Q"},
               {"DepartureStation", "杭州东"},
               {"DestinationStation", "北京南"},
               {"TrainNumber", "G20"}};
    return s;
}

// An air itinerary's, with the itinerary's QR code text among its facts.
inline XbrlSample airSample()
{
    XbrlSample s;
    s.taxonomy = QStringLiteral("urn:example:xbrl:2021-11-30:atr");
    s.facts = {{"ElectronicInvoiceAirTransportReceiptNumber", "26327000000098765432"},
               {"QrCode", "01,61,,26327000000098765432,1290.00,20261121,,7F3C"},
               {"IssueDate", "2026-11-21"},
               {"TotalAmount", "1290.00"},
               {"Fare", "1130.00"},
               {"FuelSurcharge", "110.00"},
               {"CivilAviationDevelopmentFund", "50.00"},
               {"VatTaxAmount", "93.30"},
               {"IssuingStatus", "正常"},
               {"NameOfPurchaser", "杭州示例科技有限公司"},
               {"UnifiedSocialCreditCodeOfPurchaser", "91330106MA2H8K3L7Q"}};
    return s;
}

using ZipEntries = std::vector<std::pair<QString, QByteArray>>;

// A ZIP archive holding `entries`, as an OFD file is.
inline QByteArray zipArchive(const ZipEntries& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    for (const auto& [name, bytes] : entries) {
        // libzip copies the bytes when it writes the archive at zip_close.
        zip_source_t* s = zip_source_buffer(archive, bytes.constData(),
                                            static_cast<zip_uint64_t>(bytes.size()), 0);
        zip_file_add(archive, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
    }
    zip_close(archive);
    QByteArray out;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    out.resize(static_cast<int>(size));
    zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// OFD.xml with custom data, name and value each.
inline QByteArray ofdRoot(const std::vector<std::pair<QString, QString>>& customData)
{
    QString data;
    for (const auto& [name, value] : customData)
        data += QStringLiteral("<ofd:CustomData Name=\"%1\">%2</ofd:CustomData>").arg(name, value);
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" Version=\"1.0\" "
                           "DocType=\"OFD\"><ofd:DocBody><ofd:DocInfo><ofd:DocID>x</ofd:DocID>"
                           "<ofd:CustomDatas>") +
            data +
            QStringLiteral("</ofd:CustomDatas></ofd:DocInfo><ofd:DocRoot>Doc_0/Document.xml"
                           "</ofd:DocRoot></ofd:DocBody></ofd:OFD>"))
        .toUtf8();
}

inline QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

} // namespace testing_support
