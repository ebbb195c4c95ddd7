// Container, PseudoBorder and FocusBorder: their styles, the insets, the
// pulse colour over a manual clock, and the focus border's update chain.
#include <chrono>

#include "core_support.h"
#include "testsupport/manual_clock.h"
#include "xlateui/borders.h"
#include "xlateui/pulse_color.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using doc::Property;
using doc::PropertyId;
using namespace std::chrono_literals;

// Checks the border elements and the flex container by creating them under a probe parent and
// reading their properties. Widths and insets are fixed at construction, while the focus border's
// colour depends on the parent's "focus" style, the clock and the next processed update. The pulse
// tests therefore set the clock, process updates and then compare colours.
class BordersTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // The base set-up runs first, because the parent is created under the context's root
        // element.
        parent = context.create_element<Probe>(context.get_root_element(), 0u);
    }
    static Property colour_of(const Element& e) { return e.get_properties().at(PropertyId::BorderTopColor); }
    Probe* parent = nullptr;
};

TEST_F(BordersTest, PseudoBorderWidthsAndInsets) {
    const struct {
        bool inside;
        float width, offset;
        float border, inset;
    } rows[] = {
        {true, 0, 0, 1.1f, 1.1f}, {true, -1, 5, 1.1f, 1.1f},  {true, 3, 2, 3, 3},
        {false, 3, 2, 3, -5},     {false, 0, 1, 1.1f, -2.1f},
    };
    // A width of zero or less falls back to 1.1. Inside, the inset equals the border width and the
    // offset plays no part. Outside, it is the negated sum of both: width 3 and offset 2 give -5,
    // and width 0 with offset 1 gives -(1.1 + 1) = -2.1.
    for (const auto& row : rows) {
        auto* b = context.create_element<PseudoBorder>(parent, row.inside, row.width, row.offset);
        const auto& p = b->get_properties();
        EXPECT_EQ(p.at(PropertyId::BorderLeftWidth), dp(row.border)) << row.width;
        EXPECT_EQ(p.at(PropertyId::BorderRightWidth), dp(row.border)) << row.width;
        for (const PropertyId side : {PropertyId::Top, PropertyId::Right, PropertyId::Bottom, PropertyId::Left}) {
            EXPECT_EQ(p.at(side), dp(row.inset)) << row.inside << ' ' << row.width << ' ' << row.offset;
        }
        EXPECT_EQ(p.at(PropertyId::Position), Property::Keyword(static_cast<int>(doc::style::Position::Absolute)));
        EXPECT_EQ(b->get_type_name(), "PseudoBorder");
    }
}

TEST_F(BordersTest, FocusBorderSitsOutsideInvisibleUntilFocused) {
    auto* narrow = context.create_element<FocusBorder>(parent, false);
    auto* wide = context.create_element<FocusBorder>(parent, true);
    EXPECT_EQ(narrow->get_properties().at(PropertyId::Top), dp(-(2.2f + 2.2f)));
    // The wide form keeps the 2.2 border and only doubles the gap to 4.4. The sums are left as
    // float expressions so that they round as floats for the exact comparison.
    EXPECT_EQ(wide->get_properties().at(PropertyId::Top), dp(-(2.2f + 4.4f)));
    EXPECT_EQ(narrow->get_properties().at(PropertyId::BorderTopWidth), dp(2.2f));
    // Alpha 0 hides the border while its width and position are already set.
    EXPECT_EQ(colour_of(*narrow), Property::Colour({167, 191, 241, 0}));
}

TEST_F(BordersTest, PulseColourFollowsTheTriangleWave) {
    xlate::test::ManualClock clock;
    const struct {
        std::chrono::nanoseconds at;
        Color colour;
    } rows[] = {
        {0ms, {255, 215, 148, 255}},  // SecondaryL
        {250ms, {251, 186, 78, 255}}, // halfway, truncated
        {500ms, {247, 158, 8, 255}},  // Secondary
        {750ms, {251, 186, 78, 255}},          {1000ms, {255, 215, 148, 255}},
        {1250ms + 999us, {251, 186, 78, 255}}, // whole milliseconds
    };
    // The colour runs from SecondaryL to Secondary in the first half of the period and back in the
    // second. At 250 of 1000 ms green is (215 + 158) / 2 = 186.5, cut to 186. In the last row,
    // counting the extra 999 us would take red just below 251 and cut it to 250.
    for (const auto& row : rows) {
        clock.set_since_start(row.at);
        EXPECT_EQ(get_pulse_color(1000), row.colour) << row.at.count();
    }
}

TEST_F(BordersTest, FocusBorderPulsesWhileFocusedAndFadesOnTheNextUpdate) {
    xlate::test::ManualClock clock;
    clock.set_since_start(375ms); // half of the 750 ms period: Secondary
    auto* border = context.create_element<FocusBorder>(parent, false);
    context.process_updates();
    EXPECT_EQ(colour_of(*border), Property::Colour({167, 191, 241, 0})); // nothing queued yet

    // The style is set on the parent, not on the border, and the colour follows at the next
    // processed update.
    parent->set_style_enabled("focus", true);
    context.process_updates();
    EXPECT_EQ(colour_of(*border), Property::Colour({247, 158, 8, 255}));
    clock.set_since_start(750ms);
    // Nothing has touched the parent since the last pass, so only an Update queued by the border
    // itself can bring the new colour.
    context.process_updates(); // the chain keeps going
    EXPECT_EQ(colour_of(*border), Property::Colour({255, 215, 148, 255}));

    parent->set_style_enabled("focus", false);
    EXPECT_EQ(colour_of(*border), Property::Colour({255, 215, 148, 255})); // not at once
    // This last Update finds the parent unfocused, writes the transparent colour and ends the
    // chain.
    context.process_updates();
    EXPECT_EQ(colour_of(*border), Property::Colour({167, 191, 241, 0}));
    clock.set_since_start(375ms);
    context.process_updates(); // the chain ended
    // A pulse still running would show Secondary at 375 ms, so the transparent colour proves that
    // it stopped.
    EXPECT_EQ(colour_of(*border), Property::Colour({167, 191, 241, 0}));
}

TEST_F(BordersTest, ContainerIsAFlexBox) {
    auto* c = context.create_element<Container>(parent, FlexDirection::Column, JustifyContent::Center, 0u);
    const auto& p = c->get_properties();
    EXPECT_EQ(p.at(PropertyId::Display), Property::Keyword(static_cast<int>(doc::style::Display::Flex)));
    // The direction is only checked for being set; the justification must be the exact keyword for
    // Center.
    EXPECT_TRUE(p.contains(PropertyId::FlexDirection));
    EXPECT_EQ(p.at(PropertyId::JustifyContent), Property::Keyword(2));
    EXPECT_EQ(c->get_type_name(), "Container");
}

} // namespace
} // namespace xlateui::test
