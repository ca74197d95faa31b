#include "platform/acknowledge_box.h"

#include "platform/console.h"
#include "platform/held_scans.h"
#include "platform/scan_holder.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace acknowledge_box {

bool show(const platform::NoticeRequest& request)
{
    console::line(QStringLiteral("[%1] %2").arg(QString::fromStdString(request.title),
                                                QString::fromStdString(request.text)));
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(request.title),
                    QString::fromStdString(request.text), QMessageBox::NoButton);
    QPushButton* understood = box.addButton(QStringLiteral("知道了"), QMessageBox::ActionRole);
    // Neither default nor auto-default (nor an accept button, which a button
    // box makes default when shown): Enter presses nothing in the box.
    understood->setAutoDefault(false);
    understood->setDefault(false);
    box.setEscapeButton(understood);
    if (request.topMost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QApplication::beep();
    // A scan typed meanwhile closes nothing and is taken afterwards.
    QStringList scans;
    bool lastEnded = true;
    {
        const ScanHolder holder(&box);
        box.exec();
        scans = holder.scans();
        lastEnded = holder.lastEnded();
    }
    held_scans::handOn(scans, lastEnded);
    return true;
}

} // namespace acknowledge_box
