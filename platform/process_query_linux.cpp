#include "platform/process_query.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr const char* kNoAuditSession = "4294967295";

// The login session of the process whose /proc folder is `proc`.
std::string sessionOf(const fs::path& proc)
{
    std::ifstream environ(proc / "environ", std::ios::binary);
    const std::string key = "XDG_SESSION_ID=";
    for (std::string entry; std::getline(environ, entry, '\0');)
        if (entry.compare(0, key.size(), key) == 0 && entry.size() > key.size())
            return entry.substr(key.size());
    std::string audit;
    std::ifstream sessionFile(proc / "sessionid");
    std::getline(sessionFile, audit);
    return audit == kNoAuditSession ? std::string() : audit;
}

} // namespace

std::string loginSession()
{
    return sessionOf("/proc/self");
}

// A process counts when it is the calling user's, of the same login session,
// and its command name or the base name of its executable equals the image name.
std::optional<int> countProcesses(const std::string& imageName)
{
    const std::string session = loginSession();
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
        if (match && sessionOf(entry.path()) == session)
            ++count;
    }
    return count;
}

} // namespace platform
