// Arrow navigation through the navigation container tree on laid-out
// documents: one scene per row, the key pressed on the origin, the element
// that has the focus afterwards and whether the Document took the key.
#include <functional>

#include <gmock/gmock.h>

#include "core_support.h"
#include "xlateui/ui_callbacks.h"

namespace xlateui::test {
namespace {

using doc::input::KeyIdentifier;

// Builds the element tree of one row and keeps its buttons by name, so that a row can give its
// origin and its expected focus as strings. A repeated name would replace the earlier button.
struct Scene {
    ContextId context;
    Document* root;
    std::map<std::string, Element*> named;

    // A negative left, the default, leaves the button in the normal flow; otherwise it is placed
    // absolutely and top counts as well. The fixed size of 40 by 20 makes distances between placed
    // buttons follow from left and top alone.
    Element* button(Element* parent, const std::string& name, float left = -1, float top = -1) {
        Probe* b = context.create_element<Probe>(parent, event_bit(EventType::Focus) | event_bit(EventType::Hover));
        b->enable_focus();
        b->set_width(40, Unit::Px);
        b->set_height(20, Unit::Px);
        if (left >= 0) {
            b->set_position(Position::Absolute);
            b->set_left(left, Unit::Px);
            b->set_top(top, Unit::Px);
        }
        named[name] = b;
        return b;
    }
    // The type sets how arrow keys move, while row sets how the children are laid out; a
    // horizontal type needs row passed as well to look horizontal.
    Element* container(Element* parent, NavContainerType type, bool row = false) {
        Label* c = context.create_element<Label>(parent, false);
        if (row) {
            c->set_display(Display::Flex);
            c->set_flex_direction(FlexDirection::Row);
            c->set_column_gap(10, Unit::Px);
        }
        c->set_as_navigation_container(type);
        return c;
    }
    Element* plain(Element* parent) { return context.create_element<Label>(parent, false); }
};

// One scenario: build fills a fresh document, key is pressed on origin, and focused names the
// button that must have the focus afterwards.
struct NavRow {
    const char* name;
    std::function<void(Scene&)> build;
    const char* origin;
    KeyIdentifier key;
    const char* focused; // afterwards
    bool consumed;
};

using V = NavContainerType;

const NavRow kRows[] = {
    {"down on the last entry of a wrapping list wraps",
     [](Scene& s) {
         Element* list = s.container(s.root, V::Vertical);
         // Without this flag the list would not be asked to wrap from "c" back to "a".
         list->set_navigation_flag(true);
         s.button(list, "a");
         s.button(list, "b");
         s.button(list, "c");
     },
     "c", doc::input::KI_DOWN, "a", true},
    {"up on the first entry with nowhere to go is taken, focus stays",
     [](Scene& s) {
         s.button(s.root, "a");
         s.button(s.root, "b");
     },
     "a", doc::input::KI_UP, "a", true},
    {"a grid keeps the column",
     [](Scene& s) {
         // The origin is at index 1 of its row, and the move down lands on index 1 of the next.
         Element* grid = s.container(s.root, V::VerticalGrid);
         Element* r1 = s.container(grid, V::HorizontalGrid, true);
         Element* r2 = s.container(grid, V::HorizontalGrid, true);
         s.button(r1, "r1c0");
         s.button(r1, "r1c1");
         s.button(r1, "r1c2");
         s.button(r2, "r2c0");
         s.button(r2, "r2c1");
     },
     "r1c1", doc::input::KI_DOWN, "r2c1", true},
    {"a shorter row gives its last entry",
     [](Scene& s) {
         // The origin is at index 2, but the second row ends at index 1, so the index is held to
         // that last entry.
         Element* grid = s.container(s.root, V::VerticalGrid);
         Element* r1 = s.container(grid, V::HorizontalGrid, true);
         Element* r2 = s.container(grid, V::HorizontalGrid, true);
         s.button(r1, "r1c0");
         s.button(r1, "r1c1");
         s.button(r1, "r1c2");
         s.button(r2, "r2c0");
         s.button(r2, "r2c1");
     },
     "r1c2", doc::input::KI_DOWN, "r2c1", true},
    {"spatial: equal primary distance, the closer across wins",
     [](Scene& s) {
         Element* area = s.container(s.root, V::Spatial);
         // Relative position makes the area the reference for its absolutely placed buttons. They
         // add nothing to its height, so that is set by hand.
         area->set_position(Position::Relative);
         area->set_height(300, Unit::Px);
         // From the origin at 0,100 both "far" and "near" lie 100 to the right. Across, "far" is
         // 100 away and "near" 40, so "near" wins; "behind" is not to the right at all.
         s.button(area, "o", 0, 100);
         s.button(area, "far", 100, 0);
         s.button(area, "near", 100, 140);
         s.button(area, "behind", 0, 200);
     },
     "o", doc::input::KI_RIGHT, "near", true},
    {"spatial: a full tie keeps the earlier entry",
     [](Scene& s) {
         Element* area = s.container(s.root, V::Spatial);
         area->set_position(Position::Relative);
         area->set_height(300, Unit::Px);
         // Both candidates are 100 to the right and 40 off across, one below and one above, so the
         // order of creation decides.
         s.button(area, "o", 0, 100);
         s.button(area, "first", 100, 140);
         s.button(area, "second", 100, 60);
     },
     "o", doc::input::KI_RIGHT, "first", true},
    {"spatial: nothing on that side goes up and stays",
     [](Scene& s) {
         Element* area = s.container(s.root, V::Spatial);
         area->set_position(Position::Relative);
         area->set_height(300, Unit::Px);
         s.button(area, "o", 200, 100);
         s.button(area, "left", 0, 100);
     },
     "o", doc::input::KI_RIGHT, "o", true},
    {"leaving a list sideways enters the next one, an empty container skipped",
     [](Scene& s) {
         // The vertical list has no move to the right, so its horizontal parent looks for the next
         // child. The middle list holds just a disabled button and is passed over, and the third
         // is entered at its first entry, not at the origin's index.
         Element* row = s.container(s.root, V::Horizontal, true);
         Element* v1 = s.container(row, V::Vertical);
         Element* empty = s.container(row, V::Vertical);
         Element* v2 = s.container(row, V::Vertical);
         s.button(v1, "a1");
         s.button(v1, "a2");
         s.button(empty, "off")->set_enabled(false);
         s.button(v2, "b1");
         s.button(v2, "b2");
     },
     "a2", doc::input::KI_RIGHT, "b1", true},
    {"entering a row across its axis takes the selected entry",
     [](Scene& s) {
         s.button(s.root, "top");
         Element* row = s.container(s.root, V::Horizontal, true);
         s.button(row, "o1");
         // Without the selected mark there would be no reason to land on the middle button rather
         // than on an end of the row.
         s.button(row, "o2")->set_nav_selected(true);
         s.button(row, "o3");
     },
     "top", doc::input::KI_DOWN, "o2", true},
    {"a disabled subtree is skipped",
     [](Scene& s) {
         s.button(s.root, "x");
         // A plain element is no navigation container; disabling it takes "y" out of the walk
         // along with it.
         Element* off = s.plain(s.root);
         s.button(off, "y");
         off->set_enabled(false);
         s.button(s.root, "z");
     },
     "x", doc::input::KI_DOWN, "z", true},
    {"an origin missing from its list ends the move",
     [](Scene& s) {
         Element* wrapper = s.plain(s.root);
         Element* list = s.container(wrapper, V::Vertical);
         s.button(list, "a1");
         s.button(list, "a2");
         // The name "wrapper" is a signal to the test loop, which disables this element once the
         // origin has the focus.
         s.named["wrapper"] = wrapper;
     },
     "a1", doc::input::KI_DOWN, "a1", false},
};

// Empties the queue and counts the Navigate records of the given root; records of other types or
// elements are dropped on the way.
std::size_t navigate_records_of(ResourceId root) {
    std::size_t n = 0;
    QueuedCallback record;
    while (try_take_ui_callback(record)) {
        n += record.resource == root && record.type == EventType::Navigate;
    }
    return n;
}

TEST_F(CoreTest, ArrowNavigationScenarios) {
    for (const NavRow& row : kRows) {
        Scene s{shown_context(), nullptr, {}};
        s.context.open();
        s.root = s.context.get_root_element();
        // This entry makes a Navigate event that reaches the root leave a record. That is how the
        // test tells whether the key was taken: no record means the Document consumed it.
        s.root->add_callback_entry({1, 1});
        row.build(s);
        s.context.process_updates();
        s.context.close();
        layout();
        s.named.at(row.origin)->focus();
        // A row whose origin never got the focus would prove nothing, so the test ends here.
        ASSERT_EQ(library.GetFocusElement(), s.named.at(row.origin)->get_base()) << row.name;
        if (s.named.count("wrapper")) {
            // Disabled after the origin took the focus: the walk never reaches it.
            s.context.open();
            s.named["wrapper"]->set_enabled(false);
            s.context.close();
        }
        // Called for its side effect: records from building and focusing must not count towards
        // the key press.
        navigate_records_of(s.root->get_resource_id());
        testing::internal::CaptureStderr();
        press(row.key);
        // A Down key that was not taken is pressed a second time, yet the expected text below is a
        // single line, so the message may appear just once for both presses. Other rows get an
        // unknown key instead.
        press(row.key == doc::input::KI_DOWN && !row.consumed ? row.key : doc::input::KI_UNKNOWN);
        const std::string diagnostics = testing::internal::GetCapturedStderr();
        EXPECT_EQ(library.GetFocusElement(), s.named.at(row.focused)->get_base()) << row.name;
        EXPECT_EQ(navigate_records_of(s.root->get_resource_id()) == 0, row.consumed) << row.name;
        if (!row.consumed) {
            EXPECT_EQ(diagnostics,
                      "This should never ever ever happen. Element not found in its parent's nav children.\n");
        }
        s.context.open();
        s.context.process_updates();
        // Rows where the focus stays on the origin are left out, as no move took place that the
        // context could have recorded.
        if (row.consumed && std::string(row.focused) != row.origin) {
            EXPECT_EQ(s.context.get_last_focused_element(), s.named.at(row.focused)) << row.name;
        }
        s.context.close();
        // The next row starts without contexts from this one. The pointers in the scene are dead
        // from here on.
        destroy_all_contexts();
    }
}

TEST_F(CoreTest, HoverRecordsOnlyFocusCandidates) {
    const ContextId context = shown_context();
    context.open();
    Document* root = context.get_root_element();
    // The scene is used here for its button helper alone.
    Scene s{context, root, {}};
    Element* candidate = s.button(root, "a");
    Probe* not_focusable = context.create_element<Probe>(root, event_bit(EventType::Hover));
    context.close();
    layout();
    candidate->get_base()->DispatchEvent(doc::EventId::Mouseover, {});
    EXPECT_EQ(root->get_last_hovered(), candidate);
    // This probe hears Hover but never had its focus enabled, so hovering it leaves the earlier
    // candidate in place.
    not_focusable->get_base()->DispatchEvent(doc::EventId::Mouseover, {});
    EXPECT_EQ(root->get_last_hovered(), candidate);
    context.open();
    // The document has to forget a hovered element that is destroyed, or it would hand out a
    // dangling pointer.
    context.destroy_element(candidate);
    EXPECT_EQ(root->get_last_hovered(), nullptr);
    EXPECT_THAT(root->get_name(), testing::StartsWith("Document #"));
    context.close();
}

} // namespace
} // namespace xlateui::test
