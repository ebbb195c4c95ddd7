/*
 * Shows the platform layer's modal dialogs and keeps the state around them. The three pickers go
 * through show(), which raises a process-wide flag for the length of the blocking call, so
 * isOpen() can be asked from another thread. Initialization is per thread, and so is its error
 * text.
 */
#include "utilities/file_dialog.h"

#include <atomic>
#include <cstdio>
#include <span>
#include <string>

#include "utilities/file_dialog_host.h"

namespace Glint {

namespace {
std::atomic<bool> g_dialogOpen{false};
thread_local std::string t_error;

using platform::FileDialogKind;

std::filesystem::path show(FileDialogKind kind, std::span<const FileFilter> filters) {
    g_dialogOpen.store(true);
    std::filesystem::path chosen;
    std::string error;
    // Only Failed prints a line; any other result returns `chosen` as choose_path left it.
    if (platform::choose_path(kind, filters, chosen, error) == platform::FileChoice::Failed) {
        std::fprintf(stderr, "File dialog: %s\n", error.c_str());
    }
    g_dialogOpen.store(false);
    return chosen;
}
} // namespace

bool FileDialog::initialize() {
    t_error.clear();
    return hostInitializeFileDialogs(t_error);
}

void FileDialog::shutdown() {
    hostShutdownFileDialogs();
}

const std::string& FileDialog::error() {
    return t_error;
}

std::filesystem::path FileDialog::pickFolder() {
    return show(FileDialogKind::PickFolder, {});
}

std::filesystem::path FileDialog::openFile(const std::vector<FileFilter>& filters) {
    return show(FileDialogKind::OpenFile, filters);
}

std::filesystem::path FileDialog::saveFile(const std::vector<FileFilter>& filters) {
    return show(FileDialogKind::SaveFile, filters);
}

bool FileDialog::isOpen() {
    return g_dialogOpen.load();
}

} // namespace Glint
