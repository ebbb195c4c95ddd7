// The version record of the program and of mods, and the program's own.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace xlate {

struct Version {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    std::string label;

    Version() = default;
    Version(int32_t major, int32_t minor, int32_t patch, std::string label = {})
        : major(major), minor(minor), patch(patch), label(std::move(label)) {}

    std::string to_string() const;
    // False for any malformed text; the output is then untouched.
    static bool from_string(const std::string& text, Version& out);

    friend bool operator==(const Version&, const Version&) = default;
};

// Major, then minor, then patch as signed numbers; labels never count.
bool version_below(const Version& a, const Version& b);

Version& get_project_version();

} // namespace xlate
