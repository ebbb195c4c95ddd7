// BindingButton: the glyph, question icon or blank by the binding text, the
// click order (callbacks, then the recording look toggled), the breathing
// dot and the focus pulse on the OS layer's clock, the Update chain that
// stops by itself, and a disabled button.
#include <chrono>

#include "core_support.h"
#include "testsupport/manual_clock.h"
#include "xlateui/binding_button.h"
#include "xlateui/label.h"
#include "xlateui/pulse_color.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;
using doc::Property;
using doc::PropertyId;

// Drives one BindingButton per test through its binding text, clicks, direct events and a hand-set
// clock, then reads back properties, styles and glyph markup. Animated values change when the
// context processes updates, so the timed tests set the clock first, process updates second and
// read last. Whether an Update is still queued shows if the button keeps its own chain going.
// Pointer tests close the context while they lay out and move the mouse, and open it again before
// they read the button.
class BindingButtonTest : public WidgetTest {
protected:
    // Processes updates once after creation, so a test starts with the work queued by construction
    // already done. The idle check on is_update_queued depends on this.
    BindingButton* make(std::string text = "") {
        BindingButton* b = context.create_element<BindingButton>(root, std::move(text));
        context.process_updates();
        return b;
    }
    static int keyword(const Element& e, PropertyId id) { return e.get_properties().at(id).GetInt().value_or(-1); }
    // A Display value that holds no integer reads as -1 here and so counts as shown.
    static bool shown(const Element& e) { return keyword(e, PropertyId::Display) != static_cast<int>(Display::None); }
    static float opacity(const Element& e) {
        return e.get_properties().at(PropertyId::Opacity).GetFloat().value_or(-1);
    }
    // Gives the factor of the first 2D scale in the transform, after checking that both axes
    // agree. An element with no transform, or with one that holds no scale, counts as scale 1.
    static float scale(const Element& e) {
        const doc::TransformPtr t = e.get_transform();
        // A null transform becomes an empty list. The conditional yields a temporary vector, which
        // the range-for keeps alive for the whole loop.
        for (const doc::TransformPrimitive& p : t ? t->primitives : std::vector<doc::TransformPrimitive>{}) {
            if (p.type == doc::TransformType::Scale2D) {
                EXPECT_EQ(p.values[0], p.values[1]);
                return p.values[0];
            }
        }
        return 1;
    }
    // Processes updates before reading, so text just set has reached the document element. The
    // result is markup, not plain text: "a<b" reads back as "a&lt;b".
    std::string glyph_text(const BindingButton& b) {
        context.process_updates();
        return b.get_glyph()->get_base()->GetInnerRML();
    }
    xlate::test::ManualClock clock;
};

TEST_F(BindingButtonTest, TheTreeAndItsLooks) {
    BindingButton* b = make();
    EXPECT_EQ(b->get_events_enabled(), 30u);
    const std::vector<Element*> children{b->get_glyph(), b->get_question_icon(), b->get_record_overlay()};
    EXPECT_EQ(b->get_children(), children);
    EXPECT_EQ(b->get_record_overlay()->get_children(),
              (std::vector<Element*>{b->get_record_dot(), b->get_record_ring_holder()}));
    // The ring hangs from its holder, not from the overlay, so the overlay has just two direct
    // children.
    EXPECT_EQ(b->get_record_ring()->get_parent(), b->get_record_ring_holder());
    EXPECT_EQ(b->get_question_icon()->get_base()->GetAttribute("src", std::string()), "icons/Question.svg");
    EXPECT_EQ(b->get_record_ring()->get_base()->GetAttribute("src", std::string()), "icons/RecordBorder.svg");
    EXPECT_NEAR(b->get_properties().at(PropertyId::Height).GetFloat().value_or(0), 53.8f, 1e-4);
    EXPECT_EQ(b->get_glyph()->get_properties().at(PropertyId::FontFamily), Property::String("promptfont"));
    // The recording look is in the tree from the start and merely transparent; recording changes
    // opacity and adds no elements.
    EXPECT_EQ(opacity(*b->get_record_overlay()), 0);
    EXPECT_EQ(b->get_state_style_count(), 3u);
}

