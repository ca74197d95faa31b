#pragma once

#include <optional>
#include <string>

namespace platform {

// How many running processes of this user's session have the image name
// `imageName` (UTF-8), the calling process included: on Windows those of the
// calling process's session (a terminal server runs one per user), on Linux
// those of the same user. nullopt when the query itself failed.
std::optional<int> countProcesses(const std::string& imageName);

} // namespace platform
