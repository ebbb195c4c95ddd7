// Generated scrollbars: made for overflow scroll and for auto while the
// content overflows, named and styled by the sheet, placed over the padding
// box's edge without scrolling, hit before the content, and scrolling the
// list when the bar is dragged or the track pressed.
#include <gtest/gtest.h>

#include "doc_scrollbar_support.h"

namespace xlateui::doc::test {
namespace {

// A 120 x 100 list at (10, 10) of `rows` rows 24 px high.
struct BarScene {
    PaintScene scene{200, 150};
    Element* list = nullptr;
    // The list owns the rows; these are plain pointers, so an entry dangles once its row has been
    // removed and the returned ElementPtr dropped.
    std::vector<Element*> rows;

    BarScene(style::Overflow overflow, int count) {
        UseSheet(scene.document);
        list = scene.Add(scene.document, "list", 10, 10, 120, 100);
        list->SetProperty(PropertyId::OverflowY, Property::Keyword(overflow));
        for (int i = 0; i < count; i++) {
            ElementPtr row = scene.document->CreateElement("div");
            row->SetId("row" + std::to_string(i));
            row->SetProperty(PropertyId::Height, Px(24));
            row->SetProperty(PropertyId::TabIndex, Property::Keyword(style::TabIndex::Auto));
            rows.push_back(list->AppendChild(std::move(row)));
        }
        // Bars are made and removed during layout, so the scene is updated before a test asks for
        // one.
        scene.context.Update();
    }

    // Parts of the vertical bar by index: 0 and 3 are the arrows, 1 the track, 2 the sliderbar.
    // Call it only while the bar exists, as GetScrollbar(1) is null otherwise.
    Element* Part(int index) const { return list->GetScrollbar(1)->GetChild(index); }
};

// Ten rows of 24 make 240 of content in a view of 100, so the sliderbar is 41.67 long and has
// 58.33 left to travel.
constexpr float kBarLength = 100.0f * 100.0f / 240.0f; // the view's share of the content

TEST(DocScrollbar, MadeWhereTheUserCanScrollAndNamedForTheSheet) {
    // Ten rows (240) overflow the view of 100 and three (72) fit, so auto gives a bar for the
    // first alone, while scroll shows one even for three rows, filling the whole 100.
    const struct {
        style::Overflow overflow;
        int rows;
        bool bar;
        float bar_length;
    } cases[] = {
        {style::Overflow::Auto, 10, true, kBarLength}, {style::Overflow::Auto, 3, false, 0},
        {style::Overflow::Scroll, 3, true, 100},       {style::Overflow::Hidden, 10, false, 0},
        {style::Overflow::Visible, 10, false, 0},
    };
    for (const auto& c : cases) {
        BarScene s(c.overflow, c.rows);
        EXPECT_EQ(s.list->GetScrollbar(0), nullptr);
        ASSERT_EQ(s.list->GetScrollbar(1) != nullptr, c.bar) << static_cast<int>(c.overflow) << " " << c.rows;
        EXPECT_EQ(s.list->GetNumChildren(), c.rows) << "not among the children";
        if (!c.bar) {
            continue;
        }
        Element* bar = s.list->GetScrollbar(1);
        EXPECT_EQ(bar->GetTagName(), "scrollbarvertical");
        ASSERT_EQ(bar->GetNumChildren(), 4);
        const char* parts[] = {"sliderarrowdec", "slidertrack", "sliderbar", "sliderarrowinc"};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(bar->GetChild(i)->GetTagName(), parts[i]);
        }
        // The bar ends at the list's right edge: 10 + 120 - 12 = 118.
        EXPECT_EQ(bar->GetAbsoluteLeft(), 118);
        EXPECT_EQ(bar->GetAbsoluteTop(), 10);
        EXPECT_EQ(bar->GetOffsetWidth(), 12);
        EXPECT_EQ(bar->GetOffsetHeight(), 100);
        EXPECT_FLOAT_EQ(s.Part(2)->GetOffsetHeight(), c.bar_length);
        EXPECT_FLOAT_EQ(s.Part(2)->GetComputedValues().opacity, 0.1f);
        EXPECT_FLOAT_EQ(s.Part(1)->GetComputedValues().opacity, 0.05f);
    }

