// Version records of the program and of mods, and their text form
// "major.minor.patch" followed by an optional "-label" or "+label".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "xlate/version.h"

namespace xlate {

namespace {

constexpr uint32_t kMaxVersionNumber = 65535;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A run of at least one digit whose value fits in 16 bits; nullopt otherwise.
// Stops accumulating once the value is out of range, so long runs cannot overflow.
std::optional<int32_t> parse_number(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : digits) {
        if (!is_digit(c)) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value > kMaxVersionNumber) {
            return std::nullopt;
        }
    }
    return static_cast<int32_t>(value);
}

} // namespace

std::string Version::to_string() const {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + label;
}

bool Version::from_string(const std::string& text, Version& out) {
    const std::string_view view(text);
    const std::size_t first_dot = view.find('.');
    if (first_dot == std::string_view::npos) {
        return false;
    }
    const std::size_t second_dot = view.find('.', first_dot + 1);
    if (second_dot == std::string_view::npos || second_dot + 1 == view.size()) {
        return false;
    }

    const auto major = parse_number(view.substr(0, first_dot));
    const auto minor = parse_number(view.substr(first_dot + 1, second_dot - first_dot - 1));

    // The patch number is the run of digits after the second point; a label may follow.
    const std::size_t patch_start = second_dot + 1;
    std::size_t patch_end = patch_start;
    while (patch_end < view.size() && is_digit(view[patch_end])) {
        patch_end++;
    }
    const auto patch = parse_number(view.substr(patch_start, patch_end - patch_start));
    if (!major || !minor || !patch) {
        return false;
    }

    const std::string_view rest = view.substr(patch_end);
    if (!rest.empty() && rest.front() != '-' && rest.front() != '+') {
        return false;
    }

    out = Version(*major, *minor, *patch, std::string(rest));
    return true;
}

bool version_below(const Version& a, const Version& b) {
    if (a.major != b.major) {
        return a.major < b.major;
    }
    if (a.minor != b.minor) {
        return a.minor < b.minor;
    }
    return a.patch < b.patch;
}

Version& get_project_version() {
    static Version project_version;
    return project_version;
}

} // namespace xlate
