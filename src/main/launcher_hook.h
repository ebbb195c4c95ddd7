// What the launcher holds for this program: the game's logo and the menu of
// the one supported game.
#pragma once

#include "xlateui/launcher.h"

namespace brx {

// The logo's texture name under the UI.
const char* logo_texture_name();
// The element id of the logo inside the launcher menu.
inline constexpr const char* kLogoElementId = "brx-logo";

// Puts the logo in the title's place, queues its bytes and replaces the game
// options menu (once per menu: a rebuild of the same menu reuses its logo).
// Runs with the launcher's context open.
void launcher_hook(xlateui::LauncherMenu* menu);

} // namespace brx
