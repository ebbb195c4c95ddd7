// Select and Option over the document layer's select control: the entries
// marked by the initial value and by changes (duplicates included), the
// callbacks, the caret following the list, the hover line of an entry,
// the state styles, and a control without its parts.
#include <algorithm>
#include <string>
#include <vector>

#include "core_support.h"
#include "xlateui/doc/element_document.h"
#include "xlateui/doc/input.h"
#include "xlateui/doc/select_control.h"
#include "xlateui/label.h"
#include "xlateui/select.h"
#include "xlateui/theme.h"

namespace xlateui::test {
namespace {

using doc::PropertyId;
using doc::input::KeyIdentifier;

// Checks Select through two views at once: the Select's own entries, marks and index, and the form
// control of the document layer beneath it. Each recorded change becomes one Call, so a whole
// sequence of callbacks can be compared by value. Choices reach the Select as Change events, as
// keys or through set_select_value, and the caret and focus styles follow at the next context
// update. The context is closed while the library handles keys or pointer moves and opened again
// before elements are used further.
struct Call {
    std::string text;
    int32_t data;
    int index;
    friend bool operator==(const Call&, const Call&) = default;
};

// Builds Selects under the root and collects their callbacks in calls, which several Selects of
// one test may share.
class SelectTest : public WidgetTest {
protected:
    Select* make(std::vector<SelectOption> options, std::string initial) {
        Select* s = context.create_element<Select>(root, std::move(options), std::move(initial));
        // Registered after construction; the tests that expect calls to be empty therefore cover
        // what happens from then on.
        s->add_change_callback([this](SelectOption& o, int index) { calls.push_back({o.text, o.data, index}); });
        return s;
    }
    static std::vector<bool> active(const Select& s) {
        std::vector<bool> out;
        for (const Option* o : s.get_option_elements()) {
            // The flag and the style must agree for every entry, so each use of this helper checks
            // that as well.
            EXPECT_EQ(o->is_active(), o->is_style_enabled("active"));
            out.push_back(o->is_active());
        }
        return out;
    }
    // Assumes the Select's base element is the library's select control; the cast result is
    // dereferenced without a check.
    static doc::ElementFormControlSelect& control(const Select& s) {
        return *dynamic_cast<doc::ElementFormControlSelect*>(s.get_base());
    }
    // Keys pressed on the focused Select, through the library context.
    void keys(Select& s, std::initializer_list<KeyIdentifier> ks) {
        // Keys go through the library, so the context is closed first. Layout comes before the
        // focus, and the context is opened again for the caller.
        context.close();
        layout();
        s.get_base()->Focus(false);
        for (const KeyIdentifier k : ks) {
            press(k);
        }
        context.open();
    }
    static float rotation(const Style& s) {
        const doc::TransformPtr t = s.get_transform();
        // The conditional yields a vector by value, empty when there is no transform, and the loop
        // keeps it alive while it runs.
        for (const doc::TransformPrimitive& p : t ? t->primitives : std::vector<doc::TransformPrimitive>{}) {
            if (p.type == doc::TransformType::Rotate2D) {
                return p.values[0];
            }
        }
        // No rotation counts as 0 degrees, which suits a caret that has not been turned yet.
        return 0;
    }
    static bool focusable(const Element& e) {
        return e.get_properties().at(PropertyId::Focus).GetInt() == static_cast<int>(doc::style::Focus::Auto);
    }
    std::vector<Call> calls;
};

const std::vector<SelectOption> kFruit = {{"Apple", "a", 2}, {"Pear", "p", 2}, {"Cherry", "c", 2}};
// Two entries share the value "x" but differ in text and data, so a callback shows which of them
// was passed.
const std::vector<SelectOption> kTwins = {{"First", "x", 1}, {"Other", "o", 2}, {"Second", "x", 3}};

TEST_F(SelectTest, TheInitialValueMarksItsEntries) {
    // The twins row shows where the two views differ: both entries with "x" are marked and the
    // Select's index is 2, the later one, while the control shows entry 0, the first match.
    const struct {
        const char* name;
        std::vector<SelectOption> options;
        const char* initial;
        int index;
        std::vector<bool> active;
        const char* control_value;
        // The entry the control shows: entries get their value only after
        // they joined it, so none may be left shown by the build-up.
        int shown;
    } rows[] = {
        {"empty selects nothing", kFruit, "", -1, {false, false, false}, "", -1},
        {"a value of no entry", kFruit, "z", -1, {false, false, false}, "", -1},
        {"the second", kFruit, "p", 1, {false, true, false}, "p", 1},
        {"twins both, the later index", kTwins, "x", 2, {true, false, true}, "x", 0},
        {"no entries", {}, "a", -1, {}, "", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Select* s = make(row.options, row.initial);
        EXPECT_EQ(s->get_selected_index(), row.index);
        EXPECT_EQ(active(*s), row.active);
        EXPECT_EQ(control(*s).GetValue(), row.control_value);
        EXPECT_EQ(control(*s).GetSelection(), row.shown);
        // The sizes must match before the loop below uses the same index in both lists.
        ASSERT_EQ(s->get_option_elements().size(), row.options.size());
        for (size_t i = 0; i < row.options.size(); i++) {
            const Option* o = s->get_option_elements()[i];
            EXPECT_EQ(o->get_parent(), s);
            EXPECT_EQ(o->get_base()->GetAttribute("value", std::string()), row.options[i].value);
            EXPECT_EQ(control(*s).GetOptions()[i], o->get_base()) << "the control lists the entries in order";
        }
        EXPECT_TRUE(calls.empty());
    }
}

TEST_F(SelectTest, ChangesMarkEveryMatchAndCallBackWithTheLast) {
    Select* s = make(kTwins, "");
    std::vector<Call> later;
    // Acts as the control would on a choice: the value attribute is set first, then a Change event
    // carries the same value.
    const auto choose = [&](const std::string& value) {
        s->get_base()->SetAttribute("value", value);
        s->get_base()->DispatchEvent(doc::EventId::Change, {{"value", value}});
    };
    choose("x");
    EXPECT_EQ(active(*s), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(s->get_selected_index(), 2);
    // Two entries are marked, yet the callback runs once, with the last match at index 2.
    EXPECT_EQ(calls, (std::vector<Call>{{"Second", 3, 2}}));

    s->add_change_callback([&](SelectOption& o, int index) { later.push_back({o.text, o.data, index}); });
    // When this third callback runs for "o", the first has recorded its second call and the second
    // its first, so 1 + 1 equals 2. Any other order breaks the sum.
    s->add_change_callback([&](SelectOption&, int) { EXPECT_EQ(later.size() + 1, calls.size()) << "in order"; });
    choose("o");
    EXPECT_EQ(active(*s), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(calls.back(), (Call{"Other", 2, 1}));
    EXPECT_EQ(later, (std::vector<Call>{{"Other", 2, 1}}));

    // No match: every mark goes, the index and the callbacks stay.
    choose("nothing");
    EXPECT_EQ(active(*s), (std::vector<bool>{false, false, false}));
    // Still 1, from the choice of "o": a value without a match leaves the index where it was.
    EXPECT_EQ(s->get_selected_index(), 1);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SelectTest, KeysChooseThroughTheControl) {
    Select* s = make(kFruit, "a");
    // The updates run first because an entry takes on its focus style there and not at the key
    // press.
    const auto focused = [&] {
        context.process_updates();
        std::vector<bool> out;
        for (const Option* o : s->get_option_elements()) {
            out.push_back(o->is_style_enabled("focus"));
        }
        return out;
    };
    // Return opens the list and Down moves from Apple, the initial entry, to Pear. Nothing is
    // chosen yet.
    keys(*s, {doc::input::KI_RETURN, doc::input::KI_DOWN});
    EXPECT_EQ(focused(), (std::vector<bool>{false, true, false})) << "the entry the keys moved to";
    // The list is still open from the keys above, so Down goes on to Cherry and Return chooses it,
    // which closes the list and clears the focus style.
    keys(*s, {doc::input::KI_DOWN, doc::input::KI_RETURN});
    EXPECT_EQ(focused(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(s->get_selected_index(), 2);
    EXPECT_EQ(active(*s), (std::vector<bool>{false, false, true}));
    // One call in total: moving through the entries reports nothing, choosing one does.
    EXPECT_EQ(calls, (std::vector<Call>{{"Cherry", 2, 2}}));
    // set_select_value chooses silently.
    s->set_select_value("p");
    EXPECT_EQ(control(*s).GetSelection(), 1);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SelectTest, TheCaretFollowsTheListOnTheNextUpdate) {
    Select* s = make(kFruit, "a");
    Svg* caret = s->get_caret();
    // The Select polls the list's state in its own update, so it has to be queued from
    // construction on without any event.
    EXPECT_TRUE(context.is_update_queued(s->get_resource_id())) << "the check starts by itself";
    context.process_updates();
    EXPECT_EQ(rotation(*caret), 0);

    control(*s).Open();
    EXPECT_EQ(rotation(*caret), 0) << "not before the Update";
    context.process_updates();
    EXPECT_TRUE(s->is_list_open());
    EXPECT_EQ(rotation(*caret), 180);
    // An unchanged state writes no rotation.
    caret->set_rotation(45);
    // The Select writes 0 or 180 here, so 45 is a mark that survives as long as it writes nothing.
    // Two updates show that an open list is not written again each frame.
    context.process_updates();
    context.process_updates();
    EXPECT_EQ(rotation(*caret), 45);

    // Escape closes the list, and the changed state makes the next update write 0 over the 45.
    keys(*s, {doc::input::KI_ESCAPE});
    context.process_updates();
    EXPECT_FALSE(s->is_list_open());
    EXPECT_EQ(rotation(*caret), 0);
    EXPECT_TRUE(context.is_update_queued(s->get_resource_id())) << "and it goes on every frame";
}

TEST_F(SelectTest, HoveringAnEntryPrintsItsLineOnEnterAndLeave) {
    Select* s = make(kFruit, "");
    Option* pear = s->get_option_elements()[1];
    context.close();
    // The line goes to standard output, so the capture starts before the first event and ends
    // after the last.
    testing::internal::CaptureStdout();
    pear->get_base()->DispatchEvent(doc::EventId::Mouseover, {});
    // Read between the two events, since the Mouseout that follows removes the style again.
    const bool hovered = pear->is_style_enabled("hover");
    pear->get_base()->DispatchEvent(doc::EventId::Mouseout, {});
    const std::string out = testing::internal::GetCapturedStdout();
    context.open();
    // The line is the same for entering and leaving, so one pass over the entry prints it twice.
    EXPECT_EQ(out, "Option hovered: Pear\nOption hovered: Pear\n");
    EXPECT_TRUE(hovered);
    EXPECT_FALSE(pear->is_style_enabled("hover"));
}

// The pointer over an entry's text or the Select's shown value hovers the
// entry or the Select, not the text.
TEST_F(SelectTest, ThePointerHoversThroughTheTexts) {
    Select* s = make(kFruit, "p");
    context.process_updates(); // the entries' texts
    control(*s).Open();
    context.close();
    layout();
    // The middle of the content box in whole pixels: an offset of 10 and a width of 40 give 30. It
    // is right only after a layout.
    const auto centre = [](const doc::Element* e) {
        const doc::Vector2f at = e->GetAbsoluteOffset(doc::BoxArea::Content);
        const doc::Vector2f size = e->GetBox().Size(doc::BoxArea::Content);
        return std::pair{static_cast<int>(at.x + size.x / 2), static_cast<int>(at.y + size.y / 2)};
    };
    Option* pear = s->get_option_elements()[1];
    const doc::Element* pear_text = pear->get_children()[0]->get_base();
    testing::internal::CaptureStdout();
    const auto [px, py] = centre(pear->get_base());
    // Enters near the entry's left edge first, then moves to its middle and on to the middle of
    // its text, so the pointer crosses from entry to text while staying inside the entry.
    library.ProcessMouseMove(static_cast<int>(pear->get_absolute_left()) + 2, py, 0);
    library.ProcessMouseMove(px, py, 0);
    const auto [tx, ty] = centre(pear_text);
    library.ProcessMouseMove(tx, ty, 0);
    const bool over_text = pear->is_style_enabled("hover");
    // Far from the list, so the pointer leaves the entry.
    library.ProcessMouseMove(399, 299, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(over_text);
    // Just one enter and one leave: crossing onto the text neither ended the hover nor started
    // another.
    EXPECT_EQ(out, "Option hovered: Pear\nOption hovered: Pear\n");

    control(*s).Close();
    // The closed list changes what lies under the pointer, so the layout is renewed before the
    // shown value's position is read.
    layout();
    const auto [vx, vy] = centre(s->get_select_part("selectvalue").get_base());
    library.ProcessMouseMove(vx, vy, 0);
    context.open();
    EXPECT_TRUE(s->is_style_enabled("hover"));
}

TEST_F(SelectTest, StatesOfTheSelectAndItsWrapper) {
    Select* s = make(kFruit, "");
    Element* wrapper = s->get_wrapper();
    EXPECT_EQ(s->get_parent(), wrapper);
    EXPECT_EQ(wrapper->get_parent(), root);
    // The order matters to the index checks below: the Select, then its focus border, then the
    // caret.
    ASSERT_EQ(wrapper->get_children().size(), 3u);
    EXPECT_EQ(wrapper->get_children()[0], s);
    EXPECT_EQ(wrapper->get_children()[1]->get_type_name(), "FocusBorder");
    EXPECT_EQ(wrapper->get_children()[2], s->get_caret());
    EXPECT_EQ(s->get_caret()->get_base()->GetAttribute("src", std::string()), "icons/Caret.svg");

    s->process_event({EventType::Focus, EventFocus{true}});
    EXPECT_TRUE(s->is_style_enabled("focus"));
    // The border is a sibling of the Select, not its child, so the focus style has to be set on
    // their common parent too.
    EXPECT_TRUE(wrapper->is_style_enabled("focus")) << "the focus border watches the wrapper";
    s->process_event({EventType::Focus, EventFocus{false}});
    EXPECT_FALSE(wrapper->is_style_enabled("focus"));

    s->set_enabled(false);
    EXPECT_TRUE(s->is_style_enabled("disabled"));
    EXPECT_FALSE(focusable(*s));
    // Sent directly to the Select, so it is the Select's own handling that drops the hover while
    // disabled.
    s->process_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(s->is_style_enabled("hover")) << "a disabled Select takes no hover";
    s->set_enabled(true);
    s->process_event({EventType::Hover, EventHover{true}});
    EXPECT_TRUE(s->is_style_enabled("hover"));
    EXPECT_TRUE(focusable(*s));

    // The disabled border is the entry's own alpha over four.
    const Color border = theme::get_theme_color(ThemeColor::ElevatedBorder);
    const auto& disabled = s->disabled_style.get_properties();
    // Whole-number division: an alpha of 51 would become 12.
    EXPECT_EQ(disabled.at(PropertyId::BorderTopColor).GetColour()->alpha, border.a / 4);
}

// A control that lost one part: the Select's construction throws the
// lookup's message and leaves neither a slot nor an element behind.
TEST_F(SelectTest, AControlWithoutItsListFailsCleanly) {
    // Replaces the library's instancer for the tag. The control builds its parts in its
    // constructor, so the list can be taken out before the Select looks it up.
    doc::RegisterElementInstancer("select", [](std::string_view tag) -> doc::ElementPtr {
        auto made = std::make_unique<doc::ElementFormControlSelect>(std::string(tag));
        for (int i = 0; i < made->GetNumChildren(); i++) {
            if (made->GetChild(i)->GetTagName() == "selectbox") {
                made->RemoveChild(made->GetChild(i));
            }
        }
        return made;
    });
    // Counted before the attempt, to compare with both the wrapper's child list and the document's
    // children afterwards.
    const size_t children = root->get_children().size();
    try {
        make(kFruit, "a");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Select element has no child with the specified tag name");
    }
    // The registration is global, so the plain control is put back before anything else creates a
    // select.
    doc::RegisterElementInstancer("select", [](std::string_view tag) -> doc::ElementPtr {
        return std::make_unique<doc::ElementFormControlSelect>(std::string(tag));
    });
    EXPECT_EQ(root->get_children().size(), children);
    // The document element is counted separately, since a child left there would not show in the
    // wrapper's own list.
    EXPECT_EQ(root->get_base()->GetNumChildren(), static_cast<int>(children));
    // A normal Select after the failure shows that the context can still create and update
    // elements.
    Select* s = make(kFruit, "a");
    context.process_updates();
    EXPECT_EQ(s->get_selected_index(), 0);
}

} // namespace
} // namespace xlateui::test
