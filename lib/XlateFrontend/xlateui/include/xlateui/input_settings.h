// The general settings the input layer and the UI's frame read. The settings
// pages create the "general" group and hand it over here; until then every
// getter throws.
//
// The group is written on the UI thread while the main thread, the OS
// layer's per-retrace callback and the draw hook read these values, so the
// getters never touch the group: its load and its change callbacks publish
// each value into an atomic, and the getters read the atomics.
#pragma once

#include "xlate/config_store.h"

namespace xlateui::config {

// Publishes the group's current values and keeps them current through a
// change callback on each option read here (replacing any other callback of
// those options). Null withdraws them, and the getters throw again. Call it
// on the thread that owns the group, after its options exist.
void install_general_config(xlate::config::Config* general);
bool has_general_config();

// Each throws std::runtime_error "General config has not been created yet.
// Call create_general_tab() first." before a group is installed.
double get_joystick_deadzone();
// Both throw std::bad_variant_access when the group lacks the option; ask
// the has_ function first.
double get_mouse_sensitivity();
double get_rumble_strength();
bool has_mouse_sensitivity_option();
bool has_rumble_strength_option();
// background_input_mode is On (an enum option whose key is "On", or a true
// bool); debug_mode is on (a true bool, or an enum option keyed "On").
bool get_background_input();
bool get_debug_mode_enabled();

} // namespace xlateui::config
