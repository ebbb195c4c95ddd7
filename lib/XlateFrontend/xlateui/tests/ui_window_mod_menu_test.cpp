// The mod menu in the program's window over a mod system of the test's own:
// three mods (the middle one disabled and dimmed), shot at rest, then row 0
// dragged with the pointer below row 2, shot while the gap opens there, and
// dropped, which stores the new order.
#include <chrono>
#include <string>

#include "menus_mod_menu_support.h"
#include "testsupport/manual_clock.h"
#include "ui_window_support.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;

struct ModMenuScreen {
    ModMenuScreen() {
        xlate::mods::set_mod_system(&mods);
        set_mod_menu_game_id("brx-mods");
        mods.set_mods({fake_mod("a", true), fake_mod("b", false), fake_mod("c", true)});
        UiStateLock lock(ui_state_mutex());
        context = create_context();
        context.open();
        context.get_root_element()->set_background_color(ThemeColor::Background1);
        menu = context.create_element<ModMenu>(context.get_root_element());
        context.close();
        show_context(context);
    }
    ~ModMenuScreen() { xlate::mods::set_mod_system(nullptr); }
    // The centre of row i in window pixels.
    std::pair<int, int> centre_of(unsigned i) const {
        UiStateLock lock(ui_state_mutex());
        const doc::Element* e = menu->get_rows().at(i)->get_base();
        return {static_cast<int>(e->GetAbsoluteLeft() + e->GetOffsetWidth() / 2),
                static_cast<int>(e->GetAbsoluteTop() + e->GetOffsetHeight() / 2)};
    }
    std::vector<std::string> moves() const {
        UiStateLock lock(ui_state_mutex());
        return mods.moves;
    }

    FakeModSystem mods;
    ContextId context;
    ModMenu* menu = nullptr;
};

TEST(UiWindowModMenuTest, TheListAtRestAndARowDraggedBelowTheLast) {
    REQUIRE_WINDOW_TOOLS();
    xlate::test::ManualClock clock;
    UiWindow window;
    ASSERT_TRUE(window.renderer().is_valid());
    ModMenuScreen screen;
    window.present(3);
    check_golden(window.screenshot("mod_menu"), "ui_window_mod_menu");

    const auto [x, y0] = screen.centre_of(0);
    const int y2 = screen.centre_of(2).second;
    const std::string win = std::to_string(window.x11_window());
    ASSERT_TRUE(window.xdotool("mousemove --window " + win + " " + std::to_string(x) + " " + std::to_string(y0) +
                               " mousedown 1"));
    window.pump();
    window.present();
    for (int step = 1; step <= 8; ++step) {
        const int y = y0 + (y2 - y0) * step / 8 + 20;
        ASSERT_TRUE(window.xdotool("mousemove --window " + win + " " + std::to_string(x) + " " + std::to_string(y)));
        window.pump();
        window.present();
    }
    // The gap animates by the manual clock; let it open fully.
    window.run_until(clock, 400ms);
    check_golden(window.screenshot("mod_menu_dragging"), "ui_window_mod_menu_dragging");
    ASSERT_TRUE(window.xdotool("mouseup 1"));
    EXPECT_TRUE(window.settle([&] { return !screen.moves().empty(); }));
    EXPECT_EQ(screen.moves(), std::vector<std::string>{"brx-mods a 2"});
}

} // namespace
} // namespace xlateui::test
