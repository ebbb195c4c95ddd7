// Toggle and IconToggle: code changes jump silently, clicks flip, notify
// and animate the knob frame by frame under the manual clock, and the
// IconToggle's icons take their opacities at the first change.
#include <chrono>
#include <cmath>

#include "core_support.h"
#include "testsupport/manual_clock.h"
#include "xlateui/borders.h"
#include "xlateui/label.h"
#include "xlateui/theme.h"
#include "xlateui/toggle.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;
using doc::Property;
using doc::PropertyId;

// The palette's colour as the property a setter writes.
Property colour(ThemeColor c, int alpha = -1) {
    const Color k = theme::get_theme_color(c);
    // A negative alpha keeps the palette's own; a value from 0 to 255 replaces it.
    return Property::Colour({k.r, k.g, k.b, static_cast<uint8_t>(alpha < 0 ? k.a : alpha)});
}

// The knob can be read in two ways: knob_left gives the property that places it on screen,
// get_knob_position the value the animation works with. An animation lives only as long as the
// toggle keeps queuing updates, so queued tells whether the knob is at rest.
class ToggleTest : public WidgetTest {
protected:
    static float knob_left(const Toggle& t) {
        const Property* p = t.get_knob()->get_base()->GetLocalProperty(PropertyId::Left);
        // A missing or non-numeric property gives -1. The rest positions are 6, 8, 34 and 80, so
        // it cannot be mistaken for one.
        return p ? p->GetFloat().value_or(-1) : -1;
    }
    bool queued(const Element& e) const { return context.is_update_queued(e.get_resource_id()); }
    // Frames of `step` until the knob rests; the positions after each frame.
    std::vector<float> run_frames(Toggle& t, std::chrono::nanoseconds step) {
        std::vector<float> positions;
        // The limit of 100 frames keeps a knob that never comes to rest from hanging the test; the
        // expected frame counts are far below it.
        while (queued(t) && positions.size() < 100) {
            // Time moves before the update, so each frame sees exactly one step go by.
            clock.advance(step);
            context.process_updates();
            positions.push_back(t.get_knob_position());
        }
        return positions;
    }
    xlate::test::ManualClock clock;
};

TEST_F(ToggleTest, SetCheckedJumpsAndCallsNothing) {
    auto* t = context.create_element<Toggle>(root, true);
    int calls = 0;
    t->add_checked_callback([&](bool) { calls++; });
    EXPECT_EQ(knob_left(*t), 8);
    // New elements get one Update; at rest it queues no other.
    context.process_updates();
    EXPECT_FALSE(queued(*t));
    // The toggle starts unchecked, so this call changes nothing. The next one moves the knob from
    // 8 to 80 without any frame in between.
    t->set_checked(false);
    t->set_checked(true);
    EXPECT_TRUE(t->is_checked());
    EXPECT_EQ(knob_left(*t), 80);
    EXPECT_FALSE(queued(*t));
    EXPECT_TRUE(t->is_style_enabled("checked"));
    EXPECT_TRUE(t->get_knob()->is_style_enabled("checked"));
    EXPECT_TRUE(t->get_inner_border()->is_style_enabled("checked"));
    // The checked style reaches the knob and the inner border, but not the focus border.
    EXPECT_FALSE(t->get_focus_border()->is_style_enabled("checked"));
    EXPECT_EQ(local(*t->get_knob(), PropertyId::BackgroundColor), colour(ThemeColor::Primary));
    EXPECT_EQ(calls, 0);
}

