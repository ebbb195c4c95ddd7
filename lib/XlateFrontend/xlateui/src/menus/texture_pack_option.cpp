// The check of the texture-pack option of a mod's settings.
#include "xlateui/texture_pack_option.h"

#include <string>

#include "xlateui/program_config.h"

namespace xlateui::renderer {

// Tells whether the option can serve as the texture-pack switch: a bool, or an enum with exactly
// two values. Another id gives false without a message, as that option is simply not the special
// one.
bool check_hd_texture_pack_option(const xlate::config::ConfigOption& option, bool report) {
    if (option.id != kTexturePackOptionId) {
        return false;
    }
    const std::string opening =
        "Mod has the special config option id for enabling an HD texture pack (\"" + option.id + "\"), ";
    if (option.type == xlate::config::ConfigOptionType::Bool) {
        return true;
    }
    if (option.type == xlate::config::ConfigOptionType::Enum) {
        const auto* e = std::get_if<xlate::config::ConfigOptionEnum>(&option.variant);
        // An enum with three values fails here, and so does one whose variant holds no enum data.
        if (e != nullptr && e->options.size() == 2) {
            return true;
        }
        if (report) {
            show_error(opening + "but the config option doesn't have exactly 2 values.");
        }
        return false;
    }
    // Reached by types such as Number and String.
    if (report) {
        show_error(opening + "but the config option is not an enum.");
    }
    return false;
}

} // namespace xlateui::renderer
