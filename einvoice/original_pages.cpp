#include "einvoice/original_pages.h"

#include "einvoice/pdf_invoice.h"

#include <poppler-qt5.h>

#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

constexpr double kPrintDpi = 150.0;

std::vector<original_pages::Page> pdfPages(const QByteArray& bytes)
{
    std::vector<original_pages::Page> pages;
    const std::unique_ptr<Poppler::Document> doc(Poppler::Document::loadFromData(bytes));
    if (!doc || doc->isLocked())
        return pages;
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    double pixelsLeft = PdfInvoice::kMaxPixels;
    for (int i = 0; i < std::min(doc->numPages(), PdfInvoice::kMaxPages); ++i) {
        const std::unique_ptr<Poppler::Page> page(doc->page(i));
        if (!page)
            continue;
        const double dpi =
            std::min(kPrintDpi, PdfInvoice::renderDpi(page->pageSizeF(), pixelsLeft));
        QImage image = page->renderToImage(dpi, dpi);
        if (image.isNull())
            continue;
        pixelsLeft -= double(image.width()) * image.height();
        pages.push_back({std::move(image), {}});
    }
    return pages;
}

// The payload's fields (type, code, number, amount, date, check code) and
// what else the file's data named.
QStringList fieldsOf(const QString& fileName, const InvoiceFile::Found& found)
{
    static const QRegularExpression separator(QStringLiteral("[,\\x{FF0C}]"));
    const QString& p = found.payload;
    QStringList lines{QStringLiteral("电子发票原件：") + fileName};
    const std::pair<const char*, int> parts[] = {
        {"发票代码：", 2}, {"发票号码：", 3}, {"金额：", 4}, {"开票日期：", 5}, {"校验码：", 6}};
    for (const auto& [caption, index] : parts)
        if (const QString v = p.section(separator, index, index); !v.isEmpty())
            lines << QString::fromUtf8(caption) + v;
    if (!found.totalWithTax.isEmpty())
        lines << QStringLiteral("价税合计：") + found.totalWithTax;
    if (!found.buyerTaxnum.isEmpty())
        lines << QStringLiteral("购买方纳税人识别号：") + found.buyerTaxnum;
    if (!found.trip.isEmpty())
        lines << QStringLiteral("行程：") + found.trip;
    lines << QStringLiteral("（据文件数据打印，非发票版式）");
    return lines;
}

} // namespace

std::vector<original_pages::Page>
original_pages::of(const QString& fileName, const QByteArray& bytes, const InvoiceFile& reader)
{
    switch (InvoiceFile::formOf(fileName, bytes.left(64))) {
    case InvoiceFile::Form::Pdf:
        if (auto pages = pdfPages(bytes); !pages.empty())
            return pages;
        break;
    case InvoiceFile::Form::Picture:
        if (QImage image = QImage::fromData(bytes); !image.isNull())
            return {{std::move(image), {}}};
        break;
    case InvoiceFile::Form::Ofd:
    case InvoiceFile::Form::Xml:
        break;
    }
    const InvoiceFile::Read read = reader.readBytes(fileName, bytes, ReadControl());
    if (!read.ok())
        return {{QImage(),
                 {QStringLiteral("电子发票原件：") + fileName,
                  QStringLiteral("无法读取：") + read.error()}}};
    return {{QImage(), fieldsOf(fileName, *read)}};
}
