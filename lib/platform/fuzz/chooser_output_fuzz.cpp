// What the file chooser printed, of any content, read as the Linux dialogs
// read it, for one file and for several. A path taken is absolute, holds no
// newline and is one whole line of the output; a single line reads as the
// same path both ways.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::test {
namespace {

std::string text_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool is_line_of(std::string_view output, const std::string& line) {
    std::size_t start = 0;
    while (start <= output.size()) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        if (output.substr(start, end - start) == line) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool usable(const std::string& path) {
    return !path.empty() && path.front() == '/' && path.find('\n') == std::string::npos;
}

} // namespace
} // namespace platform::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace platform::test;
    const std::string_view output(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path one = platform::chosen_path_from_output(output);
    const std::string one_text = text_of(one);
    if (!one.empty() && (!usable(one_text) || output.substr(0, output.find('\n')) != one_text)) {
        __builtin_trap();
    }

    std::vector<std::filesystem::path> chosen;
    std::vector<std::string> unusable;
    platform::chosen_paths_from_output(output, chosen, unusable);
    for (const std::filesystem::path& path : chosen) {
        const std::string text = text_of(path);
        if (!usable(text) || !is_line_of(output, text)) {
            __builtin_trap();
        }
    }
    for (const std::string& text : unusable) {
        if (usable(text)) {
            __builtin_trap();
        }
    }
    const std::size_t newline = output.find('\n');
    const bool one_line = newline == std::string_view::npos || newline + 1 == output.size();
    if (one_line && !one.empty() && (chosen.size() != 1 || chosen.front() != one || !unusable.empty())) {
        __builtin_trap();
    }
    return 0;
}
