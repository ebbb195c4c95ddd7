// The program's mod system over a folder of the test's own, for the menus
// that list, install and toggle mods.
#pragma once

#include <filesystem>
#include <mutex>

#include "xlate/mod_system.h"
#include "xlate/mods/mod_context.h"
#include "xlate/mods/mod_context_system.h"

namespace xlateui::test {

// Installs `system` for the mod game, with "mods.json" and "mod_config" in
// `folder`; the test sets the mod system back to none when it ends.
inline void install_mod_system(xlate::mods::ContextModSystem& system, const std::filesystem::path& folder) {
    xlate::mods::set_mod_system(&system);
    const std::lock_guard lock(xlate::mods::mod_context_mutex());
    system.register_game(xlate::mods::kModGameId);
    system.set_mods_config_path(folder / "mods.json");
    system.set_mod_config_directory(folder / "mod_config");
}

} // namespace xlateui::test
