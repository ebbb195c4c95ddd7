// The player-assignment dialog in the program's window, open over the
// settings: two virtual pads press a button in turn, the input layer's
// assignment makes them players 1 and 2 and the cards animate (the pop after
// each press, the spinner on the next card). Each step is shot at a fixed
// time of the manual clock; Confirm takes the assignment over and the next
// window event closes the dialog.
#include <chrono>
#include <string>

#include "testsupport/files.h"
#include "testsupport/manual_clock.h"
#include "ui_window_support.h"
#include "xlate/runtime.h"
#include "xlateui/assign_players_modal.h"
#include "xlateui/button.h"
#include "xlateui/input_players.h"
#include "xlateui/player_card.h"
#include "xlateui/settings_modal.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;

PlayerIconState icon_state(int player) {
    UiStateLock lock(ui_state_mutex());
    return get_assign_players_modal()->get_cards().at(player)->get_icon_state();
}

TEST(UiWindowAssignPlayersTest, TwoPadsPressingInTurnAnimateTheCardsOverTheSettings) {
    REQUIRE_WINDOW_TOOLS();
    xlate::test::ManualClock clock;
    xlate::register_config_path(xlate::test::fresh_dir("ui_window_assign_players"));
    xlate::config::Config& group = config::create_config_tab("General", "general_window", false);
    group.add_bool_option("rumble", "Rumble", "", true);
    config::finalize();
    xlateinput::set_single_player_mode(false);
    xlateinput::set_player_count_limits(2, 4);
    {
        UiWindow window;
        ASSERT_TRUE(window.renderer().is_valid());
        WindowPad first;
        WindowPad second;
        window.present(2);
        config::open();
        xlateinput::start_player_assignment();
        open_assign_players_modal();
        ASSERT_TRUE(window.settle([] { return is_context_shown(get_assign_players_context()); }));

        struct Step {
            const char* shot;
            WindowPad* pad;
            std::chrono::milliseconds after_press;
            PlayerIconState first, second;
        };
        const Step steps[] = {
            {"waiting", nullptr, 0ms, PlayerIconState::Next, PlayerIconState::Waiting},
            {"first_pop", &first, 100ms, PlayerIconState::Controller, PlayerIconState::Next},
            {"second_pop", &second, 100ms, PlayerIconState::Controller, PlayerIconState::Controller},
            {"settled", nullptr, 0ms, PlayerIconState::Controller, PlayerIconState::Controller},
        };
        std::chrono::nanoseconds at = 1s;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.shot);
            window.run_until(clock, at);
            if (step.pad != nullptr) {
                step.pad->press(SDL_CONTROLLER_BUTTON_A, window);
            }
            window.run_until(clock, at + step.after_press);
            EXPECT_EQ(icon_state(0), step.first);
            EXPECT_EQ(icon_state(1), step.second);
            check_golden(window.screenshot(step.shot), std::string("ui_window_assign_players_") + step.shot);
            at += 1s;
        }

        {
            UiStateLock lock(ui_state_mutex());
            const ContextId context = get_assign_players_context();
            context.open();
            EXPECT_TRUE(get_assign_players_modal()->get_confirm_button()->is_enabled());
            get_assign_players_modal()->get_confirm_button()->process_event({EventType::Click, EventClick{}});
            context.close();
        }
        // The next window event closes it.
        first.press(SDL_CONTROLLER_BUTTON_B, window);
        EXPECT_TRUE(window.settle([] { return !is_context_shown(get_assign_players_context()); }));
        EXPECT_EQ(xlateinput::get_num_players(), 2u);
        EXPECT_EQ(validation_messages(), 0);
    }
    xlateinput::reset_players();
    config::reset_settings();
}

} // namespace
} // namespace xlateui::test