    // Fewer rows take the bar away at the next layout; a scrollbar costs no
    // layouts of its own.
    BarScene s(style::Overflow::Auto, 10);
    // The constructor has already laid the scene out with its bar, so a second Update with nothing
    // changed must leave the count alone.
    const uint64_t layouts = s.scene.document->GetLayoutCount();
    s.scene.context.Update();
    EXPECT_EQ(s.scene.document->GetLayoutCount(), layouts);
    // Taken away under the pointer while pressed: the context lets go of it.
    s.scene.context.ProcessMouseMove(124, 20, 0);
    // The press lands at the last moved position: x 124 is within the bar's 118 to 130, and y 20
    // within the sliderbar's 10 to 51.67.
    s.scene.context.ProcessMouseButtonDown(0, 0);
    ASSERT_EQ(s.scene.context.GetHoverElement(), s.Part(2));
    // Counting down from 9 to 3 leaves three rows, 72 high, which fit. The removed rows are
    // destroyed here.
    for (int i = 9; i >= 3; i--) {
        s.list->RemoveChild(s.rows[static_cast<size_t>(i)]);
    }
    s.scene.context.Update();
    EXPECT_EQ(s.list->GetScrollbar(1), nullptr);
    EXPECT_EQ(s.scene.context.GetHoverElement(), nullptr);
    s.scene.context.ProcessMouseMove(124, 30, 0);
    // The release comes after its pressed element is gone. The pointer is now over row 0, which
    // spans y 10 to 34.
    s.scene.context.ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(s.scene.context.GetHoverElement(), s.rows[0]);
}

TEST(DocScrollbar, TheBarFollowsTheOffsetAndStaysPut) {
    BarScene s(style::Overflow::Auto, 10);
    // The scroll range is 240 - 100 = 140, so 70 is halfway and the sliderbar starts at 10 + 58.33
    // / 2 = 39.17.
    s.list->SetScrollTop(70);
    EXPECT_EQ(s.list->GetScrollbar(1)->GetAbsoluteTop(), 10) << "not scrolled with the content";
    EXPECT_FLOAT_EQ(s.Part(2)->GetAbsoluteTop(), 10 + (100 - kBarLength) / 2);
    s.list->SetScrollTop(140);
    EXPECT_FLOAT_EQ(s.Part(2)->GetAbsoluteTop() + s.Part(2)->GetOffsetHeight(), 110);
}

TEST(DocScrollbar, HoverAndPressStyleTheBarAndDraggingItScrolls) {
    BarScene s(style::Overflow::Auto, 10);
    Context& context = s.scene.context;
    s.rows[1]->Focus();
    context.ProcessMouseMove(124, 20, 0);
    ASSERT_EQ(context.GetHoverElement(), s.Part(2)) << "the bar lies over the rows";
    s.scene.document->UpdateStyle();
    EXPECT_FLOAT_EQ(s.Part(2)->GetComputedValues().opacity, 0.2f);

    context.ProcessMouseButtonDown(0, 0);
    s.scene.document->UpdateStyle();
    EXPECT_FLOAT_EQ(s.Part(2)->GetComputedValues().opacity, 0.3f);
    EXPECT_EQ(context.GetFocusElement(), s.rows[1]) << "the bar takes no focus";
    const float travel = 100 - kBarLength;
    context.ProcessMouseMove(124, 40, 0);
    // Pointer travel is scaled to scroll range: 20 px down gives 20 * 140 / 58.33 = 48.
    EXPECT_NEAR(s.list->GetScrollTop(), 20 * 140 / travel, 1e-3);
    context.ProcessMouseMove(124, 400, 0);
    EXPECT_EQ(s.list->GetScrollTop(), 140) << "held to the range";
    context.ProcessMouseButtonUp(0, 0);
    context.ProcessMouseMove(124, 20, 0);
    EXPECT_EQ(s.list->GetScrollTop(), 140) << "released";

    // The track pages towards the pointer.
    context.ProcessMouseMove(124, 15, 0);
    // At offset 140 the sliderbar covers y 68.33 to 110, so y 15 is on the bare track above it.
    ASSERT_EQ(context.GetHoverElement(), s.Part(1));
    context.ProcessMouseButtonDown(0, 0);
    context.ProcessMouseButtonUp(0, 0);
    // One press moves by a view's height: 140 - 100 = 40.
    EXPECT_EQ(s.list->GetScrollTop(), 40);
}

} // namespace
} // namespace xlateui::doc::test
