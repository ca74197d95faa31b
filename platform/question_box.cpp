#include "platform/question_box.h"

#include "platform/console.h"
#include "platform/held_scans.h"
#include "platform/scan_holder.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

namespace question_box {

bool ask(const platform::NoticeRequest& request)
{
    console::line(QStringLiteral("[%1] %2").arg(QString::fromStdString(request.title),
                                                QString::fromStdString(request.text)));
    const bool yesNo = request.buttons == platform::NoticeButtons::YesNo;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(request.title),
                    QString::fromStdString(request.text), QMessageBox::NoButton);
    QPushButton* go = box.addButton(yesNo ? QStringLiteral("是") : QStringLiteral("确定"),
                                    QMessageBox::AcceptRole);
    QPushButton* safe = box.addButton(yesNo ? QStringLiteral("否") : QStringLiteral("取消"),
                                      QMessageBox::RejectRole);
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    if (request.topMost)
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The default button takes the focus only when nothing else has it.
    QTimer::singleShot(0, safe, [safe] { safe->setFocus(Qt::OtherFocusReason); });
    bool answer = false;
    QStringList scans;
    bool lastEnded = true;
    {
        const ScanHolder holder(&box);
        box.exec();
        answer = box.clickedButton() == go;
        scans = holder.scans();
        lastEnded = holder.lastEnded();
    }
    held_scans::handOn(scans, lastEnded);
    return answer;
}

} // namespace question_box
