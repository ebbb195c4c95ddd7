// The settings modal in the program's window, as a user meets it once the
// game runs: Escape (xdotool) opens it on the Graphics page, a click changes
// the resolution, the virtual pad's right shoulder asks for the next tab and
// brings up the unapplied-changes prompt (against a golden), and Return
// answers Discard, which puts the row back. The run is a child process of
// its own: the settings registries and the UI's start-up are process-wide.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "testsupport/files.h"
#include "testsupport/manual_clock.h"
#include "ui_window_support.h"
#include "xlate/run_state.h"
#include "xlate/runtime.h"
#include "xlateui/graphics_settings.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/modal.h"
#include "xlateui/prompt.h"
#include "xlateui/radio.h"
#include "xlateui/settings_modal.h"
#include "xlateui/settings_page.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;

// The resolution row once the Graphics page is built; null before.
ConfigOptionEnum* resolution_row() {
    UiStateLock lock(ui_state_mutex());
    for (Element* child : config::get_modal()->get_body()->get_children()) {
        if (auto* page = dynamic_cast<ConfigPageOptionsMenu*>(child)) {
            for (ConfigOptionElement* row : page->get_option_elements()) {
                if (row->get_option_id() == "res_option") {
                    return dynamic_cast<ConfigOptionEnum*>(row);
                }
            }
        }
    }
    return nullptr;
}

uint32_t shown_index(ConfigOptionEnum* row) {
    UiStateLock lock(ui_state_mutex());
    return row->get_radio()->get_index();
}

int discard_an_unapplied_resolution() {
    xlate::test::ManualClock clock;
    xlateinput::set_up_default_profiles();
    xlateinput::set_single_player_mode(true);
    xlate::register_config_path(xlate::test::fresh_dir("ui_window_settings"));
    xlate::config::Config& graphics = config::create_graphics_tab("Graphics");
    config::add_tab("Controls", "controls", {}, {}, {});
    config::finalize();

    UiWindow window;
    RUN_CHECK(10, window.renderer().is_valid());
    WindowPad pad;
    window.present(2);
    xlate::start_game("ui_window_settings_test");
    RUN_CHECK(11, xlate::is_game_started());
    const ContextId modal = config::get_modal_context_id();
    RUN_CHECK(12, window.xdotool("key Escape"));
    RUN_CHECK(13, window.settle([&] { return is_context_shown(modal) && resolution_row() != nullptr; }, 5s));
    ConfigOptionEnum* row = resolution_row();
    RUN_CHECK(14, shown_index(row) == 2);

    RUN_CHECK(15, window.xdotool(click_on(row->get_radio()->get_options()[0], window.x11_window())));
    RUN_CHECK(16, window.settle([&] { return shown_index(row) == 0; }, 5s));
    RUN_CHECK(17, graphics.has_pending_changes());
    // The click left the UI in mouse mode: the first press of the pad ends
    // it, the next one is Next Tab.
    pad.press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, window);
    if (!prompt_shown()) {
        pad.press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, window);
    }
    RUN_CHECK(18, window.settle(prompt_shown, 5s));
    RUN_CHECK(19, config::get_modal()->get_selected_tab() == 0);
    window.present(2);
    check_golden(window.screenshot("graphics_unapplied"), "ui_window_graphics_unapplied");
    RUN_CHECK(20, !::testing::Test::HasFailure());

    // Discard has the focus; the first key ends mouse mode, the next presses.
    RUN_CHECK(21, window.xdotool("key Return"));
    window.present(2);
    if (prompt_shown()) {
        RUN_CHECK(22, window.xdotool("key Return"));
    }
    RUN_CHECK(23, window.settle([&] { return !prompt_shown() && shown_index(row) == 2; }, 5s));
    RUN_CHECK(24, !graphics.has_pending_changes());
    RUN_CHECK(25, graphics.get_option_value("res_option") == xlate::config::ConfigValue{2u});
    RUN_CHECK(26, validation_messages() == 0);
    return 0;
}

TEST(UiWindowSettingsTest, NextTabOnAChangedGraphicsPageAsksAndDiscardPutsTheRowBack) {
    REQUIRE_WINDOW_TOOLS();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(discard_an_unapplied_resolution()), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace xlateui::test
