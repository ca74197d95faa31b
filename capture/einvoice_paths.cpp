#include "capture/einvoice_paths.h"

#include "platform/paths.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace einvoice_paths {

namespace {

// The forms read: e-invoice files and pictures of printed invoices.
const char* const kSuffixes[] = {"pdf", "ofd", "xml", "png", "jpg", "jpeg"};

bool isRead(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char* s : kSuffixes)
        if (suffix == QLatin1String(s))
            return true;
    return false;
}

} // namespace

QStringList dropped(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && isRead(url.toLocalFile()))
            paths << url.toLocalFile();
    return paths;
}

void acceptDrag(QDragEnterEvent* event)
{
    if (!dropped(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

QStringList takeDrop(QDropEvent* event)
{
    QStringList paths = dropped(event->mimeData());
    if (!paths.isEmpty())
        event->acceptProposedAction();
    return paths;
}

FileDialogRequest openRequest()
{
    return {QStringLiteral("打开电子发票"), paths::inWorkingFolder(QString()),
            QStringLiteral("电子发票 (*.pdf *.ofd *.xml *.png *.jpg *.jpeg)")};
}

} // namespace einvoice_paths
