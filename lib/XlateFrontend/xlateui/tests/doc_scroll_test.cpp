// Scrolling an element into view (nearest, instant or smooth by the OS
// layer's clock), keyboard focus bringing its element into view, and the
// wheel scrolling the nearest scrollable ancestor within its range.
#include <chrono>

#include <gtest/gtest.h>

#include "doc_paint_support.h"
#include "testsupport/manual_clock.h"

namespace xlateui::doc::test {
namespace {

using namespace std::chrono_literals;

// Tests the scroll offsets that come from code, keyboard focus and the mouse wheel. RowList builds
// a laid-out list at dp ratio 2, so that mixing up dp and px shows in the numbers, and the tests
// compare its scroll top with offsets worked out from the row heights. The steps in a table mostly
// start from the offset the step before left behind. Smooth scrolling moves in the context's
// Update, by the clock that PaintScene sets and ManualClock advances.
constexpr float kRatio = 2;

// A 300 dp list of 20 rows, 40 dp each, at dp ratio 2: 1000 px to scroll.
struct RowList {
    // In pixels the list is 400 x 600 and a row 80 high, so the content is 20 * 80 = 1600 high and
    // the largest offset is 1600 - 600 = 1000.
    PaintScene scene{420, 700, kRatio};
    Element* list = nullptr;
    std::vector<Element*> rows;

    explicit RowList(style::Overflow overflow = style::Overflow::Auto) {
        list = scene.Add(scene.document, "list", 0, 0, 200, 300, Unit::Dp);
        list->SetProperty(PropertyId::OverflowY, Property::Keyword(overflow));
        for (int i = 0; i < 20; i++) {
            ElementPtr owned = scene.document->CreateElement("div");
            owned->SetId("row" + std::to_string(i));
            owned->SetProperty(PropertyId::Height, Property(40, Unit::Dp));
            owned->SetProperty(PropertyId::TabIndex, Property::Keyword(style::TabIndex::Auto));
            rows.push_back(list->AppendChild(std::move(owned)));
        }
        // The list needs a layout before the tests scroll it or ask for its height.
        scene.context.Update();
    }

