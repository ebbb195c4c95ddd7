// Reading what zenity printed for the Linux file dialogs. Plain text work, so
// it is built on every host.
#include "platform/platform.h"

namespace platform {

std::filesystem::path chosen_path_from_output(std::string_view output) {
    const std::string_view line = output.substr(0, output.find('\n'));
    if (line.empty() || line.front() != '/') {
        return {};
    }
    return std::filesystem::path(std::u8string(line.begin(), line.end()));
}

void chosen_paths_from_output(std::string_view output, std::vector<std::filesystem::path>& chosen,
                              std::vector<std::string>& unusable) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) {
            end = output.size();
        }
        const std::string_view line = output.substr(start, end - start);
        if (!line.empty() && line.front() == '/') {
            paths.emplace_back(line);
        } else if (!paths.empty()) {
            paths.back() += "\n";
            paths.back() += line;
        } else if (!line.empty()) {
            paths.emplace_back(line);
        }
        start = end + 1;
    }
    for (const std::string& path : paths) {
        if (path.find('\n') != std::string::npos || path.front() != '/') {
            unusable.push_back(path);
        } else {
            chosen.emplace_back(std::u8string(path.begin(), path.end()));
        }
    }
}

} // namespace platform
