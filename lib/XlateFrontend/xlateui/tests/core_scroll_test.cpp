// The toolkit's scroll_into_view: nearest alignment through the document
// layer, at once, or smoothly from the next update on; and a row dragged
// through the toolkit's translation.
#include "core_support.h"

namespace xlateui::test {
namespace {

// Each row is 30 px high, so the ten rows make 300 px of content in a 100 px view. The expected
// offsets below follow from that and from the order of the calls, since each starts from the
// scroll position the last one left.
TEST_F(CoreTest, ScrollIntoViewBringsARowInWithNearestAlignment) {
    const ContextId context = shown_context();
    context.open();
    Probe* list = context.create_element<Probe>(context.get_root_element(), 0);
    list->set_height(100, Unit::Px);
    list->set_overflow_y(Overflow::Auto);
    std::vector<Probe*> rows;
    for (int i = 0; i < 10; i++) {
        rows.push_back(context.create_element<Probe>(list, 0));
        rows.back()->set_height(30, Unit::Px);
    }
    layout();
    // Row 6 spans 180 to 210, below the view of 0 to 100. Nearest alignment moves just far enough
    // to show its bottom edge: 210 - 100 = 110.
    rows[6]->scroll_into_view(false);
    EXPECT_EQ(list->get_scroll_top(), 7 * 30 - 100) << "its bottom at the list's";
    // Row 5 spans 150 to 180, inside the view of 110 to 210, so nothing moves.
    rows[5]->scroll_into_view(false);
    EXPECT_EQ(list->get_scroll_top(), 110) << "already in view";

    // Row 0 lies above the view, so a scroll is due, but the smooth form leaves the offset at 110
    // and marks the library as scrolling.
    rows[0]->scroll_into_view(true);
    EXPECT_EQ(list->get_scroll_top(), 110) << "a smooth scroll moves from the next update on";
    EXPECT_TRUE(library.IsScrolling());
    context.close();
}

// Drag phases and clicks as a row with drag "drag" receives them.
std::string gestures(const std::vector<Event>& seen) {
    std::string out;
    for (const Event& e : seen) {
        if (e.type == EventType::Drag) {
            // std::get throws if a Drag event carries another payload, so a mismatch fails the
            // test instead of being skipped.
            const EventDrag& d = std::get<EventDrag>(e.payload);
            out += (out.empty() ? "" : " ") + std::string("drag") + std::to_string(static_cast<int>(d.phase)) + "@" +
                   std::to_string(static_cast<int>(d.x));
        } else if (e.type == EventType::Click) {
            out += (out.empty() ? "" : " ") + std::string("click");
        }
    }
    return out;
}

TEST_F(CoreTest, ADraggedRowGetsDragPhasesAndNoClick) {
    const struct {
        int to_x;
        const char* expected;
    } rows[] = {
        {50, "drag1@50 drag2@50 drag2@50 drag3@50"}, // 40 px: a drag
        {12, "click"},                               // under the threshold
    };
    for (const auto& row : rows) {
        const ContextId context = shown_context();
        context.open();
        const uint32_t mask = event_bit(EventType::Click) | event_bit(EventType::Drag);
        // The mask asks for both kinds, so one missing from the text was really not delivered.
        Probe* list_row = context.create_element<Probe>(context.get_root_element(), mask);
        list_row->set_height(40, Unit::Px);
        list_row->set_drag(Drag::Drag);
        context.close();
        layout();
        library.ProcessMouseMove(10, 10, 0);
        library.ProcessMouseButtonDown(0, 0);
        library.ProcessMouseMove(row.to_x, 10, 0);
        // A second move to the same place still gives a drag phase, hence the repeated drag2@50.
        // The release adds drag3 at the last position.
        library.ProcessMouseMove(row.to_x, 10, 0);
        library.ProcessMouseButtonUp(0, 0);
        EXPECT_EQ(gestures(list_row->seen), row.expected) << row.to_x;
        // The next row needs a context of its own under the pointer. The text is compared first,
        // because list_row goes with its context.
        destroy_all_contexts();
    }
}

} // namespace
} // namespace xlateui::test
