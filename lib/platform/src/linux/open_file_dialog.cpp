#include "platform/platform.h"

namespace platform {

namespace {
// A path is one line; anything longer is not a path zenity chose.
constexpr std::size_t kMaxOutput = 64 * 1024;
// zenity's status for a closed or cancelled dialog.
constexpr int kCancelled = 1;
} // namespace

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
