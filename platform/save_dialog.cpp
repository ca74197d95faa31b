#include "platform/save_dialog.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace save_dialog {

std::optional<QString> ask(QWidget* owner, const FileDialogRequest& request)
{
    QFileDialog dialog(owner, request.caption, request.initialPath, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets the filter's, as on Windows.
    const auto suffix =
        QRegularExpression(QStringLiteral("\\(\\*\\.(\\w+)\\)")).match(request.filter);
    if (suffix.hasMatch())
        dialog.setDefaultSuffix(suffix.captured(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace save_dialog
