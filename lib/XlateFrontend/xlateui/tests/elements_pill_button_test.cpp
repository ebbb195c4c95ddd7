// PillButton: the geometry from one size, icon heights, the label's margin
// beside an icon, the colours by style and state (the plain style fully
// transparent at rest), the icon's colours, and disabling.
#include "core_support.h"
#include "xlateui/label.h"
#include "xlateui/pill_button.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using doc::Property;
using doc::PropertyId;

class PillButtonTest : public WidgetTest {
protected:
    // An empty text or icon path leaves that part out, so one helper builds all four combinations.
    PillButton* make(std::string text, std::string icon, ButtonStyle style = ButtonStyle::Tertiary, int size = 56) {
        return context.create_element<PillButton>(root, std::move(text), std::move(icon), style, size);
    }
    // Unlike the icon button's helper, this one accepts a missing property and returns -1 for it,
    // which lets a table row expect "not set".
    static float length(const Element& e, PropertyId id) {
        const auto& p = e.get_properties();
        return p.contains(id) ? p.at(id).GetFloat().value_or(-1) : -1;
    }
};

TEST_F(PillButtonTest, GeometryFollowsTheSize) {
    // The inner size is the size less 2.2. Padding and icon follow no simple scale: size 32 has a
    // 12 icon, smaller than the 16 at size 20, so neither may be computed by proportion.
    const struct {
        int size;
        float inner, padding, icon;
    } rows[] = {
        {32, 29.8f, 6, 12}, {56, 53.8f, 16, 32}, {20, 17.8f, 2, 16}, {72, 69.8f, 16, 40}, {48, 45.8f, 16, 32},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        PillButton* b = make("", "icons/PlusKeyboard.svg", ButtonStyle::Tertiary, row.size);
        // Width and MaxWidth are left out on purpose of the shape: only a minimum width is
        // checked, while the height is fixed from both sides.
        for (const PropertyId id :
             {PropertyId::MinWidth, PropertyId::Height, PropertyId::MinHeight, PropertyId::MaxHeight}) {
            EXPECT_NEAR(length(*b, id), row.inner, 1e-4) << static_cast<int>(id);
        }
        EXPECT_NEAR(length(*b, PropertyId::BorderTopLeftRadius), row.inner / 2, 1e-4);
        EXPECT_EQ(length(*b, PropertyId::PaddingLeft), row.padding);
        EXPECT_EQ(length(*b, PropertyId::PaddingRight), row.padding);
        ASSERT_NE(b->get_icon(), nullptr);
        EXPECT_EQ(length(*b->get_icon(), PropertyId::Height), row.icon);
        EXPECT_EQ(PillButton::icon_size_for(row.size), row.icon);
        const Element* focus_border = b->get_children()[0];
        EXPECT_EQ(focus_border->get_type_name(), "FocusBorder");
        // Half the inner size plus 4.4, so size 56 gives 26.9 + 4.4 = 31.3.
        EXPECT_NEAR(length(*focus_border, PropertyId::BorderTopLeftRadius), row.inner / 2 + 4.4f, 1e-4);
    }
}

TEST_F(PillButtonTest, TheLabelKeepsItsDistanceFromAnIcon) {
    // The focus border is always counted, so the children are 1 plus the icon and the label where
    // present. The margin of 8 belongs to the label and is set only beside an icon; -1 means that
    // no margin is set or that there is no label.
    const struct {
        const char* text;
        const char* icon;
        size_t children;
        bool has_icon, has_label;
        float margin;
    } rows[] = {
        {"Add", "icons/X.svg", 3, true, true, 8},
        {"Add", "", 2, false, true, -1},
        {"", "icons/X.svg", 2, true, false, -1},
        {"", "", 1, false, false, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.text) + "|" + row.icon);
        PillButton* b = make(row.text, row.icon);
        EXPECT_EQ(b->get_children().size(), row.children);
        EXPECT_EQ(b->get_icon() != nullptr, row.has_icon);
        // The label checks below are skipped when there is no label, so its presence is asserted
        // first and a missing one can't pass unnoticed.
        ASSERT_EQ(b->get_label() != nullptr, row.has_label);
        if (b->get_icon()) {
            EXPECT_EQ(b->get_icon()->get_base()->GetAttribute("src", std::string()), row.icon);
        }
        if (xlateui::Label* label = b->get_label()) {
            EXPECT_EQ(length(*label, PropertyId::MarginLeft), row.margin);
            EXPECT_EQ(label->get_children().size(), 0u);
            // Pending updates are run before the label's text is read back from the document.
            context.process_updates();
            EXPECT_EQ(label->get_base()->GetInnerRML(), row.text);
            EXPECT_EQ(label->get_properties().at(PropertyId::FontSize),
                      Property(get_typography(Typography{4}).font_size, doc::Unit::Dp));
        }
    }
}

