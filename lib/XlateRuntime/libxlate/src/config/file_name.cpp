/*
 * Decides whether a name from outside may become one component of a path. check_file_name runs its
 * tests in a fixed order and returns the first failure, which file_name_error_text turns into
 * words. The character test admits no path separators, and the dot tests that follow refuse "."
 * and "..", so an accepted name cannot lead to another folder.
 */
#include "xlate/file_name.h"

#include <array>
#include <string>

namespace xlate {

namespace {

bool allowed_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// Changes ASCII letters only, so the result does not depend on the locale.
char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Windows opens the device for these names whatever extension follows.
bool reserved_on_windows(std::string_view name) {
    // With no dot, find gives npos and the stem is the whole name.
    const std::string_view stem = name.substr(0, name.find('.'));
    std::string upper;
    for (char c : stem) {
        upper += ascii_upper(c);
    }
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view device : kPlain) {
        if (upper == device) {
            return true;
        }
    }
    // "com1.bin" has the stem "COM1" and is reserved; "COM10" has five characters and passes.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
           upper[3] <= '9';
}

} // namespace

const char* file_name_error_text(FileNameError error) {
    switch (error) {
    case FileNameError::None: return "valid name";
    case FileNameError::Empty: return "the name is empty";
    case FileNameError::TooLong: return "the name is longer than 128 characters";
    case FileNameError::BadCharacter:
        return "the name may hold only letters, digits, '.', '-' and '_'";
    case FileNameError::LeadingDot: return "the name may not begin with '.'";
    case FileNameError::TrailingDot: return "the name may not end with '.'";
    case FileNameError::ReservedName: return "the name is reserved for a device";
    }
    return "unknown file name error";
}

FileNameError check_file_name(std::string_view name) {
    if (name.empty()) {
        return FileNameError::Empty;
    }
    if (name.size() > kMaxFileNameLength) {
        return FileNameError::TooLong;
    }
    for (char c : name) {
        if (!allowed_char(c)) {
            return FileNameError::BadCharacter;
        }
    }
    // front() and back() need the empty check above.
    if (name.front() == '.') {
        return FileNameError::LeadingDot;
    }
    if (name.back() == '.') {
        return FileNameError::TrailingDot;
    }
    if (reserved_on_windows(name)) {
        return FileNameError::ReservedName;
    }
    return FileNameError::None;
}

} // namespace xlate
