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

} // namespace xlateui::config
