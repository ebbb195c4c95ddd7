// Radio: the index and the "checked" option, silent code changes against
// notified clicks, navigation targets spread over the options, focus
// forwarding, enabling, and the focused option's pulse.
#include <chrono>

#include "core_support.h"
#include "testsupport/manual_clock.h"
#include "xlateui/pulse_color.h"
#include "xlateui/radio.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using namespace std::chrono_literals;
using doc::PropertyId;

// Exercises a Radio whose index changes are recorded by a callback registered before any option
// exists. Tests add options, change the index from code or by real clicks and focus, and compare
// the checked marks with the recorded changes. The context is open while the radio is built and
// updated; it is closed around clicks and focus changes that go through the document library, then
// opened again.
class RadioTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        radio = context.create_element<Radio>(context.get_root_element());
        radio->add_index_changed_callback([this](uint32_t i) { changes.push_back(i); });
    }
    void add(int n) {
        for (int i = 0; i < n; i++) {
            // Numbered from the current option count, so a later call continues the names: add(1)
            // then add(2) gives option 0, option 1 and option 2.
            radio->add_option("option " + std::to_string(radio->get_options().size()));
        }
    }
    // Which options are checked, as a string of 0 and 1.
    std::string checked() const {
        std::string out;
        for (const RadioOption* o : radio->get_options()) {
            out += o->is_style_enabled("checked") ? '1' : '0';
        }
        return out;
    }
    // Reduces a navigation property to text: "-" when none is set on the element, the "#id" target
    // when it is a string, otherwise "auto" or "none". Any keyword other than Auto reads as
    // "none".
    static std::string nav(const Element& e, PropertyId id) {
        const doc::Property* p = e.get_base()->GetLocalProperty(id);
        if (!p) {
            return "-";
        }
        if (p->GetString()) {
            return *p->GetString();
        }
        return p->GetInt() == static_cast<int>(doc::style::Nav::Auto) ? "auto" : "none";
    }
    xlate::test::ManualClock clock;
    Radio* radio = nullptr;
    std::vector<uint32_t> changes;
};

TEST_F(RadioTest, TheFirstOptionBecomesCheckedWhateverIndexWasSet) {
    EXPECT_EQ(std::get<uint32_t>(radio->get_input_value()), 0u);
    EXPECT_EQ(radio->get_events_enabled(), 148u);
    // Set while the group is empty. Adding the first option puts the index back to 0 instead of
    // waiting for a third option.
    radio->set_index(2);
    add(1);
    EXPECT_EQ(radio->get_index(), 0u);
    EXPECT_EQ(checked(), "1");
    add(2);
    EXPECT_EQ(checked(), "100");
    EXPECT_TRUE(radio->get_options()[0]->is_nav_selected());
    EXPECT_EQ(radio->get_options()[2]->get_events_enabled(), 670u);
    EXPECT_EQ(radio->get_options()[2]->get_type_name(), "LabelRadioOption");
    EXPECT_TRUE(changes.empty());
}

TEST_F(RadioTest, CodeSelectsSilentlyAndOutOfRangeIndicesAreKept) {
    add(3);
    // The rows run in order on one radio, so each starts from the index the last one left: the
    // empty value keeps the 7 set just before. Fractions are cut, 2.9 to 2, and -3.0 becomes 0.
    const struct {
        const char* name;
        ElementValue value;
        uint32_t index;
        const char* checked;
    } rows[] = {
        {"unsigned", 1u, 1, "010"},
        {"double truncated", 2.9, 2, "001"},
        {"float truncated", 0.7f, 0, "100"},
        {"past the end", 7u, 7, "000"},
        {"empty ignored", std::monostate{}, 7, "000"},
        {"negative saturates at 0", -3.0, 0, "100"},
        {"back in range", 2u, 2, "001"},
    };
    for (const auto& row : rows) {
        radio->set_input_value(row.value);
        EXPECT_EQ(std::get<uint32_t>(radio->get_input_value()), row.index) << row.name;
        EXPECT_EQ(checked(), row.checked) << row.name;
    }
    EXPECT_TRUE(changes.empty());
}

