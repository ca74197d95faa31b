#pragma once

#include "platform/file_dialog_request.h"

#include <QStringList>

class QWidget;

// The open-file dialog of the scan window: several existing files may be chosen.
namespace open_dialog {

// The chosen paths in the order chosen; empty when the user cancelled.
QStringList askPaths(QWidget* owner, const FileDialogRequest& request);

} // namespace open_dialog
