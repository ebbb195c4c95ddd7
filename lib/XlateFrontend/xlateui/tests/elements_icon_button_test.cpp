// IconButton: geometry from the size, icon sizes, the colours by style and
// state with the theme's alphas, the icon kept dim until hovered or
// focused, disabling, and restyling that keeps four state styles.
#include "core_support.h"
#include "xlateui/borders.h"
#include "xlateui/icon_button.h"
#include "xlateui/label.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using doc::Property;
using doc::PropertyId;

class IconButtonTest : public WidgetTest {
protected:
    // The icon path is fixed and the size defaults to 56, so the numbers in the tests below are
    // for 56 unless a row gives another size.
    IconButton* make(ButtonStyle style, int size = 56) {
        return context.create_element<IconButton>(root, "icons/X.svg", style, size);
    }
    // Gives the bare number without its unit. A value that isn't a number becomes -1, while a
    // missing property is not allowed for.
    static float length(const Element& e, PropertyId id) { return e.get_properties().at(id).GetFloat().value_or(-1); }
    // The icon's colour is held in two properties, the text colour and the image tint, and both
    // have to change together.
    static Property icon_colour(const IconButton& b) { return local(*b.get_icon(), PropertyId::Color); }
    static Property icon_tint(const IconButton& b) { return local(*b.get_icon(), PropertyId::ImageColor); }
};

// All six width and height limits are the size less 2.2, so 56 gives 53.8, which fixes the button
// to a square. The corner radius is half of that, 26.9, which makes it round.
TEST_F(IconButtonTest, GeometryFollowsTheSize) {
    IconButton* b = make(ButtonStyle::Primary);
    for (const PropertyId id : {PropertyId::Width, PropertyId::MinWidth, PropertyId::MaxWidth, PropertyId::Height,
                                PropertyId::MinHeight, PropertyId::MaxHeight}) {
        EXPECT_NEAR(length(*b, id), 53.8f, 1e-4) << static_cast<int>(id);
    }
    EXPECT_NEAR(length(*b, PropertyId::BorderTopLeftRadius), 26.9f, 1e-4);
    EXPECT_NEAR(length(*b->get_icon(), PropertyId::Width), 32.0f, 1e-6);
    ASSERT_EQ(b->get_children().size(), 2u);
    const Element* focus_border = b->get_children()[0];
    EXPECT_EQ(focus_border->get_type_name(), "FocusBorder");
    // 60.4 is the full size 56 plus 4.4, not half the inner size plus 4.4 as in the pill button.
    EXPECT_NEAR(length(*focus_border, PropertyId::BorderTopLeftRadius), 60.4f, 1e-4);
    EXPECT_EQ(b->get_children()[1], b->get_icon());
    EXPECT_EQ(b->get_icon()->get_base()->GetAttribute("src", std::string()), "icons/X.svg");
    // 30 is 2 + 4 + 8 + 16, so bits 1 to 4 are on.
    EXPECT_EQ(b->get_events_enabled(), 30u);
    EXPECT_EQ(b->get_type_name(), "IconButton");

    const struct {
        // Sizes 20, 32 and 72 have icon sizes of their own, and the other rows, 0 included, give
        // 32. The static function and a button built at that size must agree.
        int size;
        float icon;
    } rows[] = {{20, 16}, {32, 24}, {72, 40}, {56, 32}, {48, 32}, {0, 32}};
    for (const auto& row : rows) {
        EXPECT_EQ(IconButton::icon_size_for(row.size), row.icon) << row.size;
        EXPECT_EQ(length(*make(ButtonStyle::Basic, row.size)->get_icon(), PropertyId::Width), row.icon) << row.size;
    }
}

