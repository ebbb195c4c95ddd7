#include "utilities/linux/zenity_dialog.h"

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"

namespace Glint {

namespace {

// A path is one line; anything longer than this is not a path zenity chose.
constexpr std::size_t kMaxOutput = 64 * 1024;
// zenity's status for a closed or cancelled dialog.
constexpr int kCancelled = 1;

std::filesystem::path g_program = "zenity";

// "png, dds" -> "*.png *.dds"; an empty list matches everything.
std::string globsOf(const std::string& patterns) {
    std::string globs;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(',', start);
        if (end == std::string::npos) {
            end = patterns.size();
        }
        std::string item = patterns.substr(start, end - start);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty()) {
            globs += (globs.empty() ? "*." : " *.") + item;
        }
        start = end + 1;
    }
    return globs.empty() ? "*" : globs;
}

// Runs the program through the platform layer; false when it could not
// start or wrote more than a path.
bool run(const std::vector<std::string>& arguments, std::string& output, int& exitStatus) {
    const std::string program = g_program.string();
    platform::ProgramRun result = platform::run_program(g_program, arguments, kMaxOutput);
    if (!result.started) {
        std::fprintf(stderr, "File dialog: %s could not be started: %s\n", program.c_str(), result.error.c_str());
        return false;
    }
    exitStatus = result.exit_status;
    if (result.output_too_long) {
        std::fprintf(stderr, "File dialog: %s wrote more than a path\n", program.c_str());
        return false;
    }
    output = std::move(result.output);
    return true;
}

} // namespace

std::vector<std::string> zenityArguments(FileDialogKind kind, std::span<const FileFilter> filters) {
    std::vector<std::string> arguments = {"--file-selection"};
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
        arguments.push_back("--file-filter=" + name + " | " + globsOf(filter.patterns));
    }
    return arguments;
}

void setZenityProgram(const std::filesystem::path& program) {
    g_program = program;
}

bool hostInitializeFileDialogs(std::string&) {
    return true;
}

void hostShutdownFileDialogs() {}

std::filesystem::path hostShowFileDialog(FileDialogKind kind, std::span<const FileFilter> filters) {
    std::string output;
    int status = 0;
    if (!run(zenityArguments(kind, filters), output, status)) {
        return {};
    }
    if (status != 0) {
        if (status != kCancelled) {
            std::fprintf(stderr, "File dialog: zenity ended with status %d\n", status);
        }
        return {};
    }
    return platform::chosen_path_from_output(output);
}

} // namespace Glint
