// The Linux file dialogs: "zenity --file-selection" run as a child process
// through the platform layer (no shell between), its choice read from its
// standard output.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "utilities/file_dialog_host.h"

namespace Glint {

// The arguments after the program name.
std::vector<std::string> zenityArguments(FileDialogKind kind, std::span<const FileFilter> filters);
// The program run for a dialog: "zenity" from PATH unless set (tests run a
// scripted stand-in with the same contract). Set before any dialog opens.
void setZenityProgram(const std::filesystem::path& program);

} // namespace Glint
