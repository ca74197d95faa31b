#pragma once

#include <QString>

namespace platform {

// Who works at this computer, as an audit log names them: the operating
// system's user name and the computer's name.
struct OperatorIdentity
{
    QString user;
    QString computer;

    static OperatorIdentity ofThisSession();
};

} // namespace platform
