#include "platform/console.h"
#include "platform/notice.h"

#include <QMessageBox>
#include <QString>

namespace platform {

bool presentNotice(const NoticeRequest& request)
{
    // Echoed as a diagnostic line, so a supervising process sees what the user is asked.
    console::line(QStringLiteral("[%1] %2").arg(QString::fromStdString(request.title),
                                                QString::fromStdString(request.text)));
    const bool okCancel = request.buttons == NoticeButtons::OkCancel;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(request.title),
                    QString::fromStdString(request.text),
                    okCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
    if (okCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    if (request.topMost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec() == QMessageBox::Ok;
}

} // namespace platform
