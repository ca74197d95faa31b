#include "sheets/print_preview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace print_preview {

void show(QWidget* owner, const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, owner);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter* p) { document.print(p); });
    preview.exec();
}

} // namespace print_preview
