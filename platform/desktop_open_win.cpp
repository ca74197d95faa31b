#include "platform/desktop_open.h"
#include "platform/utf16.h"

#include <windows.h>

#include <shellapi.h>

namespace platform {

bool openWithDesktop(const std::string& path)
{
    const std::wstring file = widen(path);
    // Values above 32 mean the shell started a program for the file.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

} // namespace platform
