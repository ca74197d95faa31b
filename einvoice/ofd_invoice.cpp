#include "einvoice/ofd_invoice.h"

#include "einvoice/invoice_data.h"
#include "einvoice/qr_image.h"
#include "einvoice/read_control.h"
#include "einvoice/xml_document.h"
#include "einvoice/xml_invoice.h"
#include "einvoice/zip_archive.h"

#include <QHash>
#include <QImage>
#include <QRegularExpression>

#include <zip.h>

#include <algorithm>
#include <vector>

namespace {

struct Entry
{
    zip_uint64_t index;
    QString name;
    zip_uint64_t size;
};

// One entry's bytes, never more than its listed size.
std::optional<QByteArray> entryBytes(zip_t* archive, const Entry& entry)
{
    return zip_archive::entry(archive, qint64(entry.index), qint64(entry.size));
}

// A picture resource, wherever the document keeps it: issuers put them in
// Doc_0/Res/, in the pages' folders or directly in Doc_0/.
bool isImage(const QString& name)
{
    static const char* const kEndings[] = {".png", ".jpg", ".jpeg", ".bmp", ".jb2", ".jbig2"};
    for (const char* ending : kEndings)
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    return false;
}

// The fields of OFD.xml's custom data, by name.
QHash<QString, QString> customData(const XmlDocument& ofd)
{
    QHash<QString, QString> data;
    for (const XmlDocument::Element& e : ofd.elements())
        if (e.path.endsWith(QLatin1String("/CustomData")))
            data.insert(e.attribute(QStringLiteral("Name")), e.text);
    return data;
}

// The payload the invoice's own QR code would carry, from OFD.xml's custom
// data: for an invoice with a code the amount before tax (合计金额), for a
// fully digital one the total with tax (合计金额 + 合计税额; a tax-exempt
// invoice writes *** or no 合计税额, and its total is its amount).
// Its code and number must be digits, as a QR code has them.
std::optional<InvoiceData> fromCustomData(const QHash<QString, QString>& data)
{
    InvoiceData invoice;
    if (!invoice
             .setIdentity(data.value(QStringLiteral("发票代码")),
                          data.value(QStringLiteral("发票号码")),
                          data.value(QStringLiteral("开票日期")))
             .isEmpty() ||
        !invoice.setAmounts(data.value(QStringLiteral("合计金额")),
                            data.value(QStringLiteral("合计税额")), QString()))
        return std::nullopt;
    // The kind: special where the data says so, else ordinary; a code marks
    // the older electronic invoices (10, 08), none the fully digital ones.
    bool special = false;
    for (const QString& value : data)
        special = special || value.contains(QStringLiteral("专用发票"));
    invoice.typeCode = InvoiceData::typeOf(special, !invoice.code.isEmpty());
    invoice.buyerTaxnum = data.value(QStringLiteral("购买方纳税人识别号"));
    return invoice;
}

} // namespace

OfdInvoice::OfdInvoice(PayloadRule rule) : m_rule(std::move(rule)) {}

Result<OfdInvoice::Content> OfdInvoice::read(const QByteArray& bytes,
                                             const std::atomic<bool>* stop) const
{
    Result<std::vector<Content>> all = readAll(bytes, stop);
    if (!all)
        return Result<Content>::failure(all.error());
    return Result<Content>::success(std::move(all.value().front()));
}