TEST_F(ToggleTest, AClickFlipsNotifiesOnceAndAnimatesAtMostTheKnobSpeed) {
    // Large toggles travel 72 dp, from 8 to 80, and small ones 28 dp, from 6 to 34. The third row
    // repeats the large one with shorter frames, to show that the speed follows time and not the
    // number of frames.
    const struct {
        bool large;
        float rest_off, rest_on;
        std::chrono::nanoseconds step;
    } rows[] = {{true, 8, 80, 16ms}, {false, 6, 34, 16ms}, {true, 8, 80, 7ms}};
    for (const auto& row : rows) {
        auto* t = context.create_element<Toggle>(root, row.large);
        std::vector<std::string> calls;
        t->add_checked_callback([&](bool c) { calls.push_back(std::string("a ") + (c ? "on" : "off")); });
        t->add_checked_callback([&](bool c) { calls.push_back(std::string("b ") + (c ? "on" : "off")); });
        context.close();
        t->get_base()->Click();
        context.open();
        EXPECT_EQ(calls, (std::vector<std::string>{"a on", "b on"}));
        EXPECT_TRUE(t->is_checked());
        // The knob starts moving one frame after the click.
        EXPECT_EQ(knob_left(*t), row.rest_off);
        const std::vector<float> positions = run_frames(*t, row.step);
        ASSERT_FALSE(positions.empty());
        float previous = row.rest_off;
        // At 740 dp per second a 16 ms frame moves the knob at most 11.84 dp, and a 7 ms frame
        // 5.18 dp.
        const float most = Toggle::kKnobSpeedDpPerSecond * std::chrono::duration<float>(row.step).count();
        for (const float p : positions) {
            EXPECT_GT(p, previous);
            EXPECT_LE(p - previous, most + 1e-3f);
            previous = p;
        }
        // The last frame covers only what is left and stops exactly on the rest position, so no
        // tolerance is needed.
        EXPECT_EQ(positions.back(), row.rest_on);
        EXPECT_EQ(knob_left(*t), row.rest_on);
        // Rounded up, because the shorter last frame counts too: 72 / 11.84 gives 7 frames, 28 /
        // 11.84 gives 3, and 72 / 5.18 gives 14.
        const size_t expected = static_cast<size_t>(std::ceil((row.rest_on - row.rest_off) / most));
        EXPECT_EQ(positions.size(), expected) << row.large;
        EXPECT_FALSE(queued(*t));
        // Still the two calls from the click: the animation itself reports nothing.
        EXPECT_EQ(calls.size(), 2u);
    }
}

TEST_F(ToggleTest, TwoQuickClicksEndInTheFirstStateWithTheKnobTurningBack) {
    auto* t = context.create_element<Toggle>(root, true);
    int calls = 0;
    t->add_checked_callback([&](bool) { calls++; });
    t->process_event({EventType::Click, EventClick{}});
    clock.advance(16ms);
    context.process_updates();
    clock.advance(16ms);
    context.process_updates();
    // After two frames the knob stands near 31.7, between the rest positions.
    const float midway = t->get_knob_position();
    EXPECT_GT(midway, 8);
    EXPECT_LT(midway, 80);
    t->process_event({EventType::Click, EventClick{}});
    EXPECT_FALSE(t->is_checked());
    EXPECT_EQ(calls, 2);
    // The way back starts from where the knob was, not from 80: the first frame must already be
    // left of midway, and the last one ends at 8.
    const std::vector<float> back = run_frames(*t, 16ms);
    ASSERT_FALSE(back.empty());
    EXPECT_LT(back.front(), midway);
    EXPECT_EQ(back.back(), 8);
}

TEST_F(ToggleTest, AZeroOrNegativeStepMovesNothingButQueuesTheNext) {
    auto* t = context.create_element<Toggle>(root, false);
    // The time is set before the click, so the animation starts at 100 ms and the first update
    // finds no time passed.
    clock.set_since_start(100ms);
    t->process_event({EventType::Click, EventClick{}});
    context.process_updates(); // no time passed
    EXPECT_EQ(t->get_knob_position(), 6);
    EXPECT_TRUE(queued(*t));
    // A step of -10 ms must not push the knob backwards. The toggle still takes 90 ms as its new
    // reference time, which the last step depends on.
    clock.set_since_start(90ms); // the clock went back
    context.process_updates();
    EXPECT_EQ(t->get_knob_position(), 6);
    EXPECT_TRUE(queued(*t));
    clock.set_since_start(100ms);
    context.process_updates();
    // From 90 back to 100 ms is 10 ms, and at 740 dp per second that is 7.4 dp.
    EXPECT_NEAR(t->get_knob_position(), 6 + 7.4f, 1e-4);
}

