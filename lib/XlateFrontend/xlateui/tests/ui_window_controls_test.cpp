// The controls page in the program's window once the game runs: Escape
// opens the settings on it (against a golden), a click on the keyboard
// switch and on a binding button starts a scan, a key pressed with xdotool
// becomes the binding through the input layer's scan, and closing the modal
// saves it; a second run finds it in controls.json and shows the players
// view (against a golden). Each run is a child process of its own: the
// settings registries, the players and the UI's start-up are process-wide.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "testsupport/files.h"
#include "testsupport/manual_clock.h"
#include "ui_window_support.h"
#include "xlate/run_state.h"
#include "xlate/runtime.h"
#include "xlateui/binding_button.h"
#include "xlateui/controls_page.h"
#include "xlateui/general_settings.h"
#include "xlateui/input_bindings.h"
#include "xlateui/input_players.h"
#include "xlateui/input_profiles.h"
#include "xlateui/input_scan.h"
#include "xlateui/modal.h"
#include "xlateui/player_card.h"
#include "xlateui/settings_modal.h"
#include "xlateui/toggle.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;
using xlateinput::GameInput;
using xlateinput::InputBinding;
using xlateinput::InputType;

BindingButton* second_button_of(GameInput input) {
    UiStateLock lock(ui_state_mutex());
    ConfigPageControls* page = get_controls_page();
    if (page == nullptr) {
        return nullptr;
    }
    for (GameInputRow* row : page->get_rows()) {
        if (row->get_input() == input) {
            return row->get_binding_buttons()[1];
        }
    }
    return nullptr;
}

std::string shown_binding(BindingButton* button) {
    UiStateLock lock(ui_state_mutex());
    return button->get_binding();
}

const InputBinding kPressed{InputType::Keyboard, SDL_SCANCODE_Q};

void register_tabs(const std::filesystem::path& folder) {
    xlate::register_config_path(folder);
    config::create_controls_tab("Controls");
    config::create_sound_tab("Sound");
    config::finalize();
}

int bind_a_key(const std::filesystem::path& folder) {
    xlate::test::ManualClock clock;
    xlateinput::set_single_player_mode(true);
    register_tabs(folder);
    UiWindow window;
    RUN_CHECK(10, window.renderer().is_valid());
    window.present(2);
    xlate::start_game("ui_window_controls_test");
    RUN_CHECK(11, window.xdotool("key Escape"));
    RUN_CHECK(12, window.settle([] { return second_button_of(GameInput::A) != nullptr; }, 5s));
    window.present(2);
    check_golden(window.screenshot("controls_mapping"), "ui_window_controls_mapping");
    RUN_CHECK(13, !::testing::Test::HasFailure());

    RUN_CHECK(14, window.xdotool(click_on(get_controls_page()->get_device_toggle(), window.x11_window())));
    RUN_CHECK(15, window.settle(
                      [] {
                          UiStateLock lock(ui_state_mutex());
                          return get_controls_page()->shows_keyboard();
                      },
                      5s));
    BindingButton* button = second_button_of(GameInput::A);
    RUN_CHECK(16, window.xdotool(click_on(button, window.x11_window())));
    RUN_CHECK(17, window.settle([] { return xlateinput::is_scanning_input(); }, 5s));
    RUN_CHECK(18, window.xdotool("key q"));
    const std::string expected = xlateinput::binding_display_name(kPressed);
    RUN_CHECK(19, window.settle([&] { return shown_binding(button) == expected; }, 5s));
    RUN_CHECK(20, !xlateinput::is_scanning_input());
    {
        UiStateLock lock(ui_state_mutex());
        const ContextId modal = config::get_modal_context_id();
        modal.open();
        config::get_modal()->close();
        modal.close();
    }
    RUN_CHECK(21, std::filesystem::exists(folder / "controls.json"));
    RUN_CHECK(22, validation_messages() == 0);
    return 0;
}

int find_it_after_a_restart(const std::filesystem::path& folder) {
    xlate::test::ManualClock clock;
    xlateinput::set_single_player_mode(false);
    xlateinput::set_player_count_limits(1, 4);
    register_tabs(folder);
    RUN_CHECK(30, xlateinput::get_binding(xlateinput::get_sp_keyboard_profile_index(), GameInput::A, 1) == kPressed);
    UiWindow window;
    RUN_CHECK(31, window.renderer().is_valid());
    window.present(2);
    xlate::start_game("ui_window_controls_test");
    RUN_CHECK(32, window.xdotool("key Escape"));
    RUN_CHECK(33, window.settle(
                      [] {
                          UiStateLock lock(ui_state_mutex());
                          return get_controls_page() != nullptr && get_controls_page()->get_player_cards().size() == 4;
                      },
                      5s));
    window.present(2);
    check_golden(window.screenshot("controls_players"), "ui_window_controls_players");
    RUN_CHECK(34, !::testing::Test::HasFailure());
    RUN_CHECK(35, validation_messages() == 0);
    return 0;
}

TEST(UiWindowControlsTest, AKeyRecordedInTheWindowBecomesTheBindingAndSurvivesARestart) {
    REQUIRE_WINDOW_TOOLS();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each child runs the test from its start again: the parent's folder
    // reaches both through the environment.
    constexpr const char* kFolderVariable = "XLATEUI_WINDOW_CONTROLS_DIR";
    if (std::getenv(kFolderVariable) == nullptr) {
        setenv(kFolderVariable, xlate::test::fresh_dir("ui_window_controls").c_str(), 1);
    }
    const std::filesystem::path folder = std::getenv(kFolderVariable);
    EXPECT_EXIT(std::_Exit(bind_a_key(folder)), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(std::_Exit(find_it_after_a_restart(folder)), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace xlateui::test
