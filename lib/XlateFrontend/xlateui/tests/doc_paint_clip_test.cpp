// Overflow clipping and scroll offsets: a list scrolled inside its
// container, held to its scroll range, painted through the scissor, hit
// only where it shows, and its golden.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "doc_paint_support.h"

namespace xlateui::doc::test {
namespace {

// A 120 x 100 container (border 2, padding 4: a 96 px high padding box at
// y 12) holding ten rows 24 px high, 4 px apart: 288 px to scroll through.
struct ListScene {
    PaintScene scene{160, 130};
    Element* list = nullptr;
    std::vector<Element*> rows;

    explicit ListScene(style::Overflow overflow = style::Overflow::Hidden) {
        list = scene.Add(scene.document, "list", 10, 10, 120, 100);
        list->SetProperty(PropertyId::OverflowX, Property::Keyword(overflow));
        list->SetProperty(PropertyId::OverflowY, Property::Keyword(overflow));
        SetBackground(list, {30, 34, 44, 255});
        const float widths[4] = {2, 2, 2, 2};
        const Colourb frame[4] = {
            {120, 130, 150, 255}, {120, 130, 150, 255}, {120, 130, 150, 255}, {120, 130, 150, 255}};
        SetBorder(list, widths, frame);
        for (PropertyId id :
             {PropertyId::PaddingTop, PropertyId::PaddingRight, PropertyId::PaddingBottom, PropertyId::PaddingLeft}) {
            list->SetProperty(id, Px(4));
        }
        for (int i = 0; i < 10; i++) {
            ElementPtr row = scene.document->CreateElement("div");
            row->SetId("row" + std::to_string(i));
            row->SetProperty(PropertyId::Height, Px(24));
            row->SetProperty(PropertyId::MarginBottom, Px(4));
            SetBackground(row.get(), i % 2 ? Colourb{60, 140, 230, 255} : Colourb{230, 150, 50, 255});
            SetRadii(row.get(), Px(6));
            rows.push_back(list->AppendChild(std::move(row)));
        }
    }
};

TEST(DocPaintClip, ScrollOffsetsStayWithinTheScrollRange) {
    ListScene s;
    // Set before the first layout: held to it once it is made.
    s.list->SetScrollTop(1e6f);
    s.scene.context.Update();
    EXPECT_EQ(s.list->GetScrollHeight(), 288);
    EXPECT_EQ(s.list->GetClientHeight(), 96);
    EXPECT_EQ(s.list->GetScrollTop(), 192);

    const struct {
        float set;
        float kept;
    } rows[] = {{50, 50},
                {-10, 0},
                {192, 192},
                {193, 192},
                {std::numeric_limits<float>::quiet_NaN(), 0},
                {std::numeric_limits<float>::infinity(), 0}};
    for (const auto& row : rows) {
        s.list->SetScrollTop(row.set);
        EXPECT_EQ(s.list->GetScrollTop(), row.kept) << row.set;
    }
    s.list->SetScrollLeft(30);
    EXPECT_EQ(s.list->GetScrollLeft(), 0) << "nothing is wider than the list";

    // Fewer rows after a layout pull the offset back into range.
    s.list->SetScrollTop(192);
    for (int i = 9; i >= 5; i--) {
        s.list->RemoveChild(s.rows[static_cast<size_t>(i)]);
    }
    s.scene.context.Update();
    EXPECT_EQ(s.list->GetScrollTop(), 148 - 96);

    ListScene visible(style::Overflow::Visible);
    visible.scene.context.Update();
    visible.list->SetScrollTop(50);
    EXPECT_EQ(visible.list->GetScrollTop(), 0) << "overflow visible does not scroll";
}

TEST(DocPaintClip, ScrolledRowsMoveAndAreHitOnlyInsideTheirContainer) {
    ListScene s;
    s.scene.context.Update();
    const float before = s.rows[3]->GetAbsoluteTop();
    s.list->SetScrollTop(50);
    EXPECT_EQ(s.rows[3]->GetAbsoluteTop(), before - 50);
    EXPECT_EQ(s.rows[3]->GetOffsetTop(), 4 + 3 * 28) << "offsets within the list do not scroll";

    const struct {
        float x, y;
        const char* id;
    } hits[] = {
        {40, 60, "row3"},  // row 3 now spans y 50 to 74
        {40, 14, "row1"},  // the visible end of row 1
        {40, 109, "list"}, // row 5 lies under the bottom border: clipped
        {40, 115, ""},     // and below the list: the document
    };
    for (const auto& hit : hits) {
        const Element* found = s.scene.context.GetElementAtPoint({hit.x, hit.y});
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetId(), hit.id) << hit.x << "," << hit.y;
    }
}

TEST(DocPaintClip, ScrolledListIsClippedToThePaddingBoxMatchingTheGolden) {
    REQUIRE_IMAGE_COMPARE();
    ListScene s;
    Element* after = s.scene.Add(s.scene.document, "after", 140, 10, 12, 110);
    SetBackground(after, {60, 200, 90, 255});
    s.scene.context.Update();
    s.list->SetScrollTop(50);
    s.scene.Draw({16, 16, 20, 255});
    CheckGolden(s.scene.raster, "paint_scrolled_list_clipped");
    EXPECT_EQ(s.scene.raster.GetPixel(40, 11), (Colourb{120, 130, 150, 255})) << "row 1 stops at the padding box";
    EXPECT_EQ(s.scene.raster.GetPixel(40, 109), (Colourb{120, 130, 150, 255})) << "row 5 as well";

    // Rows 1 to 5 show, through the padding box's scissor; rows scrolled
    // out of view cost no draw, and the sibling after the list is drawn
    // without a scissor.
    TransformRecorder recorder;
    s.scene.context.SetRenderInterface(&recorder);
    s.scene.context.Render();
    ASSERT_EQ(recorder.draws.size(), 1u + 5u + 1u);
    for (size_t i = 1; i <= 5; i++) {
        const TransformRecorder::Draw& row = recorder.draws[i];
        EXPECT_TRUE(row.scissor);
        EXPECT_EQ((std::vector<int>(row.scissor_rect, row.scissor_rect + 4)), (std::vector<int>{12, 12, 116, 96}));
    }
    EXPECT_FALSE(recorder.draws.front().scissor);
    EXPECT_FALSE(recorder.draws.back().scissor);
}

} // namespace
} // namespace xlateui::doc::test
