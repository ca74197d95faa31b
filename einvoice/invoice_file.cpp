#include "einvoice/invoice_file.h"

#include "einvoice/invoice_data.h"
#include "einvoice/ofd_invoice.h"
#include "einvoice/pdf_attachments.h"
#include "einvoice/pdf_text.h"
#include "einvoice/qr_image.h"
#include "einvoice/xml_invoice.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <poppler-qt5.h>

#include <algorithm>
#include <cmath>
#include <memory>

InvoiceFile::InvoiceFile(PayloadRule rule) : m_rule(std::move(rule)) {}

double InvoiceFile::renderDpi(const QSizeF& pagePoints, double pixels)
{
    const double inches = (pagePoints.width() / 72.0) * (pagePoints.height() / 72.0);
    if (inches <= 0 || inches * kDotsPerInch * kDotsPerInch <= pixels)
        return kDotsPerInch;
    return std::sqrt(std::max(pixels, 0.0) / inches);
}

InvoiceFile::Read InvoiceFile::read(const QString& path) const
{
    return read(path, Control());
}

InvoiceFile::Read InvoiceFile::read(const QString& path, const Control& control) const
{
    const QFileInfo info(path);
    if (!info.isFile())
        return Read::failure(QStringLiteral("文件不存在"));
    if (info.size() > kMaxBytes)
        return Read::failure(QStringLiteral("文件超过 20 MB"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Read::failure(QStringLiteral("文件无法打开：") + file.errorString());
    QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) // grown since it was looked at
        return Read::failure(QStringLiteral("文件超过 20 MB"));
    return readBytes(info.fileName(), std::move(bytes), control);
}

InvoiceFile::Read InvoiceFile::readBytes(const QString& fileName, QByteArray bytes,
                                         const Control& control) const
{
    Found found;
    found.fileName = fileName;
    found.bytes = std::move(bytes);
    Result<QString> payload;
    switch (formOf(fileName, found.bytes.left(1024))) {
    case Form::Pdf:
        payload = readPdf(found.bytes, control, found);
        break;
    case Form::Picture:
        payload = readPicture(found.bytes);
        break;
    case Form::Xml: {
        const Result<InvoiceData> invoice = XmlInvoice::read(found.bytes);
        if (!invoice)
            return Read::failure(invoice.error());
        payload = accepted(invoice->payload());
        found.buyerTaxnum = invoice->buyerTaxnum;
        found.totalWithTax = invoice->totalWithTax;
        found.trip = invoice->trip;
        found.source = invoice->qrText.isEmpty() ? Source::FileData : Source::QrCode;
        break;
    }
    case Form::Ofd: {
        const Result<OfdInvoice::Content> content =
            OfdInvoice(m_rule).read(found.bytes, control.stop);
        if (!content)
            return Read::failure(content.error());
        payload = accepted(content->payload);
        found.buyerTaxnum = content->buyerTaxnum;
        found.totalWithTax = content->totalWithTax;
        found.trip = content->trip;
        found.source = content->fromCode ? Source::QrCode : Source::FileData;
        break;
    }
    }
    if (!payload)
        return Read::failure(payload.error());
    found.payload = *payload;
    return Read::success(std::move(found));
}

QString InvoiceFile::sourceName(Source source)
{
    switch (source) {
    case Source::FileData:
        return QStringLiteral("文件数据");
    case Source::TextLayer:
        return QStringLiteral("文字层");
    case Source::QrCode:
        break;
    }
    return QStringLiteral("二维码");
}

QString InvoiceFile::contentExtension(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(1024);
    if (head.startsWith("PK\x03\x04"))
        return QStringLiteral(".ofd");
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return QStringLiteral(".png");
    if (head.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral(".jpg");
    if (head.contains("%PDF-")) // as readers find it: within the first kilobyte
        return QStringLiteral(".pdf");
    const QByteArray start =
        head.startsWith("\xEF\xBB\xBF") ? head.mid(3).trimmed() : head.trimmed();
    if (start.startsWith("<?xml") || start.startsWith("<"))
        return QStringLiteral(".xml");
    return QString();
}

InvoiceFile::Form InvoiceFile::formOf(const QString& path, const QByteArray& head)
{
    if (head.startsWith("PK\x03\x04"))
        return Form::Ofd;
    if (head.contains("%PDF-"))
        return Form::Pdf;
    if (head.startsWith("\x89PNG\r\n\x1A\n") || head.startsWith("\xFF\xD8\xFF"))
        return Form::Picture;
    const QByteArray start =
        head.startsWith("\xEF\xBB\xBF") ? head.mid(3).trimmed() : head.trimmed();
    if (start.startsWith('<'))
        return Form::Xml;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ofd"))
        return Form::Ofd;
    if (suffix == QLatin1String("xml"))
        return Form::Xml;
    if (suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
        suffix == QLatin1String("jpeg"))
        return Form::Picture;
    return Form::Pdf;
}

Result<QString> InvoiceFile::accepted(const QString& payload) const
{
    const PayloadVerdict verdict = m_rule(payload);
    switch (verdict.kind) {
    case PayloadVerdict::Kind::Accepted:
        return Result<QString>::success(payload);
    case PayloadVerdict::Kind::TypeNotEnabled:
        return Result<QString>::failure(QStringLiteral("发票类型未启用：") + verdict.type);
    case PayloadVerdict::Kind::NotInvoice:
        break;
    }
    return Result<QString>::failure(verdict.reason);
}

Result<QString> InvoiceFile::readPdf(const QByteArray& bytes, const Control& control,
                                     Found& found) const
{
    using R = Result<QString>;
    const std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(bytes));
    if (!doc)
        return R::failure(QStringLiteral("文件已损坏或不是 PDF 文件"));
    if (doc->isLocked())
        return R::failure(QStringLiteral("文件已加密"));

    // An invoice's data attached to the PDF (the railway's tickets attach
    // their XBRL): it names the buyer and the trip, and is the invoice where
    // no code decodes.
    // Poppler names the attachments; their bytes are read bounded by what
    // they inflate to (pdf_attachments), never by the size the PDF declares.
    std::optional<InvoiceData> attached;
    bool namesXml = false;
    if (doc->hasEmbeddedFiles())
        for (const Poppler::EmbeddedFile* file : doc->embeddedFiles())
            namesXml =
                namesXml || (file && file->isValid() &&
                             file->name().endsWith(QLatin1String(".xml"), Qt::CaseInsensitive));
    if (namesXml)
        for (const QByteArray& file : pdf_attachments::read(bytes, kMaxAttachedBytes)) {
            if (const auto invoice = XmlInvoice::read(file)) {
                attached = *invoice;
                break;
            }
        }
    const auto withAttached = [&attached, &found](Result<QString> payload) {
        if (payload && attached && attached->number == InvoiceData::numberOf(*payload)) {
            found.buyerTaxnum = attached->buyerTaxnum;
            found.totalWithTax = attached->totalWithTax;
            found.trip = attached->trip;
        }
        return payload;
    };

    const int pages = std::min(doc->numPages(), kMaxPages);
    double pixelsLeft = kMaxPixels; // for the whole file: large pages do not add up
    for (int i = 0; i < pages && pixelsLeft >= kMinPagePixels; ++i) {
        if (control.stopped())
            return R::failure(ReadControl::kCancelled);
        if (control.page)
            control.page(i);
        const std::unique_ptr<Poppler::Page> page(doc->page(i));
        if (!page)
            continue;
        const double dpi = renderDpi(page->pageSizeF(), pixelsLeft);
        const QImage image = page->renderToImage(
            dpi, dpi, -1, -1, -1, -1, Poppler::Page::Rotate0, nullptr, nullptr,
            [](const QVariant& stop) {
                const auto* flag = static_cast<const std::atomic<bool>*>(stop.value<void*>());
                return flag && flag->load();
            },
            QVariant::fromValue(static_cast<void*>(const_cast<std::atomic<bool>*>(control.stop))));
        if (control.stopped())
            return R::failure(ReadControl::kCancelled);
        pixelsLeft -= double(image.width()) * image.height();
        const QStringList texts = qr_image::decode(image);
        if (texts.isEmpty())
            continue; // no code on this page: try the next
        return withAttached(firstAccepted(texts));
    }
    if (attached) {
        found.source = attached->qrText.isEmpty() ? Source::FileData : Source::QrCode;
        return withAttached(accepted(attached->payload()));
    }
    // No code: the printed text of the same pages, a page's text bounded.
    QString text;
    for (int i = 0; i < pages; ++i) {
        if (control.stopped())
            return R::failure(ReadControl::kCancelled);
        if (const std::unique_ptr<Poppler::Page> page(doc->page(i)); page)
            text += page->text(QRectF()).left(pdf_text::kMaxPageChars) + QLatin1Char('\n');
    }
    if (const auto invoice = pdf_text::invoiceOf(text)) {
        found.source = Source::TextLayer;
        found.buyerTaxnum = invoice->buyerTaxnum;
        found.totalWithTax = invoice->totalWithTax;
        return accepted(invoice->payload());
    }
    return R::failure(QStringLiteral("文件中没有二维码"));
}

Result<QString> InvoiceFile::readPicture(const QByteArray& bytes) const
{
    const QImage picture = qr_image::read(bytes, kMaxPixels);
    if (picture.isNull())
        return Result<QString>::failure(QStringLiteral("文件不是可读的图片，或超过 %1 万像素")
                                            .arg(kMaxPixels / 1e4, 0, 'f', 0));
    const QStringList texts = qr_image::decode(picture);
    if (texts.isEmpty())
        return Result<QString>::failure(QStringLiteral("图片中没有二维码"));
    return firstAccepted(texts);
}

Result<QString> InvoiceFile::firstAccepted(const QStringList& texts) const
{
    for (const QString& text : texts)
        if (m_rule(text).accepted())
            return Result<QString>::success(text);
    return Result<QString>::failure(QStringLiteral("二维码不是可接受的发票信息"));
}

QString InvoiceFile::failureNotice(const QString& path, const QString& failure)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString what = suffix == QLatin1String("xml") || suffix == QLatin1String("ofd")
                             ? QStringLiteral("未能从文件中读取发票信息：")
                             : QStringLiteral("未能从文件中读取发票二维码：");
    return what + QFileInfo(path).fileName() + QStringLiteral("，") + failure;
}
