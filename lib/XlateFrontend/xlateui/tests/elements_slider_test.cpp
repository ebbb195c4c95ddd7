// Slider: labels by type, step snapping, presses over the track, navigation
// steps, silent code changes, the empty range, and the knob's pulse.
#include <chrono>
#include <functional>

#include "core_support.h"
#include "testsupport/manual_clock.h"
#include "xlateui/clickable.h"
#include "xlateui/label.h"
#include "xlateui/pulse_color.h"
#include "xlateui/slider.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;
using doc::EventId;
using doc::PropertyId;

// Runs the Slider through a table of actions, then checks focus and the focused knob's pulse on
// their own. Each table row works on a fresh slider and compares four results: the stored double,
// the label text, the knob's left offset in percent, and the values the callback received. Mouse
// presses go through the document layer with the context closed, while navigation goes straight to
// process_event with it open. A manual clock fixes the time, so the pulse colour can be compared
// exactly.
class SliderTest : public WidgetTest {
public:
    // The offset is read from the knob's local Left property, which the slider must already have
    // written. A value that is not a number comes back as -1, which no row expects.
    static float knob_left(const Slider& s) {
        const doc::Property* p = s.get_knob()->get_base()->GetLocalProperty(PropertyId::Left);
        EXPECT_EQ(p->unit, doc::Unit::Percent);
        return p->GetFloat().value_or(-1);
    }
    // The update pass comes first so that the text is read after any work still queued for the
    // slider.
    std::string label(const Slider& s) {
        context.process_updates();
        return s.get_value_label()->get_base()->GetInnerRML();
    }
    // A left press at a fraction of the track (laid out first).
    void press_at(Slider& s, Element& on, float fraction) {
        // Layout and dispatch run between close and open, so the caller must enter with the
        // context open and gets it back open. Laying out first matters because the track's left
        // edge and width feed the pointer position below.
        context.close();
        layout();
        const Clickable* track = s.get_track();
        // The position is always measured along the track, whichever element receives the event.
        // Fractions outside 0 to 1 give a pointer beyond the ends: 1.5 lies half a track width
        // past the right edge.
        const float x = track->get_absolute_left() + fraction * track->get_client_width();
        on.get_base()->DispatchEvent(EventId::Mousedown, {{"button", 0}, {"mouse_x", x}, {"mouse_y", 1.0f}});
        context.open();
    }
    // This bypasses the document layer, so it needs neither layout nor focus.
    void navigate(Slider& s, NavDirection d) { s.process_event({EventType::Navigate, EventNavigate{d}}); }
    xlate::test::ManualClock clock;
};

