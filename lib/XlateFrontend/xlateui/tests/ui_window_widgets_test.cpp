// The widgets in the program's window: a column holding each of them, moved
// through with xdotool's arrow keys and a virtual pad's d-pad, the toggle
// flipped with Return, the slider stepped with Left and Right and text typed
// into both fields. Every step is shot at a fixed time of the manual clock,
// so the knob's slide and the focus pulses stand still for the golden.
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "doc_support.h"
#include "testsupport/manual_clock.h"
#include "ui_window_support.h"
#include "xlateui/document.h"
#include "xlateui/radio.h"
#include "xlateui/slider.h"
#include "xlateui/text_input.h"
#include "xlateui/toggle.h"
#include "xlateui/ui_state.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;

// What the widgets' callbacks saw; they run in the draw hook on the present
// thread, so it is read and written under the UI-state lock.
struct Seen {
    std::vector<bool> toggled;
    std::vector<uint32_t> indices;
    std::vector<double> values;
    std::vector<std::string> names;
    std::vector<std::string> passwords;
};

struct WidgetColumn {
    WidgetColumn() {
        UiStateLock lock(ui_state_mutex());
        Container* column = open_column(context);
        column->set_width(480, Unit::Dp);
        auto* toggle = context.create_element<Toggle>(column, true);
        toggle->set_id("toggle");
        toggle->add_checked_callback([this](bool checked) { seen.toggled.push_back(checked); });
        context.create_element<IconToggle>(column, "icons/X.svg", "icons/Quit.svg", true)->set_id("icon_toggle");
        auto* radio = context.create_element<Radio>(column);
        for (const char* name : {"Low", "Medium", "High"}) {
            radio->add_option(name);
        }
        radio->set_id("radio");
        radio->add_index_changed_callback([this](uint32_t index) { seen.indices.push_back(index); });
        auto* slider = context.create_element<Slider>(column, SliderType::Percent);
        slider->set_step_value(10);
        slider->set_value(50);
        slider->set_id("slider");
        slider->add_value_changed_callback([this](double value) { seen.values.push_back(value); });
        name = context.create_element<TextInput>(column, true);
        name->set_id("name");
        name->add_text_changed_callback([this](const std::string& text) { seen.names.push_back(text); });
        password = context.create_element<TextInput>(column, false);
        password->set_id("password");
        password->add_text_changed_callback([this](const std::string& text) { seen.passwords.push_back(text); });
        context.close();
        show_context(context);
    }
    Seen now() const {
        UiStateLock lock(ui_state_mutex());
        return seen;
    }
    // The field's content box (its text, inside the focus border) in window
    // pixels.
    struct Box {
        int x, y, width, height;
    };
    Box box_of(const TextInput* field) const {
        UiStateLock lock(ui_state_mutex());
        const doc::Element* base = field->get_base();
        const doc::Vector2f at = base->GetAbsoluteOffset(doc::BoxArea::Content);
        const doc::Vector2f size = base->GetBox().Size(doc::BoxArea::Content);
        return {int(at.x), int(at.y), int(size.x), int(size.y)};
    }

    ContextId context;
    TextInput* name = nullptr;
    TextInput* password = nullptr;
    Seen seen;
};

// Pixels of a screenshot inside one box, cut out as a PNG of its own.
std::filesystem::path crop(const std::filesystem::path& png, const WidgetColumn::Box& box, const std::string& name) {
    const std::filesystem::path out = png.parent_path() / (name + ".png");
    const std::string command = "convert '" + png.string() + "' -crop " + std::to_string(box.width) + "x" +
                                std::to_string(box.height) + "+" + std::to_string(box.x) + "+" + std::to_string(box.y) +
                                " +repage '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

TEST(UiWindowWidgetsTest, KeysAndThePadMoveThroughTheColumnAndChangeEachWidget) {
    REQUIRE_WINDOW_TOOLS();
    xlate::test::ManualClock clock;
    UiWindow window;
    ASSERT_TRUE(window.renderer().is_valid());
    WidgetColumn widgets;
    WindowPad pad;
    window.present(2);

    struct Step {
        const char* shot;
        std::function<void()> act;
        const char* focused;
        std::function<bool(const Seen&)> done;
    };
    const auto key = [&](const char* name) { return [&window, name] { EXPECT_TRUE(window.xdotool(name)); }; };
    const auto dpad = [&](int button) { return [&window, &pad, button] { pad.press(button, window); }; };
    const auto always = [](const Seen&) { return true; };
    const Step steps[] = {
        {"toggle_focused", key("key Down"), "toggle", always},
        {"toggle_flipped", key("key Return"), "toggle", [](const Seen& s) { return s.toggled.size() == 1; }},
        {"icon_toggle_focused", dpad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), "icon_toggle", always},
        {"radio_focused", key("key Down"), "radio", always},
        {"slider_focused", dpad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), "slider", always},
        {"slider_right", key("key Right"), "slider", [](const Seen& s) { return s.values.size() == 1; }},
        {"slider_right_again", key("key Right"), "slider", [](const Seen& s) { return s.values.size() == 2; }},
        {"slider_left", key("key Left"), "slider", [](const Seen& s) { return s.values.size() == 3; }},
        {"name_typed",
         [&] {
             key("key Down")();
             key("type --delay 40 Brx")();
         },
         "name", [](const Seen& s) { return s.names.size() == 3; }},
        {"password_typed",
         [&] {
             key("key Down")();
             key("type --delay 40 Brx")();
         },
         "password", [](const Seen& s) { return s.passwords.size() == 3; }},
        {"name_again", dpad(SDL_CONTROLLER_BUTTON_DPAD_UP), "name", always},
    };
    std::chrono::nanoseconds at = 0s;
    std::filesystem::path shot;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.shot);
        step.act();
        EXPECT_TRUE(window.settle([&] { return focus_within(step.focused) && step.done(widgets.now()); }))
            << "focus on '" << focused_id() << "'";
        at += 1s;
        window.run_until(clock, at);
        shot = window.screenshot(step.shot);
        check_golden(shot, std::string("ui_window_widgets_") + step.shot);
    }

    const Seen seen = widgets.now();
    EXPECT_EQ(seen.toggled, std::vector<bool>{true});
    EXPECT_TRUE(seen.indices.empty());
    EXPECT_EQ(seen.values, (std::vector<double>{60, 70, 60}));
    // Once per edit and in order, in both fields.
    const std::vector<std::string> typed = {"B", "Br", "Brx"};
    EXPECT_EQ(seen.names, typed);
    EXPECT_EQ(seen.passwords, typed);
    // The same text in both fields: the password field draws something else.
    const auto name_box = widgets.box_of(widgets.name);
    const auto password_box = widgets.box_of(widgets.password);
    ASSERT_EQ(name_box.width, password_box.width);
    ASSERT_EQ(name_box.height, password_box.height);
    EXPECT_GT(
        doc::test::CountDifferentPixels(crop(shot, name_box, "name_field"), crop(shot, password_box, "password_field")),
        20);
    EXPECT_EQ(validation_messages(), 0);
}

} // namespace
} // namespace xlateui::test
