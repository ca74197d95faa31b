#pragma once

#include "platform/notice.h"
#include "platform/save_dialog.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// What a window asks the user through: notices and save dialogs. The program
// passes the real ones; tests pass scripts, so nothing waits on a dialog.
struct UiSeams
{
    using Notify = std::function<bool(const platform::NoticeRequest&)>;
    using AskSavePath =
        std::function<std::optional<QString>(QWidget* owner, const SaveDialogRequest&)>;

    Notify notify;
    AskSavePath askSavePath;

    // The system's message boxes and file dialogs.
    static UiSeams system() { return {&platform::showNotice, &SaveDialog::ask}; }

    // Shows a notice; returns whether OK was pressed.
    bool notice(const QString& title, const QString& text,
                platform::NoticeButtons buttons = platform::NoticeButtons::Ok,
                bool topMost = true) const
    {
        return notify({title.toStdString(), text.toStdString(), buttons, topMost});
    }
};
