#include "platform/progress_box.h"

#include <QProgressDialog>

std::unique_ptr<QProgressDialog> progress_box::make(QWidget* parent, const QString& title,
                                                    const QString& text, const QString& stop,
                                                    int maximum)
{
    auto box = std::make_unique<QProgressDialog>(text, stop, 0, maximum, parent);
    box->setWindowTitle(title);
    box->setMinimumDuration(500);
    box->setAutoClose(false);
    box->setAutoReset(false);
    box->setValue(0);
    return box;
}
