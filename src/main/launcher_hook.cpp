#include "launcher_hook.h"

#include <span>
#include <string>
#include <vector>

#include "game_registration.h"
#include "xlateui/ui_state.h"

std::span<const uint8_t> brx_logo_png();

namespace brx {

namespace {
// The logo is 1200 x 364 px; at 520 dp wide it keeps its aspect ratio.
constexpr float kLogoWidthDp = 520.0f;
constexpr float kLogoHeightDp = 157.73334f;

void place_logo(xlateui::Style& logo) {
    logo.set_position(xlateui::Position::Absolute);
    logo.set_top(25.0f, xlateui::Unit::Percent);
    logo.set_left(50.0f, xlateui::Unit::Percent);
    logo.set_translate_2D(-50.0f, -50.0f, xlateui::Unit::Percent);
    logo.set_width(kLogoWidthDp, xlateui::Unit::Dp);
    logo.set_height(kLogoHeightDp, xlateui::Unit::Dp);
}

bool has_logo(const xlateui::LauncherMenu& menu) {
    for (const xlateui::Element* child : menu.get_children()) {
        if (child->get_id() == kLogoElementId) {
            return true;
        }
    }
    return false;
}
} // namespace

const char* logo_texture_name() {
    static const std::string name = "?/game/brx.vtq.circuit.us/logo";
    return name.c_str();
}

void launcher_hook(xlateui::LauncherMenu* menu) {
    // The logo takes the title's place; with both the name is drawn across it.
    menu->remove_title();
    menu->remove_game_options_menu();

    const std::span<const uint8_t> png = brx_logo_png();
    xlateui::queue_image_from_bytes(logo_texture_name(), std::vector<char>(png.begin(), png.end()));
    // Each rebuild used to add one more logo on top of the last.
    if (!has_logo(*menu)) {
        auto* logo = xlateui::get_current_context_id().create_element<xlateui::Image>(menu, logo_texture_name());
        logo->set_id(kLogoElementId);
        place_logo(*logo);
    }

    if (supported_games().empty()) {
        return;
    }
    const xlate::GameEntry& game = supported_games().front();
    xlateui::GameOptionsMenu* options = menu->init_game_options_menu(
        game.game_id, game.mod_game_id, game.display_name, game.thumbnail, xlateui::GameOptionsMenuLayout::Center);
    options->add_start_game_or_load_rom_option("Load ROM", "Start Game");
    options->add_setup_controls_option("Controls");
    options->add_settings_option("Settings");
    options->add_exit_option("Exit");
}

} // namespace brx