TEST_F(BindingButtonTest, OnlyTheExactUnknownTextShowsTheQuestionIcon) {
    const struct {
        const char* text;
        bool icon;
        const char* glyph;
    } rows[] = {
        {"UNKNOWN", true, ""},    {"unknown", false, "unknown"},           {"UNKNOWNX", false, "UNKNOWNX"},
        {"", false, ""},          {"\xEF\xBC\xA1", false, "\xEF\xBC\xA1"}, {"UNKNOWN", true, ""},
        {"a<b", false, "a&lt;b"},
    };
    BindingButton* b = make("F13");
    EXPECT_EQ(glyph_text(*b), "F13");
    // All rows run on the same button, so each also tests the change from the row before. The
    // second "UNKNOWN" must bring the icon back and empty the glyph after ordinary texts have been
    // shown.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        b->set_binding(row.text);
        // The binding keeps the raw text even where the glyph is blank or escaped.
        EXPECT_EQ(b->get_binding(), row.text);
        EXPECT_EQ(shown(*b->get_question_icon()), row.icon);
        EXPECT_EQ(shown(*b->get_glyph()), !row.icon);
        EXPECT_EQ(glyph_text(*b), row.glyph);
    }
    EXPECT_TRUE(shown(*make("UNKNOWN")->get_question_icon())) << "from the constructor too";
}

TEST_F(BindingButtonTest, TwoClicksRunTheCallbacksTwiceAndEndIdle) {
    BindingButton* b = make("UNKNOWN");
    std::vector<std::string> seen;
    // Records the state as the callback sees it. Callbacks run before the toggle, so the first
    // click reports idle and the second reports recording.
    b->add_pressed_callback([&] { seen.push_back(b->is_recording() ? "first while recording" : "first while idle"); });
    b->add_pressed_callback([&] { seen.push_back("second"); });
    b->get_base()->Click();
    EXPECT_TRUE(b->is_recording());
    EXPECT_EQ(opacity(*b->get_record_overlay()), 1);
    EXPECT_EQ(opacity(*b->get_glyph()), 0);
    EXPECT_EQ(opacity(*b->get_question_icon()), 0);
    // Recording hides the glyph and icon by opacity alone. Display still holds the choice between
    // them, so ending the recording needs no second look at the binding text.
    EXPECT_TRUE(shown(*b->get_question_icon())) << "display is left alone";
    b->get_base()->Click();
    EXPECT_FALSE(b->is_recording());
    EXPECT_EQ(seen, (std::vector<std::string>{"first while idle", "second", "first while recording", "second"}));
    EXPECT_EQ(opacity(*b->get_record_overlay()), 0);
    EXPECT_EQ(opacity(*b->get_question_icon()), 1);
    EXPECT_TRUE(shown(*b->get_question_icon()));
    EXPECT_FALSE(shown(*b->get_glyph()));
    // Switching it off again while idle changes nothing.
    b->set_recording(false);
    EXPECT_EQ(opacity(*b->get_record_overlay()), 0);
    // The glyph is opaque again although its Display is still None for "UNKNOWN": opacity follows
    // recording, Display follows the text.
    EXPECT_EQ(opacity(*b->get_glyph()), 1);
}

TEST_F(BindingButtonTest, TheDotBreathesWhileRecordingAndTheUpdatesStopAfterwards) {
    BindingButton* b = make("A");
    EXPECT_FALSE(context.is_update_queued(b->get_resource_id())) << "idle and unfocused: no Updates";
    b->set_recording(true);
    // Repeating the call must change nothing: the values below stay the same, and a single
    // set_recording(false) still ends the chain.
    b->set_recording(true);
    const struct {
        std::chrono::milliseconds at;
        float scale;
    } rows[] = {{0ms, 0.85f}, {375ms, 0.925f}, {750ms, 0.85f}, {1125ms, 0.775f}, {1500ms, 0.85f}, {1875ms, 0.925f}};
    // The scale swings 0.075 either side of 0.85 over 1500 ms: the peak 0.925 comes at 375 ms and
    // the low 0.775 at 1125 ms. 1875 ms is one period past 375 ms and gives 0.925 again.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at.count());
        clock.set_since_start(row.at);
        // Checked before each pass, because every Update while recording has to queue the next
        // one.
        ASSERT_TRUE(context.is_update_queued(b->get_resource_id()));
        context.process_updates();
        EXPECT_NEAR(scale(*b->get_record_dot()), row.scale, 2e-5);
    }
    // Whole milliseconds: 0.9 ms is still 0.
    clock.set_since_start(900us);
    context.process_updates();
    // Compared exactly, unlike the rows above, since a leftover fraction of a millisecond would
    // move the scale slightly off 0.85.
    EXPECT_EQ(scale(*b->get_record_dot()), 0.85f);
    b->set_recording(false);
    // The Update queued before the switch-off still runs here; it must not queue another.
    context.process_updates();
    EXPECT_FALSE(context.is_update_queued(b->get_resource_id()));
}

