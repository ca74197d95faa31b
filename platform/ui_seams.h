#pragma once

#include "platform/notice.h"
#include "platform/open_dialog.h"
#include "platform/save_dialog.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// What a window asks the user and the computer through: notices, file dialogs
// and the day it is. The program passes the real ones; tests pass scripts and
// a fixed day, so nothing waits on a dialog and no result depends on the clock.
struct UiSeams
{
    using Notify = std::function<bool(const platform::NoticeRequest&)>;
    using AskSavePath =
        std::function<std::optional<QString>(QWidget* owner, const FileDialogRequest&)>;

    using AskOpenPaths = std::function<QStringList(QWidget* owner, const FileDialogRequest&)>;
    // Today, the computer's local calendar date.
    using Today = std::function<QDate()>;

    Notify notify;
    AskSavePath askSavePath;
    AskOpenPaths askOpenPaths;
    Today today;

    // The system's message boxes, file dialogs and clock.
    static UiSeams system()
    {
        return {&platform::showNotice, &save_dialog::ask, &open_dialog::askPaths,
                &QDate::currentDate};
    }

    // Shows a notice; returns whether OK was pressed.
    bool notice(const QString& title, const QString& text,
                platform::NoticeButtons buttons = platform::NoticeButtons::Ok,
                bool topMost = true) const
    {
        return notify({title.toStdString(), text.toStdString(), buttons, topMost});
    }
};
