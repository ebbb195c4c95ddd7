// Names that mods supply and that end up as file or folder names (a save file
// name, a mod id as the name of its settings file or save folder).
#pragma once

#include <cstddef>
#include <string_view>

namespace xlate {

enum class FileNameError {
    None,
    Empty,
    TooLong,
    BadCharacter,  // anything but ASCII letters, digits, '.', '-', '_'
    LeadingDot,    // also refuses "." and ".."
    TrailingDot,   // Windows drops it, so two names would meet in one file
    ReservedName,  // a Windows device name such as "CON" or "com1.bin"
};

inline constexpr std::size_t kMaxFileNameLength = 128;

const char* file_name_error_text(FileNameError error);

// Accepts a single plain name: never a separator, a drive or an absolute form.
FileNameError check_file_name(std::string_view name);

} // namespace xlate
