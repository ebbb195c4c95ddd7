/*
 * Builds the "general" settings tab and connects it to the getters that the rest of the program
 * reads. The caller's flags decide whether the rumble, gyro and mouse options exist; the others
 * are added on each call. Installing the group comes last, when its options are already in place,
 * and the same group is returned to the caller.
 */
#include "xlateui/general_settings.h"

#include "kestrel/graphics_config.h"
#include "xlateui/input_settings.h"
#include "xlateui/settings_modal.h"

namespace xlateui::config {

namespace {

constexpr const char* kDebugDescription = "Enables debugging features.";
constexpr const char* kRumbleDescription =
    "Controls the strength of rumble when using a controller that supports it. <b>Setting this to zero will disable "
    "rumble.</b>";
constexpr const char* kGyroDescription =
    "Controls the sensitivity of gyro aiming when using items in first person for controllers that support "
    "it.<b>Setting this to zero will disable gyro.</b><br /><br /><b>Note: To recalibrate controller gyro, set the "
    "controller down on a still, flat surface for 5 seconds.</b>";
constexpr const char* kMouseDescription =
    "Controls the sensitivity of mouse aiming when using items in first person. <b>Setting this to zero will disable "
    "mouse aiming.</b><br /><br /><b>Note: This option does not allow mouse buttons to activate items. Mouse aiming "
    "is intended to be used with inputs that are mapped to mouse movement, such as gyro on Steam Deck.</b>";
constexpr const char* kDeadzoneDescription = "Applies a deadzone to joystick inputs.";
constexpr const char* kBackgroundDescription =
    "Allows the game to read controller input when out of focus.<br/><b>This setting does not affect keyboard "
    "input.</b>";

} // namespace

// An option whose flag is off is not added at all, rather than hidden, so code that asks the group
// for it by id must allow for its absence.
xlate::config::Config& create_general_tab(GeneralTabFlags flags, const std::string& name) {
    xlate::config::Config& group = create_config_tab(name, "general", false);
    group.add_bool_option("debug_mode", "Debug Mode", kDebugDescription, false, true);
    if (flags.rumble) {
        group.add_number_option("rumble_strength", "Rumble Strength", kRumbleDescription, 25.0);
    }
    if (flags.gyro) {
        group.add_number_option("gyro_sensitivity", "Gyro Sensitivity", kGyroDescription, 25.0);
    }
    if (flags.mouse) {
        // The mouse starts at 50 where the platform flag is set and at 0 elsewhere. By the
        // option's own help text 0 turns mouse aiming off, so there the player has to raise it
        // first.
        const double fallback = kestrel::platform_default_flag() ? 50.0 : 0.0;
        group.add_number_option("mouse_sensitivity", "Mouse Sensitivity", kMouseDescription, fallback);
    }
    group.add_number_option("joystick_deadzone", "Joystick Deadzone", kDeadzoneDescription, 5.0);
    // The last argument picks the default by number: 1 is On.
    group.add_enum_option("background_input_mode", "Background Input Mode", kBackgroundDescription,
                          {{0, "Off", "Off"}, {1, "On", "On"}}, 1);
    // The getters' created flag: from here on they read this group's values.
    install_general_config(&group);
    return group;
}

} // namespace xlateui::config
