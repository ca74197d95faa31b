#pragma once

#include "platform/acknowledge_box.h"
#include "platform/desktop_open.h"
#include "platform/notice.h"
#include "platform/open_dialog.h"
#include "platform/question_box.h"
#include "platform/save_dialog.h"
#include "platform/text_dialog.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// What a window asks the user and the computer through: notices, file dialogs,
// one-line questions, the day it is and the desktop's programs. The program passes the real ones;
// tests pass scripts and a fixed day, so nothing waits on a dialog, no result
// depends on the clock and no program is started.
struct UiSeams
{
    using Notify = std::function<bool(const platform::NoticeRequest&)>;
    using AskSavePath =
        std::function<std::optional<QString>(QWidget* owner, const FileDialogRequest&)>;

    using AskOpenPaths = std::function<QStringList(QWidget* owner, const FileDialogRequest&)>;
    // Today, the computer's local calendar date.
    using Today = std::function<QDate()>;
    // Opens a file with the desktop's program for its kind; false when none started.
    using OpenFile = std::function<bool(const QString& path)>;
    using AskText = std::function<std::optional<QString>(QWidget* owner, const TextRequest&)>;

    Notify notify;
    AskSavePath askSavePath;
    AskOpenPaths askOpenPaths;
    Today today;
    OpenFile openFile;
    AskText askText;

    // The system's message boxes, file dialogs, clock and desktop.
    static UiSeams system()
    {
        return {[](const platform::NoticeRequest& r) {
                    switch (r.buttons) {
                    case platform::NoticeButtons::Acknowledge:
                        return acknowledge_box::show(r);
                    case platform::NoticeButtons::YesNo:
                    case platform::NoticeButtons::Doubt:
                        return question_box::ask(r);
                    default:
                        return platform::showNotice(r);
                    }
                },
                &save_dialog::ask,
                &open_dialog::askPaths,
                &QDate::currentDate,
                [](const QString& path) { return platform::openWithDesktop(path.toStdString()); },
                &text_dialog::ask};
    }

    // Shows a notice; returns whether OK was pressed.
    bool notice(const QString& title, const QString& text,
                platform::NoticeButtons buttons = platform::NoticeButtons::Ok,
                bool topMost = true) const
    {
        return notify({title.toStdString(), text.toStdString(), buttons, topMost});
    }
};
