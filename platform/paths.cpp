#include "platform/paths.h"

#include <QDir>

namespace paths {

QString native(const QString& relative)
{
    return QDir::toNativeSeparators(relative);
}

QString inWorkingFolder(const QString& name)
{
    return QDir::toNativeSeparators(QDir::currentPath() + QLatin1Char('/') + name);
}

} // namespace paths
