// The launcher's rows and menu on their own: where each layout puts the menu
// and its labels, what a row does with clicks, focus, hover and Enable, and
// the focused row's pulse.
#include <chrono>

#include "core_support.h"
#include "testsupport/manual_clock.h"
#include "xlateui/launcher.h"
#include "xlateui/pulse_color.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;
using doc::Property;
using doc::PropertyId;

// Builds menus in the context of WidgetTest and drives them by hand: events go straight to a row,
// and queued work runs only when a test calls process_updates.
class LauncherRows : public WidgetTest {
protected:
    GameOptionsMenu* make_menu(GameOptionsMenuLayout layout) {
        return context.create_element<GameOptionsMenu>(context.get_root_element(), "test.game", "test-mods", "Test",
                                                       std::span<const uint8_t>(), layout);
    }
    // Returns null for a property that was never set, so a test can tell unset from set to some
    // value. Menus and rows can be passed as well as a plain Style.
    static const Property* property(const Style& s, PropertyId id) {
        const auto it = s.get_properties().find(id);
        return it != s.get_properties().end() ? &it->second : nullptr;
    }

    xlate::test::ManualClock clock;
};

TEST_F(LauncherRows, EachLayoutPlacesTheMenuAndAlignsItsRowLabels) {
    const struct Case {
        GameOptionsMenuLayout layout;
        const char* name;
        JustifyContent justify;
    } cases[] = {
        {GameOptionsMenuLayout::Left, "left", JustifyContent::FlexStart},
        {GameOptionsMenuLayout::Center, "center", JustifyContent::Center},
        {GameOptionsMenuLayout::Right, "right", JustifyContent::FlexEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameOptionsMenu* menu = make_menu(c.layout);
        // The expected values go through the same setters into an empty Style, so the comparison
        // does not depend on how a property stores its value and unit.
        Style expected;
        switch (c.layout) {
            case GameOptionsMenuLayout::Left:
                expected.set_left(24, Unit::Dp);
                expected.set_bottom(24, Unit::Dp);
                break;
            case GameOptionsMenuLayout::Center:
                expected.set_left(50, Unit::Percent);
                expected.set_bottom(25, Unit::Percent);
                // Left at 50% puts the menu's left edge in the middle, and the shift by half its
                // own width centres it. In a parent 1000 wide, a menu 300 wide starts at 500 and
                // moves back 150, so it spans 350 to 650.
                expected.set_translate_2D(-50, 0, Unit::Percent);
                break;
            case GameOptionsMenuLayout::Right:
                expected.set_right(24, Unit::Dp);
                expected.set_bottom(24, Unit::Dp);
                break;
        }
        for (PropertyId id : {PropertyId::Left, PropertyId::Right, PropertyId::Bottom, PropertyId::Transform}) {
            const Property* want = property(expected, id);
            const Property* got = property(*menu, id);
            // Absence is checked too: a menu on the left must not have Right set. The assertion
            // stops the test before a missing property is dereferenced below.
            ASSERT_EQ(got != nullptr, want != nullptr) << int(id);
            if (want != nullptr) {
                EXPECT_EQ(*got, *want) << int(id);
            }
        }
        EXPECT_TRUE(menu->is_navigation_container());
        EXPECT_EQ(menu->get_navigation_container_type(), NavContainerType::Vertical);
        EXPECT_TRUE(menu->get_navigation_wrap());

        // The row is added after the layout was chosen and must still take its label alignment
        // from the menu.
        GameOption* row = menu->add_option("Row", [] {});
        Style justify;
        justify.set_justify_content(c.justify);
        EXPECT_EQ(*property(*row, PropertyId::JustifyContent), *property(justify, PropertyId::JustifyContent));
        EXPECT_EQ(menu->get_options(), std::vector<GameOption*>{row});
        EXPECT_EQ(row->get_parent(), menu);
    }
}

TEST_F(LauncherRows, ARowActsOnClicksOnlyWhileEnabledAndFollowsHoverAndEnable) {
    GameOptionsMenu* menu = make_menu(GameOptionsMenuLayout::Center);
    int presses = 0;
    GameOption* row = menu->add_option("Exit", [&] { presses++; });
    EXPECT_EQ(row->get_type_name(), "GameOption");
    EXPECT_EQ(row->get_base()->GetTagName(), "button");

    row->handle_event({EventType::Click, EventClick{}});
    EXPECT_EQ(presses, 1);
    // From here the same click must leave the count at 1, and the hover event must not switch the
    // style on.
    row->set_enabled(false);
    row->handle_event({EventType::Click, EventClick{}});
    EXPECT_EQ(presses, 1) << "a disabled row does nothing";
    EXPECT_TRUE(row->is_style_enabled("disabled"));
    row->handle_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(row->is_style_enabled("hover")) << "a disabled row shows no hover";

    row->set_enabled(true);
    EXPECT_FALSE(row->is_style_enabled("disabled"));
    // Hover is sent again because the event that came while the row was disabled was dropped, not
    // remembered.
    row->handle_event({EventType::Hover, EventHover{true}});
    EXPECT_TRUE(row->is_style_enabled("hover"));
    // The new callback replaces the old one: 1 + 10 = 11. Had both run, the count would be 12.
    row->set_pressed_callback([&] { presses += 10; });
    row->handle_event({EventType::Click, EventClick{}});
    EXPECT_EQ(presses, 11);

    row->set_label("Quit");
    // Runs the queued updates before the label is read back, both from the row and from the text
    // of its first child in the document.
    context.process_updates();
    EXPECT_EQ(row->get_label_text(), "Quit");
    EXPECT_EQ(row->get_children().at(0)->get_base()->GetInnerRML(), "Quit");
}

TEST_F(LauncherRows, AFocusedRowPulsesEveryFrameUntilItLosesTheFocus) {
    GameOption* row = make_menu(GameOptionsMenuLayout::Center)->add_option("Start Game", [] {});
    context.process_updates();
    EXPECT_FALSE(context.is_update_queued(row->get_resource_id())) << "an unfocused row asks for no frames";
    row->handle_event({EventType::Focus, EventFocus{true}});
    EXPECT_TRUE(row->is_style_enabled("focus"));
    for (const auto at : {100ms, 300ms, 600ms}) {
        SCOPED_TRACE(at.count());
        // An update is used up when it is processed, so finding one queued at each step shows that
        // the focused row asks for the next frame every time.
        ASSERT_TRUE(context.is_update_queued(row->get_resource_id()));
        // The clock is set by hand and stays put until the next step, so the row's update and the
        // expected colour below are taken at the same moment.
        clock.set_since_start(at);
        context.process_updates();
        const Color pulse = get_pulse_color(750);
        // The pulse is written to the row's focus style, so the colour is looked up there and not
        // among the row's own properties.
        EXPECT_EQ(row->focus_style.get_properties().at(PropertyId::Color),
                  Property::Colour({pulse.r, pulse.g, pulse.b, pulse.a}));
    }
    row->handle_event({EventType::Focus, EventFocus{false}});
    // An update asked for while the row still had the focus may be waiting. It is run first, and
    // the row must not ask for another.
    context.process_updates();
    EXPECT_FALSE(row->is_style_enabled("focus"));
    EXPECT_FALSE(context.is_update_queued(row->get_resource_id()));
}

TEST_F(LauncherRows, AnImageIsAnImgWithItsSource) {
    auto* image = context.create_element<Image>(context.get_root_element(), "?/game/test.game/logo");
    // The type name, the C++ class and the document tag are three different names, and each is
    // fixed by its own check.
    EXPECT_EQ(image->get_type_name(), "ImageView");
    EXPECT_EQ(image->get_base()->GetTagName(), "img");
    EXPECT_EQ(image->get_base()->GetAttribute("src", std::string()), "?/game/test.game/logo");
    // An image listens to no events at all, so its event mask is zero.
    EXPECT_EQ(image->get_events_enabled(), 0u);
}

} // namespace
} // namespace xlateui::test
