// Installing mod files dropped on the window, or chosen by the mod menu's
// install button: the settings modal comes up, the installer stages every
// file, then either its errors are shown (and the batch discarded), the user
// is asked before installed mods are overwritten, or the batch is committed.
// After every commit the mods folder is scanned again, so the opened mods,
// their enabled set and their order match the folder and "mods.json".
#pragma once

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "xlate/version.h"

namespace xlateui {

// One line of the overwrite question.
struct OverwriteEntry {
    std::string old_name; // "?" when no installed mod claims the file
    std::string new_name;
    std::string old_id;
    std::string new_id;
    xlate::Version old_version; // 0.0.0 when no installed mod claims the file
    xlate::Version new_version;
};

// "name (old -> new)" for one name, "old (v) -> new (v)" for two.
std::string overwrite_line(const OverwriteEntry& entry);

// The whole flow; nothing once the game runs. Runs on the thread that pumps
// SDL events, outside the draw step; needs the UI's start-up finished (the
// input layer holds earlier drops until the UI takes them).
void drop_files(const std::list<std::filesystem::path>& paths);

} // namespace xlateui
