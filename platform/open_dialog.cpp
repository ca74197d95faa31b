#include "platform/open_dialog.h"

#include <QFileDialog>

namespace OpenDialog {

QStringList askPaths(QWidget* owner, const FileDialogRequest& request)
{
    return QFileDialog::getOpenFileNames(owner, request.caption, request.initialPath,
                                         request.filter);
}

} // namespace OpenDialog
