// The toolkit's scroll_into_view: nearest alignment through the document
// layer, at once, or smoothly from the next update on.
#include "core_support.h"

namespace xlateui::test {
namespace {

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
    rows[6]->scroll_into_view(false);
    EXPECT_EQ(list->get_scroll_top(), 7 * 30 - 100) << "its bottom at the list's";
    rows[5]->scroll_into_view(false);
    EXPECT_EQ(list->get_scroll_top(), 110) << "already in view";

    rows[0]->scroll_into_view(true);
    EXPECT_EQ(list->get_scroll_top(), 110) << "a smooth scroll moves from the next update on";
    EXPECT_TRUE(library.IsScrolling());
    context.close();
}

} // namespace
} // namespace xlateui::test
