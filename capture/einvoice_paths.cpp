#include "capture/einvoice_paths.h"

#include "platform/paths.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace einvoice_paths {

QStringList dropped(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
        if (url.isLocalFile() && (suffix == QLatin1String("pdf") ||
                                  suffix == QLatin1String("ofd") || suffix == QLatin1String("xml")))
            paths << url.toLocalFile();
    }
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
            QStringLiteral("电子发票 (*.pdf *.ofd *.xml)")};
}

} // namespace einvoice_paths
