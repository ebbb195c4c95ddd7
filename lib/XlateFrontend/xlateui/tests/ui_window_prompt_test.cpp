// The quit prompt and a tabbed modal in the program's window: SIGTERM (which
// SDL turns into the window-close request) quits at once before the game
// starts and opens the quit prompt once it runs; Return (xdotool) cancels it
// and a click on Quit ends the program. The program's runs are child
// processes of their own, so their exit status is what the test reads.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "testsupport/manual_clock.h"
#include "ui_window_support.h"
#include "xlate/run_state.h"
#include "xlate/runtime.h"
#include "xlateui/button.h"
#include "xlateui/document.h"
#include "xlateui/input_players.h"
#include "xlateui/label.h"
#include "xlateui/modal.h"
#include "xlateui/prompt.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;

// The prompt's confirm and cancel buttons, in that order.
std::vector<Button*> prompt_buttons() {
    std::vector<Button*> out;
    std::function<void(Element*)> walk = [&](Element* e) {
        for (Element* child : e->get_children()) {
            if (child->get_type_name() == "Button") {
                out.push_back(static_cast<Button*>(child));
            } else {
                walk(child);
            }
        }
    };
    UiStateLock lock(ui_state_mutex());
    walk(get_prompt_context_id().get_root_element());
    return out;
}

bool focused(Button* button) {
    UiStateLock lock(ui_state_mutex());
    return get_ui_state()->context->GetFocusElement() == button->get_base();
}

// Runs until the runtime's exited flag rises, as the program's main loop does.
int run_until_exited(UiWindow& window) {
    return window.settle([] { return xlate::is_exited(); }, 5s) ? 0 : 90;
}

int quit_before_the_game_starts() {
    UiWindow window;
    RUN_CHECK(10, window.renderer().is_valid());
    window.present(2);
    RUN_CHECK(11, !xlate::is_game_started());
    kill(getpid(), SIGTERM);
    const int status = run_until_exited(window);
    // Granted at once: no prompt was asked.
    RUN_CHECK(12, !prompt_shown());
    return status;
}

int quit_through_the_prompt() {
    xlate::test::ManualClock clock;
    UiWindow window;
    RUN_CHECK(20, window.renderer().is_valid());
    window.present(2);
    xlate::start_game("ui_window_prompt_test");
    RUN_CHECK(21, xlate::is_game_started());
    const std::vector<Button*> buttons = prompt_buttons();
    RUN_CHECK(22, buttons.size() == 2);
    Button* quit = buttons[0];
    Button* cancel = buttons[1];

    kill(getpid(), SIGTERM);
    RUN_CHECK(23, window.settle(prompt_shown, 5s));
    window.present(2);
    RUN_CHECK(24, !xlate::is_exited());
    // The close left the UI in mouse mode, so the first key focuses Cancel
    // and the next one presses it.
    RUN_CHECK(25, is_mouse_active());
    RUN_CHECK(26, window.xdotool("key Return"));
    RUN_CHECK(27, window.settle([&] { return focused(cancel); }, 5s));
    window.present(2);
    check_golden(window.screenshot("quit_prompt"), "ui_window_quit_prompt");
    RUN_CHECK(28, !::testing::Test::HasFailure());
    RUN_CHECK(29, window.xdotool("key Return"));
    RUN_CHECK(30, window.settle([] { return !prompt_shown(); }, 5s));
    RUN_CHECK(31, !xlate::is_exited());

    kill(getpid(), SIGTERM);
    RUN_CHECK(32, window.settle(prompt_shown, 5s));
    window.present(2);
    RUN_CHECK(33, window.xdotool(click_on(quit, window.x11_window())));
    return run_until_exited(window);
}

TEST(UiWindowPromptTest, AQuitRequestEndsTheProgramAtOnceBeforeTheGameStarts) {
    REQUIRE_WINDOW_TOOLS();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(quit_before_the_game_starts()), ::testing::ExitedWithCode(0), "");
}

TEST(UiWindowPromptTest, AQuitRequestInGameAsksAndQuitEndsTheProgram) {
    REQUIRE_WINDOW_TOOLS();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(quit_through_the_prompt()), ::testing::ExitedWithCode(0), "");
}

TEST(UiWindowPromptTest, ATabbedModalIsDrawnWithItsTabsPageAndPrompts) {
    REQUIRE_WINDOW_TOOLS();
    xlate::test::ManualClock clock;
    xlateinput::set_up_default_profiles();
    xlateinput::set_single_player_mode(true);
    UiWindow window;
    ASSERT_TRUE(window.renderer().is_valid());
    TabbedModal* modal = nullptr;
    {
        UiStateLock lock(ui_state_mutex());
        modal = TabbedModal::create(ModalType::Settings);
        const ContextId context = modal->get_context();
        context.open();
        for (const char* name : {"General", "Controls", "Sound"}) {
            modal->add_tab(
                name, name,
                [name](ContextId page_context, Element* body) {
                    Element* column = page_context.create_element<Element>(body, 0u, std::string("div"), false);
                    column->set_display(Display::Flex);
                    column->set_flex_direction(FlexDirection::Column);
                    column->set_padding(32, Unit::Dp);
                    for (int row = 0; row < 4; row++) {
                        page_context.create_element<xlateui::Label>(
                            column, std::string(name) + " row " + std::to_string(row + 1), LabelStyle::Normal);
                    }
                },
                nullptr, nullptr);
        }
        modal->open();
        context.close();
    }
    ASSERT_TRUE(window.settle(
        [&] {
            UiStateLock lock(ui_state_mutex());
            return modal->get_shown_tab() == 0;
        },
        5s));
    window.present(2);
    check_golden(window.screenshot("tabbed_modal"), "ui_window_tabbed_modal");
    EXPECT_EQ(validation_messages(), 0);
}

} // namespace
} // namespace xlateui::test
