#pragma once

#include <string>

namespace platform {

// Opens the file at `path` (UTF-8) with the program the desktop chooses for
// its kind, without waiting for it: the shell's "open" on Windows, xdg-open
// elsewhere. The path is handed over as one argument, never through a
// command line. Returns false when no program could be started for it.
bool openWithDesktop(const std::string& path);

} // namespace platform
