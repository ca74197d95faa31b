#include "platform/desktop_open.h"

#include <QProcess>
#include <QString>

namespace platform {

bool openWithDesktop(const std::string& path)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(path)});
}

} // namespace platform