TEST_F(IconButtonTest, StylesTakeTheirColourAtTheTableAlphas) {
    // The numbers are alphas out of 255 laid over the theme colour. The two elevated styles differ
    // from the rest: their hover background stops at 26 instead of 77, and Basic shows nothing at
    // rest and has a border of only 26 under hover.
    const struct {
        ButtonStyle style;
        ThemeColor colour;
        int base_border, base_background, hover_border, hover_background;
    } rows[] = {
        {ButtonStyle::Primary, ThemeColor::Primary, 204, 13, 255, 77},
        {ButtonStyle::Secondary, ThemeColor::Secondary, 204, 13, 255, 77},
        {ButtonStyle::Success, ThemeColor::Success, 204, 13, 255, 77},
        {ButtonStyle::Warning, ThemeColor::Warning, 204, 13, 255, 77},
        {ButtonStyle::Danger, ThemeColor::Danger, 204, 13, 255, 77},
        {ButtonStyle::Tertiary, ThemeColor::Elevated, 204, 13, 255, 26},
        {ButtonStyle::Basic, ThemeColor::Elevated, 0, 0, 26, 26},
    };
    for (const auto& row : rows) {
        IconButton* b = make(row.style);
        const int s = static_cast<int>(row.style);
        EXPECT_EQ(local(*b, PropertyId::BorderTopColor), theme_colour(row.colour, row.base_border)) << s;
        EXPECT_EQ(local(*b, PropertyId::BackgroundColor), theme_colour(row.colour, row.base_background)) << s;
        b->process_event({EventType::Hover, EventHover{true}});
        EXPECT_EQ(local(*b, PropertyId::BorderTopColor), theme_colour(row.colour, row.hover_border)) << s;
        EXPECT_EQ(local(*b, PropertyId::BackgroundColor), theme_colour(row.colour, row.hover_background)) << s;
        // The hover is ended before the focus is set, so the background checked next can come from
        // the focus alone.
        b->process_event({EventType::Hover, EventHover{false}});
        b->process_event({EventType::Focus, EventFocus{true}});
        EXPECT_EQ(local(*b, PropertyId::BackgroundColor), theme_colour(row.colour, row.hover_background)) << s;
    }
}

TEST_F(IconButtonTest, TheElevatedAlphasAreReadFromTheThemeAtEveryRestyle) {
    IconButton* b = make(ButtonStyle::Tertiary);
    // Wraps the usual theme lookup and changes one alpha only. The button already exists at this
    // point, so the new value can show up only if restyling asks the theme again.
    install_theme_colors([](ThemeColor c) {
        Color t = theme::get_theme_color(c);
        if (c == ThemeColor::ElevatedBorder) {
            t.a = 100;
        }
        return t;
    });
    // The style is the one the button already has. Returning early for an unchanged style would
    // keep the old alpha and fail here.
    b->set_style(ButtonStyle::Tertiary);
    EXPECT_EQ(local(*b, PropertyId::BorderTopColor).GetColour()->alpha, 100);
    // The colour source is shared beyond this test, so the usual one is put back. The check above
    // is an expectation and doesn't end the test, so this line is reached even when it fails.
    theme::install();
}

TEST_F(IconButtonTest, TheIconStaysDimUntilHoveredOrFocused) {
    IconButton* b = make(ButtonStyle::Primary);
    EXPECT_EQ(icon_colour(*b), theme_colour(ThemeColor::TextDim));
    EXPECT_EQ(local(*b, PropertyId::Color), theme_colour(ThemeColor::TextDim));
    b->process_event({EventType::Focus, EventFocus{true}});
    EXPECT_EQ(icon_colour(*b), theme_colour(ThemeColor::Text));
    // Hover comes on top of focus. Both states are now set, which is what makes the next step,
    // ending just one of them, worth checking.
    b->process_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(icon_tint(*b), theme_colour(ThemeColor::Text));
    // Leaving the hover dims the icon although focus stays on.
    b->process_event({EventType::Hover, EventHover{false}});
    EXPECT_EQ(icon_colour(*b), theme_colour(ThemeColor::TextDim));
    EXPECT_EQ(icon_tint(*b), theme_colour(ThemeColor::TextDim));
    EXPECT_TRUE(b->is_style_enabled("focus"));
    // Here the button and its icon part ways: the button's own colour follows the states still on,
    // while the icon follows the last event.
    EXPECT_EQ(local(*b, PropertyId::Color), theme_colour(ThemeColor::Text));
    b->process_event({EventType::Focus, EventFocus{false}});
    EXPECT_EQ(local(*b, PropertyId::Color), theme_colour(ThemeColor::TextDim));
}

