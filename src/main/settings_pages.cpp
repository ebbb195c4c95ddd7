#include "settings_pages.h"

#include "xlateui/controls_page.h"
#include "xlateui/general_settings.h"
#include "xlateui/graphics_settings.h"
#include "xlateui/settings_modal.h"

namespace brx {

void register_settings_pages() {
    // Rumble only: the game reads no gyro or mouse aiming.
    xlateui::config::create_general_tab({.rumble = true, .gyro = false, .mouse = false}, "General");
    xlateui::config::create_graphics_tab("Graphics");
    xlateui::config::create_controls_tab("Controls");
    xlateui::config::create_sound_tab("Sound");
    xlateui::config::finalize();
}

} // namespace brx
