#pragma once

#include "platform/file_dialog_request.h"

#include <QString>

#include <optional>

class QWidget;

// The save-file dialog used by backup and export.
namespace save_dialog {

// Shows the dialog and returns the chosen path, or nullopt when the user
// cancelled. A name typed without an extension gets the filter's.
std::optional<QString> ask(QWidget* owner, const FileDialogRequest& request);

} // namespace save_dialog