TEST_F(ToggleTest, DisabledTogglesIgnoreClicksAndShowNoHover) {
    auto* t = context.create_element<Toggle>(root, true);
    int calls = 0;
    t->add_checked_callback([&](bool) { calls++; });
    t->set_enabled(false);
    // Sent straight to the toggle, so it is the toggle's own handling that must drop the click and
    // the hover.
    t->process_event({EventType::Click, EventClick{}});
    t->process_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(t->is_checked());
    EXPECT_EQ(calls, 0);
    for (const Element* e : {static_cast<Element*>(t), t->get_knob(), static_cast<Element*>(t->get_inner_border())}) {
        EXPECT_FALSE(e->is_style_enabled("hover"));
        EXPECT_TRUE(e->is_style_enabled("disabled"));
    }
    // Disabled, the knob is drawn at about half opacity, 128 of 255.
    EXPECT_EQ(local(*t->get_knob(), PropertyId::BackgroundColor).GetColour()->alpha, 128);
    t->set_enabled(true);
    // The earlier hover was dropped and not remembered, so a new event is needed after enabling.
    t->process_event({EventType::Hover, EventHover{true}});
    EXPECT_TRUE(t->get_knob()->is_style_enabled("hover"));
    // Hovered, the track takes the highlight.
    EXPECT_EQ(local(*t, PropertyId::BackgroundColor), colour(ThemeColor::WhiteA5));
}

TEST_F(ToggleTest, IconToggleIconsStayOpaqueUntilTheFirstChange) {
    // An icon without an Opacity property counts as fully opaque, which is how both icons start
    // out.
    const auto opacity = [](const Element* e) {
        const Property* p = e->get_base()->GetLocalProperty(PropertyId::Opacity);
        return p ? p->GetFloat().value_or(-1) : 1.0f;
    };
    auto* t = context.create_element<IconToggle>(root, "icons/Cont.svg", "icons/Keyboard.svg", true);
    EXPECT_EQ(t->get_type_name(), "IconToggle");
    EXPECT_EQ(opacity(t->get_unchecked_icon()), 1);
    EXPECT_EQ(opacity(t->get_checked_icon()), 1);
    // Its own unchecked colours replace the Toggle's.
    EXPECT_EQ(local(*t->get_knob(), PropertyId::BackgroundColor), colour(ThemeColor::Secondary));
    t->set_checked(false); // no change, not forced
    EXPECT_EQ(opacity(t->get_unchecked_icon()), 1);
    // The first real change dims the icon of the state that is now off to 0.5 and keeps the other
    // at 1.
    t->set_checked(true);
    EXPECT_EQ(opacity(t->get_unchecked_icon()), 0.5f);
    EXPECT_EQ(opacity(t->get_checked_icon()), 1);
    t->set_checked_internal(true, false, true, false);
    EXPECT_EQ(opacity(t->get_checked_icon()), 1);
    // A click takes the same route as code does: the toggle goes back to unchecked and the two
    // opacities swap.
    t->process_event({EventType::Click, EventClick{}});
    EXPECT_EQ(opacity(t->get_unchecked_icon()), 1);
    EXPECT_EQ(opacity(t->get_checked_icon()), 0.5f);

    auto* forced = context.create_element<IconToggle>(root, "a.svg", "b.svg", false);
    // The toggle is already unchecked, yet the opacities are written. This sets a forced call
    // apart from the plain set_checked(false) above, which left both icons at 1.
    forced->set_checked_internal(false, false, true, false);
    EXPECT_EQ(opacity(forced->get_unchecked_icon()), 1);
    EXPECT_EQ(opacity(forced->get_checked_icon()), 0.5f);
    EXPECT_EQ(forced->get_checked_icon()->get_properties().at(PropertyId::Right), Property(12.0f, doc::Unit::Dp));
}

} // namespace
} // namespace xlateui::test
