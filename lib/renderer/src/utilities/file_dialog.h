// The modal file dialogs of the developer tools and the ROM choice: the
// platform layer's, with the open flag the window reads. Each blocks the
// calling thread and returns an empty path when the user cancels or the
// dialog cannot be shown (a line on standard error says why).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace Glint {

using FileFilter = platform::FileFilter;

class FileDialog {
public:
    // Prepares the calling thread for dialogs (COM, apartment-threaded, on
    // Windows; a thread already set up in another mode is fine). False with
    // "Failed to initialize COM." in error() otherwise.
    static bool initialize();
    // Undoes what initialize() did on the calling thread, nothing more.
    static void shutdown();
    static const std::string& error();

    static std::filesystem::path pickFolder();
    static std::filesystem::path openFile(const std::vector<FileFilter>& filters);
    static std::filesystem::path saveFile(const std::vector<FileFilter>& filters);

    // A dialog is open on some thread; the window's listener reads it to keep
    // window input from the inspector meanwhile.
    static bool isOpen();
};

} // namespace Glint
