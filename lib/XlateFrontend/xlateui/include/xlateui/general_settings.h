// The "general" and "sound" settings groups behind their tabs. Neither needs
// confirmation: a change is current at once and the file is written when the
// tab is left or the modal closes. The getters of the general values are in
// input_settings.h; create_general_tab installs the group there. The main
// volume's getter is here.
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

// The sound group's main volume as a gain from 0 to 1, published by its load
// and change callbacks, so any thread may read it. Full volume until the
// group exists and again once reset_settings forgot it; a value outside 0 to
// 100 % counts as the nearest end.
double get_main_volume();
void reset_main_volume();

} // namespace xlateui::config
