#include "platform/acknowledge_box.h"
#include "platform/console.h"
#include "platform/held_scans.h"
#include "platform/notice.h"
#include "platform/scan_holder.h"

#include <QMessageBox>
#include <QString>

namespace platform {

bool presentNotice(const NoticeRequest& request)
{
    // Echoed as a diagnostic line, so a supervising process sees what the user is asked.
    console::line(QStringLiteral("[%1] %2").arg(QString::fromStdString(request.title),
                                                QString::fromStdString(request.text)));
    if (request.buttons == NoticeButtons::Acknowledge)
        return acknowledge_box::show(request);
    const bool doubt = request.buttons == NoticeButtons::Doubt;
    const bool okCancel = request.buttons == NoticeButtons::OkCancel || doubt;
    const bool yesNo = request.buttons == NoticeButtons::YesNo;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (okCancel)
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    else if (yesNo)
        buttons = QMessageBox::Yes | QMessageBox::No;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(request.title),
                    QString::fromStdString(request.text), buttons);
    if (okCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    if (doubt)
        box.setDefaultButton(QMessageBox::Cancel);
    if (yesNo) { // a question about a doubt: Enter alone keeps to the safe side
        box.setEscapeButton(QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
    }
    if (request.topMost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A scan typed meanwhile answers nothing and is taken afterwards.
    int answer = 0;
    QStringList scans;
    bool lastEnded = true;
    {
        const ScanHolder holder(&box);
        answer = box.exec();
        scans = holder.scans();
        lastEnded = holder.lastEnded();
    }
    held_scans::handOn(scans, lastEnded);
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

} // namespace platform
