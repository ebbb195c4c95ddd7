// Windows headers and the text conversions the Windows side shares: the rest
// of the program speaks UTF-8, the Windows API speaks UTF-16.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace platform::windows {

std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);
// The system's text for an error code from GetLastError, with the code itself.
std::string system_error_text(DWORD code);

} // namespace platform::windows
