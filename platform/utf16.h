#pragma once

#include <string>

// UTF-8 to UTF-16 for the Win32 wide-character calls.
namespace platform {

std::wstring widen(const std::string& utf8);

} // namespace platform
