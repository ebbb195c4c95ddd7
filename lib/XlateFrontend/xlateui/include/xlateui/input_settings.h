// The general settings the input layer reads. The settings pages create the
// "general" group and hand it over here; until then every getter throws.
#pragma once

#include "xlate/config_store.h"

namespace xlateui::config {

// Null withdraws it. The group must outlive its use; the game thread reads
// the dead zone from it.
void install_general_config(xlate::config::Config* general);
bool has_general_config();

// Each throws std::runtime_error "General config has not been created yet.
// Call create_general_tab() first." before the group exists.
double get_joystick_deadzone();
double get_mouse_sensitivity();
double get_rumble_strength();
bool has_mouse_sensitivity_option();
bool has_rumble_strength_option();
// background_input_mode is On (an enum option whose key is "On", or a true
// bool); debug_mode is on (a true bool, or an enum option keyed "On").
bool get_background_input();
bool get_debug_mode_enabled();

} // namespace xlateui::config
