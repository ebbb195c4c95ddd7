// The UI in the program's window on an X server of its own: three buttons
// drawn by the draw hook through the render interface over strata, the focus
// moved by xdotool's keys and a virtual pad's d-pad, the cursor over a
// button, and a run of presents with a resize, all under the validation
// layer that ctest turns on.
#include "doc_support.h"
#include "testsupport/manual_clock.h"
#include "ui_window_support.h"
#include "xlateui/borders.h"
#include "xlateui/button.h"
#include "xlateui/doc/sdl_glue.h"
#include "xlateui/document.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {
namespace {

// A shown context with three buttons in a column; presses are counted per
// button.
struct ThreeButtons {
    ThreeButtons() {
        UiStateLock lock(ui_state_mutex());
        Container* column = open_column(context);
        const char* names[] = {"First", "Second", "Third"};
        for (int i = 0; i < 3; i++) {
            Button* button = context.create_element<Button>(column, names[i], ButtonStyle::Primary, 72);
            button->set_id(names[i]);
            made[i] = button;
            button->add_pressed_callback([this, i] { presses[i]++; });
        }
        context.close();
        show_context(context);
    }

    ContextId context;
    Button* made[3] = {};
    std::atomic<int> presses[3] = {0, 0, 0};
};

TEST(UiWindowTest, ThreeButtonsAreDrawnByTheDrawHook) {
    REQUIRE_WINDOW_TOOLS();
    xlate::test::ManualClock clock;
    UiWindow window;
    ASSERT_TRUE(window.renderer().is_valid());
    ThreeButtons buttons;
    window.present(3);
    EXPECT_EQ(window.width(), 1280u);
    EXPECT_EQ(window.height(), 960u);
    check_golden(window.screenshot("three_buttons"), "ui_window_three_buttons");
    EXPECT_EQ(validation_messages(), 0);
}

TEST(UiWindowTest, TabReturnAndThePadsDpadMoveTheFocus) {
    REQUIRE_WINDOW_TOOLS();
    xlate::test::ManualClock clock;
    UiWindow window;
    ASSERT_TRUE(window.renderer().is_valid());
    ThreeButtons buttons;
    WindowPad pad;
    window.present(2);
    std::filesystem::path previous = window.screenshot("start");

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* focused;
    };
    const Step steps[] = {
        {"Tab", [&] { EXPECT_TRUE(window.xdotool("key Tab")); }, "First"},
        {"Tab again", [&] { EXPECT_TRUE(window.xdotool("key Tab")); }, "Second"},
        {"d-pad down", [&] { pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, window); }, "Third"},
        {"d-pad up", [&] { pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP, window); }, "Second"},
    };
    int shot = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_TRUE(window.settle([&] { return focused_id() == step.focused; })) << "focus on '" << focused_id() << "'";
        window.present(2);
        const std::filesystem::path now = window.screenshot("step" + std::to_string(shot++));
        // The focus shows: each step changes the picture.
        EXPECT_GT(doc::test::CountDifferentPixels(previous, now), 0);
        previous = now;
    }
    EXPECT_TRUE(window.xdotool("key Return"));
    EXPECT_TRUE(window.settle([&] { return buttons.presses[1] == 1; }));
    EXPECT_EQ(buttons.presses[0] + buttons.presses[2], 0);
    EXPECT_EQ(validation_messages(), 0);
}

// The draw hook hands the hovered element's cursor to the main thread's
// pump, which sets it: the hand over a button, the arrow beside it.
TEST(UiWindowTest, TheCursorIsTheHandOverAButtonAndTheArrowElsewhere) {
    REQUIRE_WINDOW_TOOLS();
    xlate::test::ManualClock clock;
    UiWindow window;
    ASSERT_TRUE(window.renderer().is_valid());
    ThreeButtons buttons;
    window.present(2);
    SDL_Cursor* hand = doc::GetSdlSystemCursor(doc::SystemCursor::Hand);
    SDL_Cursor* arrow = doc::GetSdlSystemCursor(doc::SystemCursor::Arrow);
    ASSERT_NE(hand, nullptr) << SDL_GetError();
    ASSERT_NE(arrow, nullptr) << SDL_GetError();
    EXPECT_TRUE(window.xdotool(hover_on(buttons.made[1], window.x11_window())));
    EXPECT_TRUE(window.settle([&] { return SDL_GetCursor() == hand; }));
    EXPECT_TRUE(window.xdotool("mousemove --window " + std::to_string(window.x11_window()) + " 4 4"));
    EXPECT_TRUE(window.settle([&] { return SDL_GetCursor() == arrow; }));
    EXPECT_EQ(buttons.presses[1], 0);
}

TEST(UiWindowTest, ThreeHundredPresentsAndAResizeRaiseNoValidationMessage) {
    REQUIRE_WINDOW_TOOLS();
    UiWindow window;
    ASSERT_TRUE(window.renderer().is_valid());
    ThreeButtons buttons;
    window.present(150);
    window.resize(800, 600);
    EXPECT_TRUE(window.settle([&] { return window.width() == 800; }));
    const uint64_t before = window.presents();
    ASSERT_LT(before, 300u);
    window.present(static_cast<int>(300 - before));
    EXPECT_EQ(window.presents(), 300u);
    EXPECT_EQ(window.height(), 600u);
    EXPECT_EQ(validation_messages(), 0);
}

} // namespace
} // namespace xlateui::test