TEST_F(PillButtonTest, StylesTakeTheirColourAtRestAndUnderHoverOrFocus) {
    // Compared with the icon button, Tertiary and Basic take the text colour instead of the
    // elevated one and reach a background of 77 under hover. Basic is fully transparent at rest
    // and its border stops at 77, not 255.
    const struct {
        ButtonStyle style;
        ThemeColor colour;
        int base_border, base_background, hover_border, hover_background;
    } rows[] = {
        {ButtonStyle::Primary, ThemeColor::Primary, 204, 13, 255, 77},
        {ButtonStyle::Secondary, ThemeColor::Secondary, 204, 13, 255, 77},
        {ButtonStyle::Tertiary, ThemeColor::Text, 204, 13, 255, 77},
        {ButtonStyle::Success, ThemeColor::Success, 204, 13, 255, 77},
        {ButtonStyle::Warning, ThemeColor::Warning, 204, 13, 255, 77},
        {ButtonStyle::Danger, ThemeColor::Danger, 204, 13, 255, 77},
        {ButtonStyle::Basic, ThemeColor::Text, 0, 0, 77, 77},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.style));
        PillButton* b = make("Go", "", row.style);
        EXPECT_EQ(local(*b, PropertyId::BorderTopColor), theme_colour(row.colour, row.base_border));
        EXPECT_EQ(local(*b, PropertyId::BackgroundColor), theme_colour(row.colour, row.base_background));
        EXPECT_EQ(local(*b, PropertyId::Color), theme_colour(ThemeColor::TextDim));
        // Each event is tried alone, so hover and focus must each be enough to give the brighter
        // colours.
        for (const Event& on : {Event{EventType::Hover, EventHover{true}}, Event{EventType::Focus, EventFocus{true}}}) {
            b->process_event(on);
            EXPECT_EQ(local(*b, PropertyId::BorderTopColor), theme_colour(row.colour, row.hover_border));
            EXPECT_EQ(local(*b, PropertyId::BackgroundColor), theme_colour(row.colour, row.hover_background));
            EXPECT_EQ(local(*b, PropertyId::Color), theme_colour(ThemeColor::Text));
            // Both states are ended whichever was set. The second event then starts from rest, and
            // so does the background check after the loop.
            b->process_event({EventType::Hover, EventHover{false}});
            b->process_event({EventType::Focus, EventFocus{false}});
        }
        EXPECT_EQ(local(*b, PropertyId::BackgroundColor), theme_colour(row.colour, row.base_background));
    }
    // Outside the seven styles the value is kept and nothing recoloured.
    PillButton* b = make("Go", "", ButtonStyle::Danger);
    // The styles tried above use the values 0 to 6, so 7 is the first one outside. Danger's
    // resting colours must stay, and so must the four state styles.
    b->set_style(static_cast<ButtonStyle>(7));
    EXPECT_EQ(static_cast<int>(b->get_style()), 7);
    EXPECT_EQ(local(*b, PropertyId::BorderTopColor), theme_colour(ThemeColor::Danger, 204));
    EXPECT_EQ(b->get_state_style_count(), 4u);
}

TEST_F(PillButtonTest, TheIconBrightensWithHoverAndFocusAndADisabledButtonIgnoresClicks) {
    PillButton* b = make("", "icons/PlusKeyboard.svg", ButtonStyle::Tertiary, 32);
    const auto tint = [&] { return local(*b->get_icon(), PropertyId::ImageColor); };
    int pressed = 0;
    // The second callback multiplies, which makes the order visible: 0 becomes 1 and then 10,
    // while the reverse order would end at 1. After enabling again, one more click gives (10 + 1)
    // * 10 = 110.
    b->add_pressed_callback([&] { pressed++; });
    b->add_pressed_callback([&] { pressed *= 10; });
    EXPECT_EQ(tint(), theme_colour(ThemeColor::TextDim));
    b->process_event({EventType::Focus, EventFocus{true}});
    EXPECT_EQ(tint(), theme_colour(ThemeColor::Text));
    // No hover came before this one ends, and focus is still on, yet the icon dims: it follows the
    // last event and not the set of states.
    b->process_event({EventType::Hover, EventHover{false}});
    EXPECT_EQ(tint(), theme_colour(ThemeColor::TextDim)) << "the last event decides";
    b->process_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(tint(), theme_colour(ThemeColor::Text));

    b->get_base()->Click();
    EXPECT_EQ(pressed, 10) << "in the order added";
    b->set_enabled(false);
    // The icon was bright from the hover, so disabling has to dim it at once, without waiting for
    // an event.
    EXPECT_EQ(tint(), theme_colour(ThemeColor::TextDim));
    EXPECT_EQ(local(*b, PropertyId::Opacity).GetFloat(), 0.5f);
    EXPECT_EQ(b->get_properties().at(PropertyId::Focus), Property::Keyword(static_cast<int>(doc::style::Focus::None)));
    b->get_base()->Click();
    EXPECT_EQ(pressed, 10);
    // The disabled button ignores this hover, so the style must stay off.
    b->process_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(b->is_style_enabled("hover"));
    b->set_enabled(true);
    b->get_base()->Click();
    EXPECT_EQ(pressed, 110);
}

// The pointer over the label or the icon hovers the button.
TEST_F(PillButtonTest, ThePointerHoversThroughTheLabelAndTheIcon) {
    PillButton* b = make("Add", "icons/X.svg");
    // Sized here: the tests load no font and no icon file.
    for (Element* inner : std::vector<Element*>{b->get_label(), b->get_icon()}) {
        inner->set_width(20, Unit::Dp);
        inner->set_height(20, Unit::Dp);
    }
    for (Element* inner : std::vector<Element*>{b->get_label(), b->get_icon()}) {
        context.close();
        // The pointer is parked elsewhere first. Otherwise the hover from the label's round could
        // still be on and the icon's round would prove nothing.
        library.ProcessMouseMove(399, 299, 0);
        layout();
        // The target is read after the layout: halfway across the inner element and 2 below its
        // top edge, which lies within the 20 dp set above.
        const int x = static_cast<int>(inner->get_absolute_left() + inner->get_offset_width() / 2);
        const int y = static_cast<int>(inner->get_absolute_top() + 2);
        library.ProcessMouseMove(x, y, 0);
        context.open();
        EXPECT_TRUE(b->is_style_enabled("hover")) << inner->get_type_name();
    }
}

} // namespace
} // namespace xlateui::test
