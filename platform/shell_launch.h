#pragma once

#include <string>

namespace platform {

// Runs `command` through the system's command shell with standard input,
// output and error on pipes; the output is read and dropped. Waits until the
// command ends. Returns false when the shell could not be started or reports
// that it could not run the command.
bool runThroughShell(const std::string& command);

} // namespace platform
