#include "platform/operator_identity.h"

#include <QSysInfo>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace platform {

OperatorIdentity OperatorIdentity::ofThisSession()
{
    OperatorIdentity who;
#ifdef Q_OS_WIN
    who.user = qEnvironmentVariable("USERNAME"); // set by the system at logon
#else
    // The account itself, not a variable the caller may have changed.
    if (const passwd* account = getpwuid(geteuid()))
        who.user = QString::fromLocal8Bit(account->pw_name);
#endif
    who.computer = QSysInfo::machineHostName();
    return who;
}

} // namespace platform
