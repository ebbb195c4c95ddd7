// The general settings as the input layer reads them.
#include <atomic>
#include <stdexcept>
#include <string>
#include <variant>

#include "xlateui/input_settings.h"

namespace xlateui::config {

namespace {

std::atomic<xlate::config::Config*> g_general{nullptr};

const xlate::config::Config& general() {
    const xlate::config::Config* group = g_general.load();
    if (group == nullptr) {
        throw std::runtime_error("General config has not been created yet. Call create_general_tab() first.");
    }
    return *group;
}

// A number option's value; the page's default when the group lacks it.
double number(const std::string& id, double fallback) {
    const xlate::config::ConfigValue value = general().get_option_value(id);
    const double* n = std::get_if<double>(&value);
    return n != nullptr ? *n : fallback;
}

// A switch option: a bool, or an enum whose current entry is keyed "On".
bool is_on(const std::string& id) {
    const xlate::config::Config& group = general();
    const xlate::config::ConfigValue value = group.get_option_value(id);
    if (const bool* b = std::get_if<bool>(&value)) {
        return *b;
    }
    const uint32_t* e = std::get_if<uint32_t>(&value);
    if (e == nullptr || !group.has_option(id)) {
        return false;
    }
    const auto* options =
        std::get_if<xlate::config::ConfigOptionEnum>(&group.get_schema().get_option_by_id(id).variant);
    if (options == nullptr) {
        return false;
    }
    for (const xlate::config::ConfigOptionEnumOption& option : options->options) {
        if (option.value == *e) {
            return option.key.size() == 2 && (option.key[0] == 'O' || option.key[0] == 'o') &&
                   (option.key[1] == 'N' || option.key[1] == 'n');
        }
    }
    return false;
}

} // namespace

void install_general_config(xlate::config::Config* group) {
    g_general.store(group);
}

bool has_general_config() {
    return g_general.load() != nullptr;
}

double get_joystick_deadzone() {
    return number("joystick_deadzone", 5.0);
}

double get_mouse_sensitivity() {
    return number("mouse_sensitivity", 0.0);
}

double get_rumble_strength() {
    return number("rumble_strength", 25.0);
}

bool has_mouse_sensitivity_option() {
    return general().has_option("mouse_sensitivity");
}

bool has_rumble_strength_option() {
    return general().has_option("rumble_strength");
}

bool get_background_input() {
    return is_on("background_input_mode");
}

bool get_debug_mode_enabled() {
    return is_on("debug_mode");
}

} // namespace xlateui::config
