#include "einvoice/pdf_invoice.h"

#include "einvoice/invoice_data.h"
#include "einvoice/pdf_attachments.h"
#include "einvoice/pdf_text.h"
#include "einvoice/xml_invoice.h"

#include <QImage>

#include <poppler-qt5.h>

#include <algorithm>
#include <cmath>
#include <memory>

PdfInvoice::PdfInvoice(PayloadRule rule) : m_rule(std::move(rule)) {}

double PdfInvoice::renderDpi(const QSizeF& pagePoints, double pixels)
{
    const double inches = (pagePoints.width() / 72.0) * (pagePoints.height() / 72.0);
    if (inches <= 0 || inches * kDotsPerInch * kDotsPerInch <= pixels)
        return kDotsPerInch;
    return std::sqrt(std::max(pixels, 0.0) / inches);
}

Result<PdfInvoice::Content> PdfInvoice::read(const QByteArray& bytes,
                                             const ReadControl& control) const
{
    using R = Result<Content>;
    Content found;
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
    // The attachment speaks only for the invoice of its own number.
    const auto withAttached = [&attached, &found](const QString& payload) {
        found.payload = payload;
        if (attached && attached->number == InvoiceData::numberOf(payload)) {
            found.buyerTaxnum = attached->buyerTaxnum;
            found.totalWithTax = attached->totalWithTax;
            found.tax = attached->tax;
            found.trip = attached->trip;
        }
        return R::success(found);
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
        for (const QString& code : texts)
            if (m_rule(code).accepted())
                return withAttached(code);
        return R::failure(QStringLiteral("二维码不是可接受的发票信息"));
    }
    if (attached) {
        found.from = attached->qrText.isEmpty() ? From::FileData : From::Code;
        return withAttached(attached->payload());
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
        found.from = From::TextLayer;
        found.payload = invoice->payload();
        found.buyerTaxnum = invoice->buyerTaxnum;
        found.totalWithTax = invoice->totalWithTax;
        found.tax = invoice->tax;
        return R::success(found);
    }
    return R::failure(QStringLiteral("文件中没有二维码"));
}
