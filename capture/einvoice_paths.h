#pragma once

#include "platform/file_dialog_request.h"

#include <QStringList>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;

// Where e-invoice files (PDF, OFD, XML) come in: dropped on a window, or
// chosen with Ctrl+O. The scan window and the batch window take the same.
namespace einvoice_paths {

// The local e-invoice files among dropped URLs, in their order.
QStringList dropped(const QMimeData* data);
// A drag is welcome where it carries e-invoice files.
void acceptDrag(QDragEnterEvent* event);
// The e-invoice files dropped, the drop accepted where there are any.
QStringList takeDrop(QDropEvent* event);
// The open dialog of Ctrl+O, in the working folder.
FileDialogRequest openRequest();

} // namespace einvoice_paths
