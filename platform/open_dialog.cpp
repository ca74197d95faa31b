#include "platform/open_dialog.h"

#include <QFileDialog>

namespace open_dialog {

QStringList askPaths(QWidget* owner, const FileDialogRequest& request)
{
    return QFileDialog::getOpenFileNames(owner, request.caption, request.initialPath,
                                         request.filter);
}

} // namespace open_dialog