TEST_F(RadioTest, ClicksFocusTheOptionAndNotifyOnlyOnChange) {
    add(3);
    context.process_updates();
    std::vector<bool> focus;
    // Pushes false whatever it is given, so if it were still registered the focus list below would
    // hold extra entries.
    radio->add_focus_callback([&](bool) { focus.push_back(false); });
    radio->add_focus_callback([&](bool active) { focus.push_back(active); }); // replaces the first
    context.close();
    radio->get_options()[0]->get_base()->Click();
    // Option 0 was already selected, so the click moves the focus but reports no change.
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(library.GetFocusElement(), radio->get_options()[0]->get_base());
    radio->get_options()[2]->get_base()->Click();
    context.open();
    EXPECT_EQ(changes, (std::vector<uint32_t>{2}));
    EXPECT_EQ(checked(), "001");
    EXPECT_EQ(library.GetFocusElement(), radio->get_options()[2]->get_base());
    // The first click gives the focus; the second takes it from option 0 and gives it to option 2,
    // which reports false and then true.
    EXPECT_EQ(focus, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(radio->get_options()[0]->is_nav_selected());
    EXPECT_TRUE(radio->get_options()[2]->is_nav_selected());
}

TEST_F(RadioTest, NavigationTargetsSpreadOverFirstLastAndEveryOption) {
    Element* target = context.create_element<Label>(context.get_root_element());
    radio->set_nav(NavDirection::Right, target); // no options yet: the group only
    EXPECT_EQ(nav(*radio, PropertyId::NavRight), "#" + target->get_id());
    add(2);
    // A reference to the radio's own list, so that o[2] is there once the third option is added
    // below.
    auto& o = radio->get_options();
    // The row links its options to each other.
    EXPECT_EQ(nav(*o[0], PropertyId::NavRight), "#" + o[1]->get_id());
    EXPECT_EQ(nav(*o[1], PropertyId::NavLeft), "#" + o[0]->get_id());
    radio->set_nav(NavDirection::Right, target);
    add(1);
    // Set before the third option came, the target stays on the second.
    EXPECT_EQ(nav(*o[1], PropertyId::NavRight), "#" + o[2]->get_id());
    // Setting the target again moves it to the new last option, since Right leaves the row at its
    // end.
    radio->set_nav(NavDirection::Right, target);
    EXPECT_EQ(nav(*o[2], PropertyId::NavRight), "#" + target->get_id());
    // Left applies to the first option, where the row is left; the links between options stay. Up
    // and Down lead out of the row from every option, so they are set on each.
    radio->set_nav_none(NavDirection::Left);
    EXPECT_EQ(nav(*o[0], PropertyId::NavLeft), "none");
    EXPECT_EQ(nav(*o[1], PropertyId::NavLeft), "#" + o[0]->get_id());
    radio->set_nav_manual(NavDirection::Down, "#below");
    for (const RadioOption* option : o) {
        EXPECT_EQ(nav(*option, PropertyId::NavDown), "#below");
    }
    radio->set_nav_auto(NavDirection::Up);
    EXPECT_EQ(nav(*radio, PropertyId::NavUp), "auto");
    EXPECT_EQ(nav(*o[2], PropertyId::NavUp), "auto");
}

TEST_F(RadioTest, DisablingTheGroupDisablesEveryOptionAndEnablingRestoresThemAll) {
    add(3);
    // Disabled on its own first, to show that enabling the group does not remember it: option 1
    // comes back enabled too.
    radio->get_options()[1]->set_enabled(false);
    radio->set_enabled(false);
    for (const RadioOption* o : radio->get_options()) {
        EXPECT_TRUE(o->is_style_enabled("disabled"));
        EXPECT_EQ(o->get_properties().at(PropertyId::Focus),
                  doc::Property::Keyword(static_cast<int>(doc::style::Focus::None)));
    }
    radio->set_enabled(true);
    for (const RadioOption* o : radio->get_options()) {
        EXPECT_TRUE(o->is_enabled());
        EXPECT_FALSE(o->is_style_enabled("disabled"));
    }
}

TEST_F(RadioTest, TheFocusedOptionPulsesOncePerFrameUntilItLosesFocus) {
    add(2);
    context.process_updates();
    RadioOption* option = radio->get_options()[1];
    context.close();
    option->focus();
    context.open();
    const auto text_colour = [option] { return *option->get_base()->GetLocalProperty(PropertyId::Color)->GetColour(); };
    // Two points of the 750 ms pulse: its start and its half at 375 ms.
    for (const auto t : {0ms, 375ms}) {
        clock.set_since_start(t);
        context.process_updates();
        const Color pulse = get_pulse_color(750);
        EXPECT_EQ(text_colour(), (doc::Colourb{pulse.r, pulse.g, pulse.b, pulse.a}));
        // The option queues itself again in each update; that is what keeps the pulse running from
        // frame to frame.
        EXPECT_TRUE(context.is_update_queued(option->get_resource_id()));
    }
    context.close();
    radio->get_options()[0]->focus();
    context.open();
    // This update uses up what was still queued. Having lost the focus, the option does not queue
    // itself again.
    context.process_updates();
    EXPECT_FALSE(context.is_update_queued(option->get_resource_id()));
}

} // namespace
} // namespace xlateui::test
