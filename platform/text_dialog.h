#pragma once

#include <QString>

#include <optional>

class QWidget;

// What a one-line question shows: its title, the label before the field and
// the text the field starts with.
struct TextRequest
{
    QString title;
    QString label;
    QString initial;
};

// The one-line text question of the history window (a reason, a corrected name).
namespace text_dialog {

// The text typed, as typed; nullopt when the user cancelled.
std::optional<QString> ask(QWidget* owner, const TextRequest& request);

} // namespace text_dialog
