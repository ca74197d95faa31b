#pragma once

#include "platform/notice.h"
#include "platform/open_dialog.h"
#include "platform/save_dialog.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// What a window asks the user through: notices and file dialogs. The program
// passes the real ones; tests pass scripts, so nothing waits on a dialog.
struct UiSeams
{
    using Notify = std::function<bool(const platform::NoticeRequest&)>;
    using AskSavePath =
        std::function<std::optional<QString>(QWidget* owner, const FileDialogRequest&)>;

    using AskOpenPaths = std::function<QStringList(QWidget* owner, const FileDialogRequest&)>;

    Notify notify;
    AskSavePath askSavePath;
    AskOpenPaths askOpenPaths;

    // The system's message boxes and file dialogs.
    static UiSeams system()
    {
        return {&platform::showNotice, &SaveDialog::ask, &OpenDialog::askPaths};
    }

    // Shows a notice; returns whether OK was pressed.
    bool notice(const QString& title, const QString& text,
                platform::NoticeButtons buttons = platform::NoticeButtons::Ok,
                bool topMost = true) const
    {
        return notify({title.toStdString(), text.toStdString(), buttons, topMost});
    }
};