    // The position is absolute and so includes scrolling: row 2 starts at 160 and reads 0 once the
    // list is scrolled by 160.
    float Top(int row) const { return rows[static_cast<size_t>(row)]->GetAbsoluteTop(); }
    float Bottom(int row) const { return Top(row) + rows[static_cast<size_t>(row)]->GetOffsetHeight(); }
};

constexpr ScrollIntoViewOptions kNearest{ScrollAlignment::Nearest, ScrollAlignment::Nearest, ScrollBehavior::Instant};

TEST(DocScroll, NearestMovesOnlyAsFarAsNeeded) {
    RowList s;
    ASSERT_EQ(s.list->GetScrollHeight(), 1600);
    // Row 15 ends at 16 * 80 = 1280, and 1280 - 600 gives 680. Row 14 then shows at 440 to 520 and
    // nothing moves. Row 2 starts at 160, above the view, so the list goes back to 160, where row
    // 5 shows at 240 to 320.
    const struct {
        int row;
        float scroll_top;
    } steps[] = {
        {15, 680}, // below: its bottom edge meets the list's
        {14, 680}, // already whole in view
        {2, 160},  // above: its top edge meets the list's
        {5, 160},  {19, 1000}, {0, 0},
    };
    for (const auto& step : steps) {
        s.rows[static_cast<size_t>(step.row)]->Focus();
        s.rows[static_cast<size_t>(step.row)]->ScrollIntoView(kNearest);
        EXPECT_EQ(s.list->GetScrollTop(), step.scroll_top) << "row " << step.row;
        EXPECT_GE(s.Top(step.row), 0) << step.row;
        EXPECT_LE(s.Bottom(step.row), 600) << step.row;
    }
    s.rows[15]->ScrollIntoView(kNearest);
    EXPECT_EQ(s.Bottom(15), s.list->GetAbsoluteTop() + s.list->GetClientHeight()) << "at the bottom edge";
}

TEST(DocScroll, AlignmentsAndNestedScrollers) {
    RowList s;
    const struct {
        ScrollAlignment alignment;
        float scroll_top;
    } rows[] = {{ScrollAlignment::Start, 800}, {ScrollAlignment::End, 280}, {ScrollAlignment::Center, 540}};
    // Row 10 spans 800 to 880. Start puts its top at the list's top, 800; End gives 880 - 600 =
    // 280; Center gives 840 - 300 = 540. None of these depends on the offset before.
    for (const auto& row : rows) {
        s.rows[10]->ScrollIntoView({row.alignment, ScrollAlignment::Nearest, ScrollBehavior::Instant});
        EXPECT_EQ(s.list->GetScrollTop(), row.scroll_top) << static_cast<int>(row.alignment);
    }

    // A scrolling panel around a scrolling list: both move.
    PaintScene scene(200, 200);
    Element* outer = scene.Add(scene.document, "outer", 0, 0, 100, 100);
    outer->SetProperty(PropertyId::OverflowY, Property::Keyword(style::Overflow::Auto));
    Element* spacer = scene.Add(outer, "spacer", 0, 0, 10, 10);
    // Static position undoes the absolute one from AddBox, so the boxes stack in the flow and add
    // to the scrolled height.
    spacer->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Static));
    spacer->SetProperty(PropertyId::Height, Px(150));
    Element* inner = scene.Add(outer, "inner", 0, 0, 100, 50);
    inner->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Static));
    inner->SetProperty(PropertyId::OverflowY, Property::Keyword(style::Overflow::Auto));
    Element* leaf = scene.Add(inner, "leaf", 0, 0, 10, 10);
    leaf->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Static));
    leaf->SetProperty(PropertyId::MarginTop, Px(120));
    scene.context.Update();
    // The leaf ends at 120 + 10 = 130 in an inner list 50 high, which scrolls by 80. It then ends
    // at 150 + 50 = 200 in the outer panel, 100 high, which scrolls by 100. That leaves its top at
    // 90.
    leaf->ScrollIntoView(kNearest);
    EXPECT_EQ(inner->GetScrollTop(), 80);
    EXPECT_EQ(outer->GetScrollTop(), 100);
    EXPECT_EQ(leaf->GetAbsoluteTop(), 90);
}

TEST(DocScroll, TabBringsTheFocusIntoView) {
    RowList s;
    // Row 7 spans 560 to 640 and is cut by the list's edge at 600, so an unchanged offset really
    // shows that Focus did not scroll.
    s.rows[7]->Focus();
    EXPECT_EQ(s.list->GetScrollTop(), 0) << "focus from code does not scroll by itself";
    s.scene.context.ProcessKeyDown(input::KI_TAB, 0);
    ASSERT_EQ(s.scene.context.GetFocusElement(), s.rows[8]);
    // Row 8 ends at 720, and 720 - 600 = 120.
    EXPECT_EQ(s.list->GetScrollTop(), 120);
    s.scene.context.ProcessKeyDown(input::KI_TAB, input::KM_SHIFT);
    EXPECT_EQ(s.list->GetScrollTop(), 120) << "row 7 is in view already";
}

TEST(DocScroll, SmoothScrollsFollowTheClockToTheSameOffset) {
    xlate::test::ManualClock clock;
    RowList s;
    s.rows[15]->ScrollIntoView({ScrollAlignment::Nearest, ScrollAlignment::Nearest, ScrollBehavior::Smooth});
    EXPECT_EQ(s.list->GetScrollTop(), 0) << "nothing moves before the next update";
    EXPECT_TRUE(s.scene.context.IsScrolling());

    clock.advance(std::chrono::nanoseconds(Context::kSmoothScrollNanoseconds / 2));
    s.scene.context.Update();
    const float halfway = s.list->GetScrollTop();
    // Half the time must cover more than half of the 680 px, so the movement is fast at first and
    // slows towards the end.
    EXPECT_GT(halfway, 340);
    EXPECT_LT(halfway, 680);

    // The extra millisecond carries the clock past the end even if halving the duration rounded
    // down.
    clock.advance(std::chrono::nanoseconds(Context::kSmoothScrollNanoseconds / 2) + 1ms);
    s.scene.context.Update();
    EXPECT_EQ(s.list->GetScrollTop(), 680);
    EXPECT_FALSE(s.scene.context.IsScrolling());

    // A new target replaces the old one from where the list stands; a list
    // removed mid-way is forgotten.
    s.rows[0]->ScrollIntoView({ScrollAlignment::Nearest, ScrollAlignment::Nearest, ScrollBehavior::Smooth});
    clock.advance(10ms);
    s.scene.context.Update();
    EXPECT_LT(s.list->GetScrollTop(), 680);
    // The removed list is still alive in this pointer, so the scroll has to end on removal and not
    // on destruction. The Update after the reset must not reach for the destroyed list.
    ElementPtr gone = s.scene.document->RemoveChild(s.list);
    EXPECT_FALSE(s.scene.context.IsScrolling());
    gone.reset();
    s.scene.context.Update();
}