TEST_F(IconButtonTest, ADisabledButtonKeepsItsColoursDimmedAndTakesNoClickOrFocus) {
    IconButton* b = make(ButtonStyle::Danger);
    int pressed = 0;
    // One callback adds 1 and the other 10, so a total of 11 means each ran exactly once.
    b->add_pressed_callback([&] { pressed++; });
    b->add_pressed_callback([&] { pressed += 10; });
    // The click is made on the icon, so it has to bubble up to the button to count.
    b->get_icon()->get_base()->Click();
    EXPECT_EQ(pressed, 11);
    // Saved before disabling, to show that only the opacity changes and the style's colours stay.
    const Property border = local(*b, PropertyId::BorderTopColor);
    const Property background = local(*b, PropertyId::BackgroundColor);
    b->set_enabled(false);
    EXPECT_EQ(local(*b, PropertyId::Opacity).GetFloat(), 0.5f);
    EXPECT_EQ(local(*b, PropertyId::BorderTopColor), border);
    EXPECT_EQ(local(*b, PropertyId::BackgroundColor), background);
    EXPECT_EQ(b->get_properties().at(PropertyId::Focus), Property::Keyword(static_cast<int>(doc::style::Focus::None)));
    b->get_base()->Click();
    EXPECT_EQ(pressed, 11);
    b->process_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(b->is_style_enabled("hover"));
    EXPECT_EQ(icon_colour(*b), theme_colour(ThemeColor::TextDim));
    // Focus cannot reach it.
    context.close();
    // Focus is asked for through the element and not by a made-up focus event, so this tests that
    // the disabled button refuses it.
    b->focus();
    context.open();
    EXPECT_FALSE(b->is_style_enabled("focus"));
    b->set_enabled(true);
    EXPECT_EQ(local(*b, PropertyId::Opacity).GetFloat(), 1.0f);
    b->get_base()->Click();
    // Adds 11 once more. The callbacks survived being disabled, and the click made meanwhile was
    // not kept for later, which would give 33.
    EXPECT_EQ(pressed, 22);
}

TEST_F(IconButtonTest, RestylingKeepsFourStateStylesAndBehavesAsOnce) {
    IconButton* b = make(ButtonStyle::Secondary);
    EXPECT_EQ(b->get_state_style_count(), 4u);
    // Goes through all seven styles many times over. If each restyle added its state styles
    // instead of rewriting them, the count would grow past four and stale colours could win.
    for (int i = 0; i < 100; i++) {
        b->set_style(static_cast<ButtonStyle>(i % 7));
    }
    b->set_style(ButtonStyle::Basic);
    EXPECT_EQ(b->get_state_style_count(), 4u);
    EXPECT_EQ(local(*b, PropertyId::BorderTopColor), theme_colour(ThemeColor::Elevated, 0));
    EXPECT_EQ(local(*b, PropertyId::BackgroundColor), theme_colour(ThemeColor::Elevated, 0));
    b->process_event({EventType::Hover, EventHover{true}});
    // With no alpha given the theme's own is used, which has to equal the 26 in the table above
    // for Basic under hover.
    EXPECT_EQ(local(*b, PropertyId::BorderTopColor), theme_colour(ThemeColor::Elevated));
    EXPECT_EQ(local(*b, PropertyId::BackgroundColor), theme_colour(ThemeColor::Elevated));
    // Outside the seven styles the value is recorded and nothing recoloured.
    b->set_style(static_cast<ButtonStyle>(9));
    EXPECT_EQ(static_cast<int>(b->get_style()), 9);
    EXPECT_EQ(local(*b, PropertyId::BackgroundColor), theme_colour(ThemeColor::Elevated));
}

} // namespace
} // namespace xlateui::test
