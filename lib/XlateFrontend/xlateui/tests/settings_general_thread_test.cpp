// The general getters read on other threads while the page moves the
// sliders: meant for a BRX_TSAN build, where the readers must not race the
// group the page writes.
#include <atomic>
#include <thread>

#include "settings_support.h"
#include "xlateui/config_option.h"
#include "xlateui/general_settings.h"
#include "xlateui/input_settings.h"
#include "xlateui/radio.h"
#include "xlateui/settings_page.h"
#include "xlateui/slider.h"

namespace xlateui::test {
namespace {

class GeneralThreadTest : public SettingsTest {
protected:
    // Uninstalling the group is only right once the reader thread has ended, because the getters
    // throw without a group. The test joins the thread before it returns.
    void TearDown() override {
        config::install_general_config(nullptr);
        SettingsTest::TearDown();
    }
};

TEST_F(GeneralThreadTest, GettersOnAnotherThreadFollowTheSlidersWithoutTouchingTheGroup) {
    config::create_general_tab({true, false, false}, "General");
    config::finalize();
    auto* page =
        context.create_element<ConfigPageOptionsMenu>(context.get_root_element(), &config::get_config("general"), true);
    Slider* rumble = nullptr;
    Slider* deadzone = nullptr;
    ConfigOptionEnum* background = nullptr;
    // All controls are collected on the main thread before the reader starts; the reader itself
    // uses only the getters.
    for (ConfigOptionElement* row : page->get_option_elements()) {
        if (row->get_option_id() == "rumble_strength") {
            rumble = dynamic_cast<ConfigOptionNumber*>(row)->get_slider();
        } else if (row->get_option_id() == "joystick_deadzone") {
            deadzone = dynamic_cast<ConfigOptionNumber*>(row)->get_slider();
        } else if (row->get_option_id() == "background_input_mode") {
            background = dynamic_cast<ConfigOptionEnum*>(row);
        }
    }
    // These checks stand before the thread is created: a failed ASSERT returns at once, and
    // destroying a std::thread that is still joinable ends the process.
    ASSERT_NE(rumble, nullptr);
    ASSERT_NE(deadzone, nullptr);
    ASSERT_NE(background, nullptr);

    std::atomic<bool> stop{false};
    std::atomic<int> out_of_range{0};
    std::atomic<double> highest_rumble{0.0};
    std::thread reader([&] {
        while (!stop.load()) {
            // A missing rumble option yields -1, which the range check below counts as an error.
            const double r = config::has_rumble_strength_option() ? config::get_rumble_strength() : -1.0;
            const double d = config::get_joystick_deadzone();
            (void)config::get_background_input();
            (void)config::get_debug_mode_enabled();
            // The reader only counts; the main thread judges the count after the join. The mouse
            // option was left out by the flags, so seeing it at any time is an error too.
            if (r < 0.0 || r > 100.0 || d < 0.0 || d > 100.0 || config::has_mouse_sensitivity_option()) {
                out_of_range++;
            }
            // A separate load and store is enough, since this thread is the only writer.
            if (r > highest_rumble.load()) {
                highest_rumble.store(r);
            }
        }
    });
    const auto move = [](Slider* s, NavDirection d) { s->process_event({EventType::Navigate, EventNavigate{d}}); };
    // Rumble starts at 25, reaches 100 after 75 moves and stays there until i is 149. The next 150
    // moves bring it down to 0, where it stays as well. The deadzone goes 5, 6, 5 and ends at 5
    // after an even number of moves. The last click, at i = 299, picks choice 1, which is On.
    for (int i = 0; i < 300; i++) {
        move(rumble, i < 150 ? NavDirection::Right : NavDirection::Left);
        move(deadzone, i % 2 == 0 ? NavDirection::Right : NavDirection::Left);
        background->get_radio()->get_options()[static_cast<std::size_t>(i % 2)]->get_base()->Click();
        if (i == 149) {
            // At the top: the reader sees it before the way down starts.
            while (highest_rumble.load() < 100.0) {
                std::this_thread::yield();
            }
        }
    }
    // The reader must be gone before the fixture removes the group: an exception leaving the
    // thread function would end the process.
    stop.store(true);
    reader.join();

    EXPECT_EQ(out_of_range.load(), 0);
    EXPECT_EQ(config::get_rumble_strength(), 0.0);
    EXPECT_EQ(config::get_joystick_deadzone(), 5.0);
    EXPECT_TRUE(config::get_background_input());
}

} // namespace
} // namespace xlateui::test
