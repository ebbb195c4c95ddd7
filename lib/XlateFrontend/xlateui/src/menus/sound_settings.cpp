#include "xlateui/general_settings.h"
#include "xlateui/settings_modal.h"

namespace xlateui::config {

xlate::config::Config& create_sound_tab(const std::string& name) {
    xlate::config::Config& group = create_config_tab(name, "sound", false);
    group.add_number_option("main_volume", "Main Volume", "Controls the main volume of the game.", 100.0);
    return group;
}

} // namespace xlateui::config
