#include "platform/text_dialog.h"

#include <QInputDialog>
#include <QLineEdit>

#include <algorithm>

namespace text_dialog {

std::optional<QString> ask(QWidget* owner, const TextRequest& request)
{
    bool ok = false;
    const QString text =
        request.choices.isEmpty()
            ? QInputDialog::getText(owner, request.title, request.label,
                                    request.secret ? QLineEdit::Password : QLineEdit::Normal,
                                    request.initial, &ok)
            : QInputDialog::getItem(
                  owner, request.title, request.label, request.choices,
                  std::max(0, static_cast<int>(request.choices.indexOf(request.initial))), false,
                  &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

} // namespace text_dialog
