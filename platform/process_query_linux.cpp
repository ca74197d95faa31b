#include "platform/process_query.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

// A process counts when it is the calling user's and its command name or the
// base name of its executable equals the image name.
std::optional<int> countProcesses(const std::string& imageName)
{
    std::error_code ec;
    fs::directory_iterator it("/proc", ec);
    if (ec)
        return std::nullopt;

    int count = 0;
    for (const fs::directory_entry& entry : it) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        struct stat owner
        {
        };
        if (::stat(entry.path().c_str(), &owner) != 0 || owner.st_uid != ::getuid())
            continue; // gone meanwhile, or another user's
        std::string comm;
        std::ifstream commFile(entry.path() / "comm");
        std::getline(commFile, comm);
        bool match = !comm.empty() && comm == imageName;
        if (!match) {
            std::error_code linkError;
            const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
            match = !linkError && exe.filename().string() == imageName;
        }
        if (match)
            ++count;
    }
    return count;
}

} // namespace platform
