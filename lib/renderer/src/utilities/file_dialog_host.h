// The host half of the file dialogs: one implementation per host.
#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "utilities/file_dialog.h"

namespace Glint {

enum class FileDialogKind { PickFolder, OpenFile, SaveFile };

bool hostInitializeFileDialogs(std::string& error);
void hostShutdownFileDialogs();
// The chosen path; empty on cancel or failure.
std::filesystem::path hostShowFileDialog(FileDialogKind kind, std::span<const FileFilter> filters);

} // namespace Glint
