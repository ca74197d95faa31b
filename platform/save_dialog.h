#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The save-file dialog used by backup and export. Tests install a responder
// that records the request and gives the next answer, so no test waits on a
// real dialog.
struct SaveDialogRequest
{
    QString caption;
    QString initialPath;
    QString filter;
};

class SaveDialog
{
public:
    using Responder = std::function<std::optional<QString>(const SaveDialogRequest&)>;

    // The chosen path, or nullopt when the user cancelled.
    static std::optional<QString> ask(QWidget* owner, const SaveDialogRequest& request);
    static void setResponder(Responder responder);
};
