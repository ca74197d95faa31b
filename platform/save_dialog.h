#pragma once

#include <QString>

#include <optional>

class QWidget;

// The save-file dialog used by backup and export.
struct SaveDialogRequest
{
    QString caption;
    QString initialPath;
    QString filter;
};

namespace SaveDialog {

// Shows the dialog and returns the chosen path, or nullopt when the user
// cancelled. A name typed without an extension gets the filter's.
std::optional<QString> ask(QWidget* owner, const SaveDialogRequest& request);

} // namespace SaveDialog
