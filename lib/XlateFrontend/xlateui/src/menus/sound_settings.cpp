#include <algorithm>
#include <atomic>
#include <variant>

#include "xlateui/general_settings.h"
#include "xlateui/settings_modal.h"

namespace xlateui::config {

namespace {

using xlate::config::ConfigValue;
using xlate::config::OptionChangeContext;

constexpr double kFullVolume = 100.0;

// Read by the thread that queues the game's sound while the UI thread moves
// the slider, so the group itself is never read there.
std::atomic<double> g_main_volume{kFullVolume};

void publish_main_volume(const ConfigValue& value) {
    const double* percent = std::get_if<double>(&value);
    g_main_volume.store(percent != nullptr ? std::clamp(*percent, 0.0, kFullVolume) : kFullVolume,
                        std::memory_order_release);
}

} // namespace

xlate::config::Config& create_sound_tab(const std::string& name) {
    xlate::config::Config& group = create_config_tab(name, "sound", false);
    group.add_number_option("main_volume", "Main Volume", "Controls the main volume of the game.", kFullVolume);
    publish_main_volume(group.get_option_value("main_volume"));
    // Loads and slider moves alike; the group needs no confirmation, so no
    // value is ever pending.
    group.add_option_change_callback("main_volume", [](const ConfigValue& value, const ConfigValue&,
                                                       OptionChangeContext) { publish_main_volume(value); });
    return group;
}

double get_main_volume() {
    return g_main_volume.load(std::memory_order_acquire) / kFullVolume;
}

void reset_main_volume() {
    g_main_volume.store(kFullVolume, std::memory_order_release);
}

} // namespace xlateui::config
