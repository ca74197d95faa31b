#pragma once

#include <QString>

// The program's files, relative to the working folder and written with the
// system's separator.
namespace paths {

QString native(const QString& relative);

inline QString ledgerFolder()
{
    return native(QStringLiteral("DB"));
}
inline QString ledgerFile()
{
    return native(QStringLiteral("DB/m.db"));
}
inline QString connectIni()
{
    return native(QStringLiteral("config/connect.ini"));
}
inline QString userIni()
{
    return native(QStringLiteral("config/user.ini"));
}
inline QString versionIni()
{
    return native(QStringLiteral("config/Version.ini"));
}
inline QString windowIcon()
{
    return native(QStringLiteral("img/kovirafavicon.ico"));
}
inline QString titleImage()
{
    return native(QStringLiteral("img/title.png"));
}
inline QString aboutBackground()
{
    return native(QStringLiteral("img/bg1.jpg"));
}
inline QString updater()
{
    return native(QStringLiteral("./update.exe"));
}

// The working folder, a separator and `name`: where save dialogs start.
QString inWorkingFolder(const QString& name);

} // namespace paths
