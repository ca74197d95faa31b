#pragma once

#include "platform/file_dialog_request.h"

#include <QStringList>

class QMimeData;

// Where e-invoice files (PDF, OFD, XML) come in: dropped on a window, or
// chosen with Ctrl+O. The scan window and the batch window take the same.
namespace einvoice_paths {

// The local e-invoice files among dropped URLs, in their order.
QStringList dropped(const QMimeData* data);
// The open dialog of Ctrl+O, in the working folder.
FileDialogRequest openRequest();

} // namespace einvoice_paths
