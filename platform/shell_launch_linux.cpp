#include "platform/shell_launch.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace platform {

bool runThroughShell(const std::string& command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QString::fromStdString(command)});
    if (!process.waitForStarted(-1))
        return false;
    process.closeWriteChannel();
    // Drain both pipes as we wait, so a talkative program never blocks on a full pipe.
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        process.readAllStandardOutput();
        process.readAllStandardError();
    }
    process.readAll();
    if (process.exitStatus() != QProcess::NormalExit)
        return true; // it ran, and ended by a signal
    // 126: found but not executable; 127: not found.
    const int code = process.exitCode();
    return code != 126 && code != 127;
}

} // namespace platform
