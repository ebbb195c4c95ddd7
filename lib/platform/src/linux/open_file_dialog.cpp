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
// `too_long` names what the output should have held.
bool run_ended_well(const ProgramRun& run, const char* too_long, FileChoice& choice, std::string& error) {
    if (!run.started) {
        error = "zenity could not be started: " + run.error;
        choice = FileChoice::Failed;
    } else if (run.exit_status == kCancelled) {
        choice = FileChoice::Cancelled;
    } else if (run.exit_status != 0) {
        error = "zenity ended with status " + std::to_string(run.exit_status);
        choice = FileChoice::Failed;
    } else if (run.output_too_long) {
        error = std::string("zenity wrote more than ") + too_long;
        choice = FileChoice::Failed;
    } else {
        return true;
    }
    return false;
}

} // namespace

FileChoice choose_files_to_open(std::vector<std::filesystem::path>& chosen, std::vector<std::string>& unusable,
                                std::string& error) {
    const ProgramRun run =
        run_program("zenity", {"--file-selection", "--multiple", "--separator=\n"}, kMaxMultipleOutput);
    FileChoice choice = FileChoice::Chosen;
    if (!run_ended_well(run, "the chosen paths", choice, error)) {
        return choice;
    }
    std::vector<std::filesystem::path> paths;
    chosen_paths_from_output(run.output, paths, unusable);
    chosen = std::move(paths);
    return FileChoice::Chosen;
}

FileChoice choose_path(FileDialogKind kind, std::span<const FileFilter> filters, std::filesystem::path& chosen,
                       std::string& error) {
    const ProgramRun run = run_program("zenity", zenity_arguments(kind, filters), kMaxOutput);
    FileChoice choice = FileChoice::Chosen;
    if (!run_ended_well(run, "a path", choice, error)) {
        return choice;
    }
    std::filesystem::path path = chosen_path_from_output(run.output);
    if (path.empty()) {
        error = "zenity gave no absolute path";
        return FileChoice::Failed;
    }
    chosen = std::move(path);
    return FileChoice::Chosen;
}

} // namespace platform
