#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// What a one-line question shows: its title, the label before the field and
// the text the field starts with; where `choices` are given, the answer is
// one of them, chosen from a list (`initial` chosen first where it is one).
struct TextRequest
{
    QString title;
    QString label;
    QString initial;
    QStringList choices{};
    bool secret = false; // a password: typed unseen
};

// The one-line question of the history window (a reason, a corrected name,
// a department from the settings' list).
namespace text_dialog {

// The text typed, as typed; nullopt when the user cancelled.
std::optional<QString> ask(QWidget* owner, const TextRequest& request);

} // namespace text_dialog
