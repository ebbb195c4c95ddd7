// What zenity is asked and what it printed, for the Linux file dialogs.
// Plain text work, so it is built on every host.
#include "platform/platform.h"

#include <algorithm>

namespace platform {

// Splits at commas and trims spaces and tabs, so " png, ,dds" gives "png" and "dds". The last item
// ends at the end of the text, which moves `start` past it and stops the loop.
std::vector<std::string> filter_extensions(std::string_view patterns) {
    std::vector<std::string> extensions;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(',', start);
        if (end == std::string_view::npos) {
            end = patterns.size();
        }
        std::string_view item = patterns.substr(start, end - start);
        const std::size_t first = item.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            item = item.substr(first, item.find_last_not_of(" \t") - first + 1);
            extensions.emplace_back(item);
        }
        start = end + 1;
    }
    return extensions;
}

std::vector<std::string> zenity_arguments(FileDialogKind kind, std::span<const FileFilter> filters) {
    std::vector<std::string> arguments = {"--file-selection"};
    // A folder dialog returns before the filters are looked at, so they have no effect on it.
    if (kind == FileDialogKind::PickFolder) {
        arguments.push_back("--directory");
        return arguments;
    }
    if (kind == FileDialogKind::SaveFile) {
        arguments.push_back("--save");
    }
    for (const FileFilter& filter : filters) {
        // zenity splits a filter at '|'.
        std::string name = filter.name;
        std::replace(name.begin(), name.end(), '|', '/');
        std::string globs;
        for (const std::string& extension : filter_extensions(filter.patterns)) {
            globs += (globs.empty() ? "*." : " *.") + extension;
        }
        // A filter "Images" with "png,dds" becomes "--file-filter=Images | *.png *.dds". One
        // without extensions matches every file.
        arguments.push_back("--file-filter=" + name + " | " + (globs.empty() ? "*" : globs));
    }
    return arguments;
}

std::filesystem::path chosen_path_from_output(std::string_view output) {
    const std::string_view line = output.substr(0, output.find('\n'));
    if (line.empty() || line.front() != '/') {
        return {};
    }
    // Going through u8string makes the path read the bytes as UTF-8 rather than in the host's
    // narrow encoding.
    return std::filesystem::path(std::u8string(line.begin(), line.end()));
}

// Works in two passes, since a path is known to be whole only when the next one starts or the
// output ends. "/a\nb\n/c\n" gathers "/a\nb" and "/c": the first goes to `unusable`, the second to
// `chosen`. Both vectors are appended to, not cleared.
void chosen_paths_from_output(std::string_view output, std::vector<std::filesystem::path>& chosen,
                              std::vector<std::string>& unusable) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    // Strictly less, so the newline that ends the output does not count as one more, empty line
    // and spoil the last path.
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
            // Empty lines before the first path are dropped, so no entry is empty and `front()`
            // below is valid.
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