TEST_F(SliderTest, ActionsStoreValuesLabelsKnobsAndCallbacks) {
    struct Row {
        const char* name;
        SliderType type;
        std::function<void(SliderTest&, Slider&)> act;
        double value;
        const char* label;
        float knob;
        std::vector<double> calls;
    };
    // The first three rows do nothing and so pin the starting state: value 50 in a range of 0 to
    // 100, knob at 50 %, no callback. The calls column stays empty for changes made by code and is
    // filled by presses and by navigation that changes the value.
    const Row rows[] = {
        {"decimal at 50", SliderType::Decimal, [](SliderTest&, Slider&) {}, 50, "50", 50, {}},
        {"percent at 50", SliderType::Percent, [](SliderTest&, Slider&) {}, 50, "50%", 50, {}},
        {"integer at 50", SliderType::Integer, [](SliderTest&, Slider&) {}, 50, "50", 50, {}},
        {"other types format as integer",
         static_cast<SliderType>(9),
         [](SliderTest&, Slider& s) { s.set_value(12.7); },
         12.7,
         "12",
         12.7f,
         {}},
        {"step 5, press at 62 %",
         SliderType::Integer,
         [](SliderTest& t, Slider& s) {
             // The press asks for 62, which is 12.4 steps of 5. It lands on 12 steps, so value,
             // label, knob and callback all show 60.
             s.set_step_value(5);
             t.press_at(s, *s.get_track(), 0.62f);
         },
         60,
         "60",
         60,
         {60}},
        {"step 0.25, precision 2",
         SliderType::Decimal,
         [](SliderTest&, Slider& s) {
             // 0.8 is 3.2 steps of 0.25 and snaps to 3 steps, 0.75. Without the precision of 2 the
             // label would show no decimals, as the 3.5 row further down does.
             s.set_step_value(0.25);
             s.set_precision(2);
             s.set_value(0.8);
         },
         0.75,
         "0.75",
         0.75f,
         {}},
        {"percent truncates",
         SliderType::Percent,
         [](SliderTest&, Slider& s) { s.set_value(49.9); },
         49.9,
         "49%",
         49.9f,
         {}},
        {"a press past the right end",
         SliderType::Integer,
         [](SliderTest& t, Slider& s) { t.press_at(s, *s.get_track(), 1.5f); },
         100,
         "100",
         100,
         {100}},
        {"a press past the left end",
         SliderType::Integer,
         [](SliderTest& t, Slider& s) { t.press_at(s, *s.get_track(), -0.5f); },
         0,
         "0",
         0,
         {0}},
        {"a press on the knob sets from the pointer",
         SliderType::Integer,
         [](SliderTest& t, Slider& s) {
             // The pointer position is computed in floats; a step of 1 brings it to a whole 25,
             // which the exact comparison needs.
             s.set_step_value(1);
             t.press_at(s, *s.get_knob(), 0.25f);
         },
         25,
         "25",
         25,
         {25}},
        {"navigate right at the maximum",
         SliderType::Integer,
         [](SliderTest& t, Slider& s) {
             // The value already stands at the maximum, so the step to the right changes nothing
             // and the callback stays silent.
             s.set_step_value(10);
             s.set_value(100);
             t.navigate(s, NavDirection::Right);
         },
         100,
         "100",
         100,
         {}},
        {"navigate left clamps at the minimum",
         SliderType::Integer,
         [](SliderTest& t, Slider& s) {
             // A step of 30 to the left ends at the minimum of 0 and is reported once. The Up that
             // follows adds no second call, since a slider takes its steps from left and right.
             s.set_step_value(30);
             s.set_value(20);
             t.navigate(s, NavDirection::Left);
             t.navigate(s, NavDirection::Up);
         },
         0,
         "0",
         0,
         {0}},
        {"navigate without a step",
         SliderType::Integer,
         [](SliderTest& t, Slider& s) { t.navigate(s, NavDirection::Right); },
         50,
         "50",
         50,
         {}},
        {"set_max_value alone leaves the knob",
         SliderType::Integer,
         [](SliderTest&, Slider& s) {
             // 50 out of 200 would be 25 %, yet the knob is expected at 50 %. Neither the new
             // maximum nor a set_value with the value already held moves it.
             s.set_max_value(200);
             s.set_value(50);
         },
         50,
         "50",
         50,
         {}},
        {"unsigned 7 stores 7.0 silently",
         SliderType::Decimal,
         [](SliderTest&, Slider& s) { s.set_input_value(7u); },
         7,
         "7",
         7,
         {}},
        {"float and empty values",
         SliderType::Decimal,
         [](SliderTest&, Slider& s) {
             // The float is stored as the double 3.5, and the empty value after it leaves that in
             // place. The label rounds to 4 here, unlike the percent and integer types, which cut
             // the fraction off.
             s.set_input_value(3.5f);
             s.set_input_value(std::monostate{});
         },
         3.5,
         "4",
         3.5f,
         {}},
        {"minimum = maximum puts the knob at 0 %",
         SliderType::Integer,
         [](SliderTest&, Slider& s) {
             // With both ends at 5 the range has no width to divide by, so the knob is expected at
             // 0 %.
             s.set_min_value(5);
             s.set_max_value(5);
             s.set_value(5);
         },
         5,
         "5",
         0,
         {}},
        {"a press over an empty range",
         SliderType::Integer,
         [](SliderTest& t, Slider& s) {
             // Wherever the press lands, the only possible value is 5. It is still reported,
             // because the slider held 50 before.
             s.set_min_value(5);
             s.set_max_value(5);
             t.press_at(s, *s.get_track(), 0.5f);
         },
         5,
         "5",
         0,
         {5}},
    };
    for (const Row& row : rows) {
        auto* s = context.create_element<Slider>(context.get_root_element(), row.type);
        std::vector<double> calls;
        // The callback refers to this iteration's vector, so the slider is destroyed at the end of
        // the same iteration.
        s->add_value_changed_callback([&](double v) { calls.push_back(v); });
        row.act(*this, *s);
        // std::get throws if the variant holds another type, so this also proves that unsigned and
        // float input end up as double. The comparison is exact.
        EXPECT_EQ(std::get<double>(s->get_input_value()), row.value) << row.name;
        EXPECT_EQ(label(*s), row.label) << row.name;
        EXPECT_NEAR(knob_left(*s), row.knob, 1e-4) << row.name;
        EXPECT_EQ(calls, row.calls) << row.name;
        context.destroy_element(s);
    }
}

