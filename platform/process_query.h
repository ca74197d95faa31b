#pragma once

#include <optional>
#include <string>

namespace platform {

// How many running processes of this user's login session have the image
// name `imageName` (UTF-8), the calling process included: on Windows those
// of the calling process's session (a terminal server runs one per user), on
// Linux those of the same user and login session (loginSession()). nullopt
// when the query itself failed.
std::optional<int> countProcesses(const std::string& imageName);

// The calling process's login session: on Windows its session id, on Linux
// the desktop's XDG_SESSION_ID or else the kernel's login (audit) session;
// empty where neither is known.
std::string loginSession();

} // namespace platform