Result<std::vector<OfdInvoice::Content>> OfdInvoice::readAll(const QByteArray& bytes,
                                                             const std::atomic<bool>* stop) const
{
    using R = Result<std::vector<Content>>;
    const zip_archive::Archive archive = zip_archive::open(bytes);
    if (!archive)
        return R::failure(QStringLiteral("文件已损坏或不是 OFD 文件"));

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count > kMaxEntries)
        return R::failure(QStringLiteral("OFD 文件的条目超过 %1 个").arg(kMaxEntries));
    std::vector<Entry> entries;
    qint64 unpacked = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
            continue;
        unpacked += static_cast<qint64>(std::min<zip_uint64_t>(st.size, kMaxUnpacked + 1));
        if (unpacked > kMaxUnpacked)
            return R::failure(QStringLiteral("OFD 文件解压后超过 50 MB"));
        entries.push_back({static_cast<zip_uint64_t>(i), QString::fromUtf8(st.name), st.size});
    }
    const auto find = [&entries](const QString& name) -> const Entry* {
        for (const Entry& e : entries)
            if (e.name.compare(name, Qt::CaseInsensitive) == 0)
                return &e;
        return nullptr;
    };
    const auto stopped = [stop] { return stop && stop->load(); };

    QHash<QString, QString> data;
    if (const Entry* root = find(QStringLiteral("OFD.xml")))
        if (const auto xml = entryBytes(archive.get(), *root))
            if (const auto document = XmlDocument::parse(*xml))
                data = customData(*document);
    const std::optional<InvoiceData> described = fromCustomData(data);

    // An invoice XML attached to the file (Attachs/: the older invoice's XML,
    // an XBRL instance of its accounting data, the accounts' XML).
    std::optional<InvoiceData> attached;
    for (const Entry& e : entries) {
        if (attached || stopped())
            break;
        if (!e.name.contains(QLatin1String("Attachs/"), Qt::CaseInsensitive) ||
            !e.name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            continue;
        if (const auto xml = entryBytes(archive.get(), e))
            if (const auto invoice = XmlInvoice::read(*xml))
                attached = *invoice;
    }

    // What the file's data adds to the invoice a payload names: the buyer,
    // the total with tax and a ticket's trip, from the data of the same number.
    const auto content = [&](const QString& payload, bool fromCode) {
        const QString number = InvoiceData::numberOf(payload);
        const bool ownData = described && described->number == number;
        const bool ownAttachment = attached && attached->number == number;
        Content c{payload, data.value(QStringLiteral("购买方纳税人识别号")), fromCode, {}, {}};
        if (c.buyerTaxnum.isEmpty() && ownAttachment)
            c.buyerTaxnum = attached->buyerTaxnum;
        c.totalWithTax = ownData ? described->totalWithTax
                                 : (ownAttachment ? attached->totalWithTax : QString());
        c.tax = ownData ? described->tax : (ownAttachment ? attached->tax : QString());
        c.trip = ownAttachment ? attached->trip : QString();
        return c;
    };

    // The QR codes, as the scanner would read them from the printed pages:
    // a file of several documents (Doc_0/, Doc_1/, …) may hold an invoice
    // each. The images of a file are decoded up to the pixels of one large page.
    static const QRegularExpression documentFolder(QStringLiteral("^Doc_(\\d+)/"),
                                                   QRegularExpression::CaseInsensitiveOption);
    std::vector<Content> invoices;
    double pixelsLeft = qr_image::kMaxPixels;
    for (const Entry& e : entries) {
        if (stopped())
            return R::failure(ReadControl::kCancelled);
        if (!isImage(e.name))
            continue;
        const auto resource = entryBytes(archive.get(), e);
        if (!resource)
            continue;
        const QImage picture = qr_image::read(*resource, pixelsLeft, stop);
        if (picture.isNull())
            continue;
        pixelsLeft -= qr_image::pixels(picture.size());
        for (const QString& text : qr_image::decode(picture)) {
            if (!m_rule(text).accepted())
                continue;
            const QString number = InvoiceData::numberOf(text);
            if (std::any_of(invoices.begin(), invoices.end(), [&number](const Content& c) {
                    return InvoiceData::numberOf(c.payload) == number;
                }))
                continue;
            Content c = content(text, true);
            const QRegularExpressionMatch folder = documentFolder.match(e.name);
            c.document = folder.hasMatch() ? folder.captured(1).toInt() + 1 : 0;
            invoices.push_back(std::move(c));
        }
    }
    if (invoices.size() == 1)
        invoices.front().document = 0;
    if (!invoices.empty())
        return R::success(std::move(invoices));

    // A picture of the code in the attachment comes before OFD.xml's data,
    // the attachment's fields after.
    if (attached && !attached->qrText.isEmpty())
        return R::success({content(attached->qrText, true)});
    if (described)
        return R::success({content(described->payload(), false)});
    if (attached)
        return R::success({content(attached->payload(), false)});
    return R::failure(QStringLiteral("文件中既没有发票二维码，也没有可读的发票数据"));
}