TEST_F(SliderTest, APressFocusesTheSliderAndTheFocusCallbackIsReplaced) {
    auto* s = context.create_element<Slider>(context.get_root_element(), SliderType::Integer);
    std::vector<std::string> focus;
    s->add_focus_callback([&](bool) { focus.push_back("first"); });
    s->add_focus_callback([&](bool active) { focus.push_back(active ? "second in" : "second out"); });
    // The press goes to the knob, but focus must land on the slider itself, with the knob only
    // taking the focus style. Only the second callback is expected, since adding one replaces the
    // one before.
    press_at(*s, *s->get_knob(), 0.5f);
    EXPECT_EQ(library.GetFocusElement(), s->get_base());
    EXPECT_TRUE(s->get_knob()->is_style_enabled("focus"));
    EXPECT_EQ(focus, (std::vector<std::string>{"second in"}));
}

TEST_F(SliderTest, TheFocusedKnobPulsesPerFrameAndRestsWhenBlurredOrDisabled) {
    auto* s = context.create_element<Slider>(context.get_root_element(), SliderType::Integer);
    const auto knob = [s] {
        return *s->get_knob()->get_base()->GetLocalProperty(PropertyId::BackgroundColor)->GetColour();
    };
    const auto palette = [](ThemeColor c) {
        const Color k = theme::get_theme_color(c);
        return doc::Colourb{k.r, k.g, k.b, k.a};
    };
    // This runs the update a new element gets. Without focus the slider must not ask for another,
    // or it would be updated every frame for nothing.
    context.process_updates();
    EXPECT_FALSE(context.is_update_queued(s->get_resource_id()));
    context.close();
    s->focus();
    context.open();
    clock.set_since_start(375ms);
    context.process_updates();
    // The expected colour is computed while the clock still stands at 375 ms, so it belongs to the
    // same instant as the update above. The 750 must match what the slider passes.
    const Color pulse = get_pulse_color(750);
    EXPECT_EQ(knob(), (doc::Colourb{pulse.r, pulse.g, pulse.b, pulse.a}));
    EXPECT_TRUE(context.is_update_queued(s->get_resource_id()));
    // Disabling recolours the knob at once, without waiting for a frame. The update after it would
    // be the one already queued by the pulse; it must neither paint over BW25 nor queue another.
    s->set_enabled(false);
    EXPECT_EQ(knob(), palette(ThemeColor::BW25));
    context.process_updates();
    EXPECT_EQ(knob(), palette(ThemeColor::BW25));
    EXPECT_FALSE(context.is_update_queued(s->get_resource_id()));
    s->set_enabled(true);
    EXPECT_EQ(knob(), palette(ThemeColor::TextDim));
}

} // namespace
} // namespace xlateui::test