TEST_F(BindingButtonTest, FocusPulsesTheColoursWhileTheDotKeepsItsOwnClock) {
    BindingButton* b = make("A");
    b->process_event({EventType::Focus, EventFocus{true}});
    EXPECT_TRUE(b->is_style_enabled("focus"));
    clock.set_since_start(200ms);
    context.process_updates();
    // Reads the same stopped clock as the Update did, so both compute the colour for 200 ms of a
    // 750 ms period.
    const Color pulse = get_pulse_color(750);
    const Property expected = Property::Colour({pulse.r, pulse.g, pulse.b, pulse.a});
    // A missing local colour becomes an empty Property, so the comparison fails instead of
    // dereferencing null.
    EXPECT_EQ(b->get_base()->GetLocalProperty(PropertyId::Color) ? *b->get_base()->GetLocalProperty(PropertyId::Color)
                                                                 : Property(),
              expected);
    EXPECT_EQ(b->focus_style.get_properties().at(PropertyId::BorderTopColor), expected);
    EXPECT_TRUE(context.is_update_queued(b->get_resource_id()));

    b->set_recording(true);
    b->process_event({EventType::Focus, EventFocus{false}});
    clock.set_since_start(1125ms);
    context.process_updates();
    // A pulse still running would have reached 375 ms of its period by now (1125 - 750) and shown
    // another colour than the one from 200 ms.
    EXPECT_EQ(b->focus_style.get_properties().at(PropertyId::BorderTopColor), expected) << "the pulse stopped";
    // Recording began at 200 ms, yet the scale is the one the clock gives for 1125 ms: the phase
    // does not start with the recording.
    EXPECT_NEAR(scale(*b->get_record_dot()), 0.775f, 2e-5);
    EXPECT_TRUE(context.is_update_queued(b->get_resource_id()));
}

// The pointer over the glyph, the icon or the recording look hovers the
// button (sized here: the tests load no font and no icon file).
TEST_F(BindingButtonTest, ThePointerHoversThroughItsChildren) {
    BindingButton* b = make("A");
    b->set_recording(true);
    for (Element* inner : std::vector<Element*>{b->get_glyph(), b->get_question_icon(), b->get_record_dot()}) {
        // With the text "A" the question icon is not displayed, so it needs a Display as well as a
        // size before the pointer can hit it.
        inner->set_display(Display::Block);
        inner->set_width(20, Unit::Dp);
        inner->set_height(20, Unit::Dp);
        context.close();
        // Moves the pointer away first, so every pass has to enter the button through its own
        // inner element.
        library.ProcessMouseMove(399, 299, 0);
        // Positions are read only after layout, as the new size and Display can move the element.
        layout();
        library.ProcessMouseMove(static_cast<int>(inner->get_absolute_left() + 10),
                                 static_cast<int>(inner->get_absolute_top() + 10), 0);
        context.open();
        EXPECT_TRUE(b->is_style_enabled("hover")) << inner->get_type_name();
    }
}

TEST_F(BindingButtonTest, ADisabledButtonNeitherRecordsNorHovers) {
    BindingButton* b = make("A");
    int pressed = 0;
    b->add_pressed_callback([&] { pressed++; });
    b->set_enabled(false);
    EXPECT_TRUE(b->is_style_enabled("disabled"));
    EXPECT_EQ(b->get_properties().at(PropertyId::Focus), Property::Keyword(static_cast<int>(doc::style::Focus::None)));
    b->get_base()->Click();
    EXPECT_EQ(pressed, 0);
    EXPECT_FALSE(b->is_recording());
    b->process_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(b->is_style_enabled("hover"));
    b->set_enabled(true);
    // Sent afresh, because the hover that arrived while the button was disabled left no hover
    // style.
    b->process_event({EventType::Hover, EventHover{true}});
    EXPECT_TRUE(b->is_style_enabled("hover"));
    b->get_base()->Click();
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(b->is_recording());
}

} // namespace
} // namespace xlateui::test
