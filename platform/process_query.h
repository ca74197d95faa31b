#pragma once

#include <optional>
#include <string>

namespace platform {

// How many running processes have the image name `imageName` (UTF-8), the
// calling process included. nullopt when the query itself failed.
std::optional<int> countProcesses(const std::string& imageName);

} // namespace platform
