// The modal file dialogs of the developer tools and the ROM choice. Each
// blocks the calling thread and returns an empty path when the user cancels
// or the dialog cannot be shown. Windows shows its common item dialog; Linux
// runs "zenity" as a child process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Glint {

// One entry of a dialog's type list, in UTF-8: a display name and its file
// name extensions, comma separated without dots ("png,dds").
struct FileFilter {
    std::string name;
    std::string patterns;
};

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
