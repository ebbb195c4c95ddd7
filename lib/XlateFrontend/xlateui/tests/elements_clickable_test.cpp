// Clickable: which callbacks a button event runs by button, phase, enabled
// flag and drag flag; hover and disabled states; callback order, and a
// press bubbling from a child Clickable to the ones around it.
#include "core_support.h"
#include "xlateui/clickable.h"

namespace xlateui::test {
namespace {

using doc::EventId;
using doc::PropertyId;

// Each test starts and must end with the context open, because SetUp opens it and TearDown closes
// it. A test that closes it to send events has to open it again before it creates more elements or
// returns.
class ClickableTest : public CoreTest {
protected:
    // The base is set up before the context is taken, and TearDown runs the reverse order, so the
    // context is closed while the base still stands.
    void SetUp() override {
        CoreTest::SetUp();
        context = shown_context();
        context.open();
        root = context.get_root_element();
    }
    void TearDown() override {
        context.close();
        CoreTest::TearDown();
    }
    // Reads only what is set on the element itself, not what it inherits. "?" is returned both for
    // a missing property and for one that holds no string.
    static std::string cursor(const Element& e) {
        const doc::Property* p = e.get_base()->GetLocalProperty(PropertyId::Cursor);
        return p && p->GetString() ? *p->GetString() : "?";
    }
    ContextId context;
    Element* root = nullptr;
};

TEST_F(ClickableTest, MasksAndDragPropertyFollowTheDragFlag) {
    auto* plain = context.create_element<Clickable>(root, false);
    auto* draggable = context.create_element<Clickable>(root, true);
    // 539 is 512 + 16 + 8 + 2 + 1 and 570 is 512 + 32 + 16 + 8 + 2, so the drag flag drops bit 0
    // and adds bit 5 while the other bits stay.
    EXPECT_EQ(plain->get_events_enabled(), 539u);
    EXPECT_EQ(draggable->get_events_enabled(), 570u);
    // Without the flag the property is absent altogether, not set to some "none" keyword.
    EXPECT_FALSE(plain->get_properties().contains(PropertyId::Drag));
    EXPECT_EQ(draggable->get_properties().at(PropertyId::Drag), doc::Property::Keyword(static_cast<int>(Drag::Drag)));
    EXPECT_EQ(cursor(*plain), "pointer");
}

TEST_F(ClickableTest, ButtonEventsRunTheCallbacksOfTheirRow) {
    // The last two columns are independent. {0, false, true, true, 0, 1} is a release that runs no
    // pressed callback, yet the drag move that follows still counts, as dragging asks only for the
    // enabled and drag flags and not for the button.
    const struct {
        int button;
        bool pressed;
        bool enabled;
        bool draggable;
        int presses; // pressed callbacks run by the button event
        int drags;   // dragged callbacks run by a drag move
    } rows[] = {
        {0, true, true, false, 1, 0}, {0, false, true, false, 0, 0}, {1, true, true, false, 0, 0},
        {2, true, true, false, 0, 0}, {0, true, false, false, 0, 0}, {0, true, true, true, 1, 1},
        {0, false, true, true, 0, 1}, {1, true, true, true, 0, 1},   {0, true, false, true, 0, 0},
    };
    // Every row gets a new element, and its callbacks hold references to locals of this round.
    // Elements of earlier rows stay under the root, so no event may be sent to them once their
    // round is over.
    for (const auto& row : rows) {
        auto* c = context.create_element<Clickable>(root, row.draggable);
        int presses = 0;
        int drags = 0;
        // -1 differs from the 7 and 9 sent below, so a callback that never ran can't look like one
        // that got the right position.
        float px = -1, py = -1;
        c->add_pressed_callback([&](float x, float y) {
            presses++;
            px = x, py = y;
        });
        c->add_dragged_callback([&](float, float, DragPhase phase) {
            EXPECT_EQ(phase, DragPhase::Move);
            drags++;
        });
        c->set_enabled(row.enabled);
        // Both events are dispatched with the context closed. It is opened again afterwards
        // because the next round creates an element.
        context.close();
        c->get_base()->DispatchEvent(row.pressed ? EventId::Mousedown : EventId::Mouseup,
                                     {{"button", row.button}, {"mouse_x", 7.0f}, {"mouse_y", 9.0f}});
        // The drag event goes straight to the element with no drag start before it, and must still
        // be reported as a move.
        c->get_base()->DispatchEvent(EventId::Drag, {{"mouse_x", 1.0f}, {"mouse_y", 2.0f}});
        context.open();
        const std::string name = std::to_string(row.button) + (row.pressed ? " down" : " up") +
                                 (row.enabled ? " enabled" : " disabled") + (row.draggable ? " draggable" : "");
        EXPECT_EQ(presses, row.presses) << name;
        EXPECT_EQ(drags, row.drags) << name;
        // Rows without a press leave px and py at -1, so the position is compared only where a
        // callback should have filled it in.
        if (row.presses) {
            EXPECT_EQ(px, 7.0f) << name;
            EXPECT_EQ(py, 9.0f) << name;
        }
    }
}

TEST_F(ClickableTest, DisabledShowsNoHoverUntilHoveredAgainAfterEnabling) {
    auto* c = context.create_element<Clickable>(root, false);
    c->set_enabled(false);
    EXPECT_TRUE(c->is_style_enabled("disabled"));
    EXPECT_EQ(cursor(*c), "");
    EXPECT_EQ(c->get_properties().at(PropertyId::Focus),
              doc::Property::Keyword(static_cast<int>(doc::style::Focus::None)));
    // A hover that arrives while disabled is dropped and not remembered: enabling below doesn't
    // bring the style back, and it takes a fresh hover event to set it.
    c->process_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(c->is_style_enabled("hover"));
    c->set_enabled(true);
    EXPECT_FALSE(c->is_style_enabled("disabled"));
    EXPECT_FALSE(c->is_style_enabled("hover"));
    EXPECT_EQ(cursor(*c), "pointer");
    EXPECT_EQ(c->get_properties().at(PropertyId::Focus),
              doc::Property::Keyword(static_cast<int>(doc::style::Focus::Auto)));
    c->process_event({EventType::Hover, EventHover{true}});
    EXPECT_TRUE(c->is_style_enabled("hover"));
    c->set_enabled(false);
    // The style is checked only after both steps, disabling and the end of the hover. The rule
    // kept is that a button disabled under the pointer isn't left with its hover style.
    c->process_event({EventType::Hover, EventHover{false}});
    EXPECT_FALSE(c->is_style_enabled("hover"));
}

TEST_F(ClickableTest, APressRunsTheChildsCallbacksThenItsAncestorsInInsertionOrder) {
    auto* outer = context.create_element<Clickable>(root, true);
    auto* inner = context.create_element<Clickable>(outer, true);
    // The heights give both elements an area the pointer can hit, with room in the outer one
    // beyond the inner.
    outer->set_height(40, Unit::Px);
    inner->set_height(20, Unit::Px);
    std::vector<std::string> order;
    inner->add_pressed_callback([&](float, float) { order.push_back("inner 1"); });
    inner->add_pressed_callback([&](float, float) { order.push_back("inner 2"); });
    outer->add_pressed_callback([&](float, float) { order.push_back("outer"); });
    std::vector<std::string> drags;
    // The phase is recorded as its number: 1 for the start, 2 for a move and 3 for the end.
    inner->add_dragged_callback([&](float, float, DragPhase p) { drags.push_back("inner " + std::to_string(int(p))); });
    outer->add_dragged_callback([&](float, float, DragPhase p) { drags.push_back("outer " + std::to_string(int(p))); });
    context.close();
    // Pointer input is matched against laid out boxes, so the layout has to come after the sizes
    // are set and before the first mouse move.
    layout();
    // Through the pointer: a press, then a drag past the threshold and a release.
    library.ProcessMouseMove(10, 10, 0);
    library.ProcessMouseButtonDown(0, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"inner 1", "inner 2", "outer"}));
    // The pointer goes from x 10 to x 30. This single call yields both the start and the first
    // move, and the end comes from the button release.
    library.ProcessMouseMove(30, 10, 0);
    library.ProcessMouseButtonUp(0, 0);
    // Start and end reach the dragged element alone; moves bubble.
    EXPECT_EQ(drags, (std::vector<std::string>{"inner 1", "inner 2", "outer 2", "inner 3"}));
    context.open();
    // The pointer over the inner one is over the outer one too.
    EXPECT_TRUE(inner->is_style_enabled("hover"));
    EXPECT_TRUE(outer->is_style_enabled("hover"));
}

} // namespace
} // namespace xlateui::test
