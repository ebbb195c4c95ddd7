#include "platform/platform.h"

#include <utility>

namespace platform {

namespace {
// A path is one line; anything longer is not a path zenity chose.
constexpr std::size_t kMaxOutput = 64 * 1024;
// Room for thousands of chosen paths.
constexpr std::size_t kMaxMultipleOutput = 1024 * 1024;
// zenity's status for a closed or cancelled dialog.
constexpr int kCancelled = 1;
// zenity's own failures and cancel, or nothing: the run may be read.
bool run_ended_well(const ProgramRun& run, FileChoice& choice, std::string& error) {
    if (!run.started) {
        error = "zenity could not be started: " + run.error;
        choice = FileChoice::Failed;
    } else if (run.exit_status == kCancelled) {
        choice = FileChoice::Cancelled;
    } else if (run.exit_status != 0) {
        error = "zenity ended with status " + std::to_string(run.exit_status);
        choice = FileChoice::Failed;
    } else if (run.output_too_long) {
        error = "zenity wrote more than the chosen paths";
        choice = FileChoice::Failed;
    } else {
        return true;
    }
    return false;
}

// Splits zenity's lines into paths: a line that is not absolute continues
// the path before it, which then holds a newline.
void split_paths(const std::string& output, std::vector<std::filesystem::path>& chosen,
                 std::vector<std::string>& unusable) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            end = output.size();
        }
        const std::string line = output.substr(start, end - start);
        if (!line.empty() && line.front() == '/') {
            paths.push_back(line);
        } else if (!paths.empty()) {
            paths.back() += "\n" + line;
        } else if (!line.empty()) {
            paths.push_back(line);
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

} // namespace

FileChoice choose_files_to_open(std::vector<std::filesystem::path>& chosen, std::vector<std::string>& unusable,
                                std::string& error) {
    const ProgramRun run =
        run_program("zenity", {"--file-selection", "--multiple", "--separator=\n"}, kMaxMultipleOutput);
    FileChoice choice = FileChoice::Chosen;
    if (!run_ended_well(run, choice, error)) {
        return choice;
    }
    std::vector<std::filesystem::path> paths;
    split_paths(run.output, paths, unusable);
    chosen = std::move(paths);
    return FileChoice::Chosen;
}

FileChoice choose_file_to_open(std::filesystem::path& chosen, std::string& error) {
    const ProgramRun run = run_program("zenity", {"--file-selection"}, kMaxOutput);
    if (!run.started) {
        error = "zenity could not be started: " + run.error;
        return FileChoice::Failed;
    }
    if (run.exit_status == kCancelled) {
        return FileChoice::Cancelled;
    }
    if (run.exit_status != 0) {
        error = "zenity ended with status " + std::to_string(run.exit_status);
        return FileChoice::Failed;
    }
    if (run.output_too_long) {
        error = "zenity wrote more than a path";
        return FileChoice::Failed;
    }
    std::string line = run.output.substr(0, run.output.find('\n'));
    if (line.empty() || line.front() != '/') {
        error = "zenity gave no absolute path";
        return FileChoice::Failed;
    }
    chosen = std::filesystem::path(std::u8string(line.begin(), line.end()));
    return FileChoice::Chosen;
}

} // namespace platform
