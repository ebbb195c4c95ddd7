// The "general" and "sound" settings groups behind their tabs. Neither needs
// confirmation: a change is current at once and the file is written when the
// tab is left or the modal closes. The getters of the general values are in
// input_settings.h; create_general_tab installs the group there.
#pragma once

#include <string>

#include "xlate/config_store.h"

namespace xlateui::config {

// The optional options of the general group; the program passes rumble only.
struct GeneralTabFlags {
    bool rumble = false;
    bool gyro = false;
    bool mouse = false;
};

// Call on the main thread before finalize, once each.
xlate::config::Config& create_general_tab(GeneralTabFlags flags, const std::string& name);
xlate::config::Config& create_sound_tab(const std::string& name);

} // namespace xlateui::config