TEST(DocScroll, WheelScrollsTheNearestScrollableAncestorAndClamps) {
    RowList s;
    // The wheel acts on the element under the pointer, so the pointer has to be placed first.
    s.scene.context.ProcessMouseMove(20, 20, 0);
    ASSERT_EQ(s.scene.context.GetHoverElement(), s.rows[0]);
    const struct {
        float notches;
        float scroll_top;
    } steps[] = {{1, 80}, {100, 1000}, {-3, 760}, {-100, 0}, {-1, 0}};
    for (const auto& step : steps) {
        s.scene.context.ProcessMouseWheel({0, step.notches}, 0);
        EXPECT_EQ(s.list->GetScrollTop(), step.scroll_top) << step.notches;
    }

    // Overflow hidden scrolls from code only, and a listener that stops
    // the wheel keeps the list still.
    RowList hidden(style::Overflow::Hidden);
    hidden.scene.context.ProcessMouseMove(20, 20, 0);
    hidden.scene.context.ProcessMouseWheel({0, 1}, 0);
    EXPECT_EQ(hidden.list->GetScrollTop(), 0);

    Recorder recorder; // outlives the list it listens to
    RowList stopped;
    // This has to match the id that RowList gives its list, as that is where the recorder listens.
    recorder.stop_at = "list";
    stopped.list->AddEventListener(EventId::Mousescroll, &recorder);
    stopped.scene.context.ProcessMouseMove(20, 20, 0);
    stopped.scene.context.ProcessMouseWheel({0, 1}, 0);
    EXPECT_EQ(stopped.list->GetScrollTop(), 0);
    // The event did reach the list, so it was the stopping that kept it still.
    EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(DocScroll, AWheelAtTheEndPassesToTheNextScrollerOut) {
    PaintScene scene(200, 200);
    Element* outer = scene.Add(scene.document, "outer", 0, 0, 100, 100);
    outer->SetProperty(PropertyId::OverflowY, Property::Keyword(style::Overflow::Scroll));
    Element* inner = scene.Add(outer, "inner", 0, 0, 100, 60);
    inner->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Static));
    inner->SetProperty(PropertyId::OverflowY, Property::Keyword(style::Overflow::Auto));
    Element* tall = scene.Add(inner, "tall", 0, 0, 10, 100);
    tall->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Static));
    Element* below = scene.Add(outer, "below", 0, 0, 10, 200);
    below->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Static));
    scene.context.Update();
    // The point lies over the inner list, which can scroll by 100 - 60 = 40. The outer panel holds
    // 60 + 200 = 260 and can scroll by 160.
    scene.context.ProcessMouseMove(5, 5, 0);
    scene.context.ProcessMouseWheel({0, 1}, 0);
    // At ratio 1 a notch is 40 px, exactly the inner range, so the first one is used up there and
    // nothing is left for the outer panel.
    EXPECT_EQ(inner->GetScrollTop(), 40);
    EXPECT_EQ(outer->GetScrollTop(), 0);
    scene.context.ProcessMouseWheel({0, 1}, 0);
    EXPECT_EQ(outer->GetScrollTop(), 40) << "the inner list is at its end";
}

} // namespace
} // namespace xlateui::doc::test
