#include "app/version_file.h"

#include <QFile>
#include <QTextCodec>

namespace version_file {

QString read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString text = QTextCodec::codecForLocale()->toUnicode(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString firstLine(const QString& content)
{
    const int end = content.indexOf(QLatin1Char('\n'));
    return end < 0 ? content : content.left(end + 1);
}

} // namespace version_file
