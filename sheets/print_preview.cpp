#include "sheets/print_preview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace print_preview {

void show(QWidget* owner, const QString& html, const QString& name)
{
    QTextDocument document;
    document.setHtml(html);
    QPrinter printer(QPrinter::HighResolution);
    if (!name.isEmpty())
        printer.setDocName(name);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, owner);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter* p) { document.print(p); });
    preview.exec();
}

} // namespace print_preview
