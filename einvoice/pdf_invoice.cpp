#include "einvoice/pdf_invoice.h"

#include "einvoice/blockchain_link.h"
#include "einvoice/invoice_data.h"
#include "einvoice/pdf_attachments.h"
#include "einvoice/pdf_streams.h"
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
    Result<std::vector<Content>> all = readAll(bytes, control);
    if (!all)
        return Result<Content>::failure(all.error());
    return Result<Content>::success(std::move(all.value().front()));
}

Result<std::vector<PdfInvoice::Content>> PdfInvoice::readAll(const QByteArray& bytes,
                                                             const ReadControl& control) const
{
    using R = Result<std::vector<Content>>;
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
    const auto withAttached = [&attached](Content found) {
        if (attached && attached->number == InvoiceData::numberOf(found.payload)) {
            found.buyerTaxnum = attached->buyerTaxnum;
            found.totalWithTax = attached->totalWithTax;
            found.tax = attached->tax;
            found.trip = attached->trip;
        }
        return found;
    };
    const auto pageText = [&doc](int i) {
        const std::unique_ptr<Poppler::Page> page(doc->page(i));
        return page ? page->text(QRectF()).left(pdf_text::kMaxPageChars) : QString();
    };

    // Every page's invoice, in page order: a file may hold several (merged
    // by its owner); a page repeating an invoice already found adds none.
    std::vector<Content> invoices;
    QString refused; // why a page's code was no invoice, where one was not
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
        std::optional<Content> onPage;
        for (const QString& code : texts) {
            if (m_rule(code).accepted()) {
                Content c;
                c.payload = code;
                onPage = withAttached(std::move(c));
                break;
            }
            if (const auto link = blockchain_link::parse(code)) {
                // The link names the number and total; the page's text the rest.
                const Result<InvoiceData> invoice = blockchain_link::invoiceOf(*link, pageText(i));
                if (!invoice) {
                    refused = invoice.error();
                    continue;
                }
                Content c;
                c.payload = invoice->payload();
                c.from = From::TextLayer;
                c.buyerTaxnum = invoice->buyerTaxnum;
                c.totalWithTax = invoice->totalWithTax;
                c.tax = invoice->tax;
                c.typeName = blockchain_link::kTypeName;
                c.link = code.trimmed();
                onPage = std::move(c);
                break;
            }
        }
        if (!onPage) {
            if (refused.isEmpty())
                refused = QStringLiteral("二维码不是可接受的发票信息");
            continue;
        }
        onPage->page = i + 1;
        const QString number = InvoiceData::numberOf(onPage->payload);
        if (std::none_of(invoices.begin(), invoices.end(), [&number](const Content& c) {
                return InvoiceData::numberOf(c.payload) == number;
            }))
            invoices.push_back(std::move(*onPage));
    }
    if (!invoices.empty())
        return R::success(std::move(invoices));
    if (!refused.isEmpty())
        return R::failure(refused);
    if (attached) {
        Content found;
        found.payload = attached->payload();
        found.from = attached->qrText.isEmpty() ? From::FileData : From::Code;
        return R::success({withAttached(std::move(found))});
    }
    // No code: the printed text of the same pages, a page's text bounded.
    QString text;
    for (int i = 0; i < pages; ++i) {
        if (control.stopped())
            return R::failure(ReadControl::kCancelled);
        text += pageText(i) + QLatin1Char('\n');
    }
    // A text layer of noise (or none) where the pages show text: a font
    // neither embedded nor mapped to Unicode, the bytes GBK (12306's tickets).
    auto invoice = pdf_text::invoiceOf(text);
    if (!invoice)
        invoice = pdf_text::invoiceOf(pdf_streams::gbkText(bytes, kMaxContentBytes));
    if (invoice) {
        Content found;
        found.from = From::TextLayer;
        found.payload = invoice->payload();
        found.buyerTaxnum = invoice->buyerTaxnum;
        found.totalWithTax = invoice->totalWithTax;
        found.tax = invoice->tax;
        return R::success({std::move(found)});
    }
    return R::failure(QStringLiteral("文件中没有二维码"));
}
