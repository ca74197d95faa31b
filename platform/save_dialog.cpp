#include "platform/save_dialog.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace save_dialog {

std::optional<QString> ask(QWidget* owner, const FileDialogRequest& request)
{
    QFileDialog dialog(owner, request.caption, request.initialPath, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets the chosen filter's, as on Windows.
    const auto useSuffixOf = [&dialog](const QString& filter) {
        const auto suffix = QRegularExpression(QStringLiteral("\\(\\*\\.(\\w+)")).match(filter);
        if (suffix.hasMatch())
            dialog.setDefaultSuffix(suffix.captured(1));
    };
    useSuffixOf(request.filter);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, useSuffixOf);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace save_dialog
