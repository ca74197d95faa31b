#include "platform/operator_identity.h"

#include <QSysInfo>

#include <vector>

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
    // The account itself, not a variable the caller may have changed;
    // getpwuid_r, since any thread may ask.
    passwd account{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &account, buffer.data(), buffer.size(), &found) == 0 && found)
        who.user = QString::fromLocal8Bit(found->pw_name);
#endif
    who.computer = QSysInfo::machineHostName();
    return who;
}

} // namespace platform
