#include "platform/text_dialog.h"

#include <QInputDialog>
#include <QLineEdit>

namespace text_dialog {

std::optional<QString> ask(QWidget* owner, const TextRequest& request)
{
    bool ok = false;
    const QString text = QInputDialog::getText(owner, request.title, request.label,
                                               QLineEdit::Normal, request.initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace text_dialog
