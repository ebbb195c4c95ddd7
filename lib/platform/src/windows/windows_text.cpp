/*
 * Converts between UTF-8 and UTF-16 and words system error codes. Each conversion calls Windows
 * twice, first to measure and then to fill a string of that size; empty, oversized or
 * unconvertible input gives an empty string.
 */
#include "windows_text.h"

#include <climits>
#include <cstdio>

namespace platform::windows {

std::wstring utf8_to_wide(std::string_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    // With an explicit size the input needs no terminator, and none is counted in the result.
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string wide_to_utf8(std::wstring_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string system_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the function stores a pointer to its own buffer, hence the cast of the
    // pointer's address; LocalFree releases it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr) {
        text = wide_to_utf8(std::wstring_view(buffer, length));
        // System texts end in a line break.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
            text.pop_back();
        }
    }
    if (buffer != nullptr) {
        LocalFree(buffer);
    }
    char code_text[32];
    std::snprintf(code_text, sizeof(code_text), "error %lu", static_cast<unsigned long>(code));
    // On an English system code 5 gives "Access is denied. (error 5)"; a code without a system
    // text gives just "error" and the number.
    return text.empty() ? std::string(code_text) : text + " (" + code_text + ")";
}

} // namespace platform::windows
