#include "sheets/print_preview.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace print_preview {

namespace {

// An original in `cell`: the picture scaled to fit and centred, or its
// fields as lines of text.
void drawOriginal(QPainter& painter, const original_pages::Page& page, const QRectF& cell)
{
    if (!page.image.isNull()) {
        QSizeF size = page.image.size();
        size.scale(cell.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), size);
        target.moveCenter(cell.center());
        painter.drawImage(target, page.image);
        return;
    }
    QFont font = painter.font();
    font.setPointSizeF(11);
    painter.setFont(font);
    painter.drawRect(cell);
    const QRectF text = cell.adjusted(cell.width() / 20, cell.height() / 20, -cell.width() / 20,
                                      -cell.height() / 20);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     page.fields.join(QLatin1Char('\n')));
}

} // namespace

void paint(QPrinter* printer, const QString& html, const Originals& originals)
{
    QTextDocument document;
    document.documentLayout()->setPaintDevice(printer);
    document.setHtml(html);
    QPainter painter(printer);
    if (!painter.isActive())
        return;
    const QRectF sheet = printer->pageRect(QPrinter::DevicePixel);
    document.setPageSize(sheet.size());
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            printer->newPage();
        painter.save();
        painter.translate(0, -i * sheet.height());
        document.drawContents(&painter,
                              QRectF(0, i * sheet.height(), sheet.width(), sheet.height()));
        painter.restore();
    }
    // Two invoices to a page, one above the other.
    for (size_t i = 0; i < originals.size(); ++i) {
        if (i % 2 == 0)
            printer->newPage();
        const QRectF& page = sheet;
        const qreal half = page.height() / 2;
        const qreal gap = half / 30;
        const QRectF cell(0, (i % 2) * half + gap, page.width(), half - 2 * gap);
        drawOriginal(painter, originals[i], cell);
    }
}

void show(QWidget* owner, const QString& html, const QString& name, const Originals& originals)
{
    // A sheet alone lies on its side, for its many columns; with the
    // invoices after it the pages stand, two invoices to each.
    const auto orientation = originals.empty() ? QPageLayout::Landscape : QPageLayout::Portrait;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation);
    if (!name.isEmpty())
        printer.setDocName(name);
    QPrintPreviewDialog preview(&printer, owner);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&html, &originals](QPrinter* p) { paint(p, html, originals); });
    preview.exec();
}

} // namespace print_preview
