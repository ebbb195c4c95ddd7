// The general settings as the input layer reads them: atomics published by
// the group's load and change callbacks.
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>

#include "xlateui/input_settings.h"

namespace xlateui::config {

namespace {

using xlate::config::Config;
using xlate::config::ConfigValue;
using xlate::config::OptionChangeContext;

// Each value is published on its own; a reader may see one option's new
// value beside another's old one, which no reader cares about.
struct Published {
    std::atomic<bool> installed{false};
    std::atomic<bool> has_rumble{false};
    std::atomic<bool> has_mouse{false};
    std::atomic<double> rumble{0.0};
    std::atomic<double> mouse{0.0};
    std::atomic<double> deadzone{0.0};
    std::atomic<bool> background{false};
    std::atomic<bool> debug{false};
};

Published g_published;

void require_installed() {
    if (!g_published.installed.load(std::memory_order_acquire)) {
        throw std::runtime_error("General config has not been created yet. Call create_general_tab() first.");
    }
}

// A number option's value; the fallback when the value is of another kind.
double number_of(const ConfigValue& value, double fallback) {
    const double* n = std::get_if<double>(&value);
    return n != nullptr ? *n : fallback;
}

// A switch option: a bool, or an enum whose entry for the value is keyed "On".
bool is_on(const Config& group, const std::string& id, const ConfigValue& value) {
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
    const auto it = Config::find_enum_option_by_value(options->options, *e);
    if (it == options->options.end()) {
        return false;
    }
    return it->key.size() == 2 && (it->key[0] == 'O' || it->key[0] == 'o') && (it->key[1] == 'N' || it->key[1] == 'n');
}

void publish_number(std::atomic<double>& target, const ConfigValue& value, double fallback) {
    target.store(number_of(value, fallback), std::memory_order_release);
}

// Keeps one option's atomic in step with the group's current value. Pending
// values are not current, so they are left out.
void follow(Config& group, const std::string& id, std::function<void(const ConfigValue&)> publish) {
    publish(group.get_option_value(id));
    group.add_option_change_callback(
        id, [publish = std::move(publish)](const ConfigValue& value, const ConfigValue&, OptionChangeContext context) {
            if (context != OptionChangeContext::Pending) {
                publish(value);
            }
        });
}

} // namespace

void install_general_config(Config* group) {
    if (group == nullptr) {
        g_published.installed.store(false, std::memory_order_release);
        return;
    }
    g_published.has_rumble.store(group->has_option("rumble_strength"));
    g_published.has_mouse.store(group->has_option("mouse_sensitivity"));
    follow(*group, "rumble_strength", [](const ConfigValue& v) { publish_number(g_published.rumble, v, 0.0); });
    follow(*group, "mouse_sensitivity", [](const ConfigValue& v) { publish_number(g_published.mouse, v, 0.0); });
    follow(*group, "joystick_deadzone", [](const ConfigValue& v) { publish_number(g_published.deadzone, v, 5.0); });
    follow(*group, "background_input_mode", [group](const ConfigValue& v) {
        g_published.background.store(is_on(*group, "background_input_mode", v), std::memory_order_release);
    });
    follow(*group, "debug_mode", [group](const ConfigValue& v) {
        g_published.debug.store(is_on(*group, "debug_mode", v), std::memory_order_release);
    });
    g_published.installed.store(true, std::memory_order_release);
}

bool has_general_config() {
    return g_published.installed.load(std::memory_order_acquire);
}

double get_joystick_deadzone() {
    require_installed();
    return g_published.deadzone.load(std::memory_order_acquire);
}

double get_mouse_sensitivity() {
    if (!has_mouse_sensitivity_option()) {
        throw std::bad_variant_access();
    }
    return g_published.mouse.load(std::memory_order_acquire);
}

double get_rumble_strength() {
    if (!has_rumble_strength_option()) {
        throw std::bad_variant_access();
    }
    return g_published.rumble.load(std::memory_order_acquire);
}

bool has_mouse_sensitivity_option() {
    require_installed();
    return g_published.has_mouse.load(std::memory_order_acquire);
}

bool has_rumble_strength_option() {
    require_installed();
    return g_published.has_rumble.load(std::memory_order_acquire);
}

bool get_background_input() {
    require_installed();
    return g_published.background.load(std::memory_order_acquire);
}

bool get_debug_mode_enabled() {
    require_installed();
    return g_published.debug.load(std::memory_order_acquire);
}

} // namespace xlateui::config
