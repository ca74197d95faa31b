#include "platform/save_dialog.h"

#include <QFileDialog>

namespace {
SaveDialog::Responder& responder()
{
    static SaveDialog::Responder r;
    return r;
}
} // namespace

void SaveDialog::setResponder(Responder r)
{
    responder() = std::move(r);
}

std::optional<QString> SaveDialog::ask(QWidget* owner, const SaveDialogRequest& request)
{
    if (responder())
        return responder()(request);
    const QString path =
        QFileDialog::getSaveFileName(owner, request.caption, request.initialPath, request.filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
