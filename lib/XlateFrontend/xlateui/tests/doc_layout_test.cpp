// Box geometry of small documents, worked out by hand in the comments, and
// when layout runs again.
#include <functional>

#include <gtest/gtest.h>

#include "doc_support.h"

namespace xlateui::doc::test {
namespace {

// Writes v to four consecutive property ids starting at the one given, so it relies on the ids of
// the four sides lying next to each other with the top side first. Passing the id of any other
// side would run on into whatever properties follow.
void Edges(Element* e, PropertyId top, float v) {
    const int first = static_cast<int>(top);
    for (int i = 0; i < 4; i++) {
        e->SetProperty(static_cast<PropertyId>(first + i), Px(v));
    }
}

Property Auto() {
    return Property::Keyword(style::kAuto);
}

Property Percent(float v) {
    return Property(v, Unit::Percent);
}

// The expected box of one element in pixels. left and top are absolute, so a child's values
// include the offsets of its ancestors. width and height run to the outer border edge, while the
// client pair stops at the padding edge: a box 200 x 44 with a 2 pixel border has a client size of
// 196 x 40.
struct Geometry {
    const char* id;
    float left, top, width, height, client_width, client_height;
};

// One document with its hand-worked result. build runs on a new fixture before the single Update,
// and each id in expected must be one that build created.
struct LayoutCase {
    const char* name;
    std::function<void(DocFixture&)> build;
    std::vector<Geometry> expected;
};

// The containing block at the root is 200 wide and 100 high, which the expected numbers of boxes
// without a width and the centring case depend on. The cases share nothing, so one can be changed
// or removed without touching the others.
TEST(DocLayout, BoxGeometryOfFixtureDocuments) {
    const LayoutCase cases[] = {
        {"padding, border and auto margins",
         [](DocFixture& f) {
             // outer fills 200: content 200 - 2*(10+2) = 176; inner 100 wide
             // centred: (176 - 100) / 2 = 38 on each side, so left 12 + 38.
             Element* outer = f.Add(f.document, "outer");
             Edges(outer, PropertyId::PaddingTop, 10);
             // Vertically the 20 of inner plus 2*(10+2) gives the height 44, and leaving out the
             // two borders gives the client height 40. Inner starts at 2+10 = 12 from the top.
             Edges(outer, PropertyId::BorderTopWidth, 2);
             Element* inner = f.Add(outer, "inner");
             inner->SetProperty(PropertyId::Width, Px(100));
             inner->SetProperty(PropertyId::Height, Px(20));
             inner->SetProperty(PropertyId::MarginLeft, Auto());
             inner->SetProperty(PropertyId::MarginRight, Auto());
         },
         {{"outer", 0, 0, 200, 44, 196, 40}, {"inner", 50, 12, 100, 20, 100, 20}}},
        {"border-box sizes include padding and border",
         [](DocFixture& f) {
             // 100 wide in all; padding box 100 - 2*5 = 90; below it the
             // margin-top 4 of the second box.
             Element* a = f.Add(f.document, "a");
             // Without border-box the padding and border would be added outside, making the box
             // 130 wide and 60 high. Here the height stays 30, its padding box is 30 - 2*5 = 20,
             // and b starts at 30 + 4 = 34.
             a->SetProperty(PropertyId::BoxSizing, Property::Keyword(style::BoxSizing::BorderBox));
             a->SetProperty(PropertyId::Width, Px(100));
             a->SetProperty(PropertyId::Height, Px(30));
             Edges(a, PropertyId::PaddingTop, 10);
             Edges(a, PropertyId::BorderTopWidth, 5);
             Element* b = f.Add(f.document, "b");
             b->SetProperty(PropertyId::MarginTop, Px(4));
             b->SetProperty(PropertyId::Height, Px(6));
         },
         {{"a", 0, 0, 100, 30, 90, 20}, {"b", 0, 34, 200, 6, 200, 6}}},
        {"percentages of the containing block",
         [](DocFixture& f) {
             // outer 50% of 200 = 100 wide, 80 high; inner 50% = 50 wide,
             // padding-left 10% of 100 = 10, height 25% of 80 = 20.
             Element* outer = f.Add(f.document, "outer");
             outer->SetProperty(PropertyId::Width, Percent(50));
             outer->SetProperty(PropertyId::Height, Px(80));
             Element* inner = f.Add(outer, "inner");
             inner->SetProperty(PropertyId::Width, Percent(50));
             // The width of 50 is that of the content, so this padding is added to it and the box
             // comes out 50 + 10 = 60 wide. There is no border, hence the equal client width.
             inner->SetProperty(PropertyId::PaddingLeft, Percent(10));
             inner->SetProperty(PropertyId::Height, Percent(25));
         },
         {{"outer", 0, 0, 100, 80, 100, 80}, {"inner", 0, 0, 60, 20, 60, 20}}},
        {"min and max clamps",
         [](DocFixture& f) {
             // 300 capped at 150; 10 raised to 40; auto width capped at 120
             // and centred by its auto margins: (200 - 120) / 2 = 40.
             Element* wide = f.Add(f.document, "wide");
             wide->SetProperty(PropertyId::Width, Px(300));
             wide->SetProperty(PropertyId::MaxWidth, Px(150));
             wide->SetProperty(PropertyId::Height, Px(10));
             Element* narrow = f.Add(f.document, "narrow");
             narrow->SetProperty(PropertyId::Width, Px(10));
             narrow->SetProperty(PropertyId::MinWidth, Px(40));
             narrow->SetProperty(PropertyId::Height, Px(10));
             // The maximum wins over the height of 10 set just before. The next box shows that the
             // flow uses the clamped value too: it starts at 10 + 5 = 15, not at 20.
             narrow->SetProperty(PropertyId::MaxHeight, Px(5));
             Element* centred = f.Add(f.document, "centred");
             centred->SetProperty(PropertyId::MaxWidth, Px(120));
             // With neither a height nor any content the box would be 0 high, so the 7 comes from
             // this minimum alone.
             centred->SetProperty(PropertyId::MinHeight, Px(7));
             centred->SetProperty(PropertyId::MarginLeft, Auto());
             centred->SetProperty(PropertyId::MarginRight, Auto());
         },
         {{"wide", 0, 0, 150, 10, 150, 10}, {"narrow", 0, 10, 40, 5, 40, 5}, {"centred", 40, 15, 120, 7, 120, 7}}},
        {"absolute insets against the positioned ancestor",
         [](DocFixture& f) {
             // rel: margin-top 10, border 1, padding box 198 x 60.
             // abs: left 1+5 = 6, top 10+1+10 = 21, width 198-5-15 = 178.
             // corner: right 10, bottom 5: left 1+198-10-20 = 169, top
             // 10+1+60-5-10 = 56. The flow after rel ignores both.
             Element* rel = f.Add(f.document, "rel");
             // Being positioned makes rel the containing block of the two absolute boxes. Without
             // this their insets would be taken from the document instead. The height of 60 is
             // content height, so with both borders rel is 62 high and the box after it starts at
             // 10 + 62 = 72.
             rel->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Relative));
             rel->SetProperty(PropertyId::MarginTop, Px(10));
             rel->SetProperty(PropertyId::Height, Px(60));
             Edges(rel, PropertyId::BorderTopWidth, 1);
             Element* abs = f.Add(rel, "abs");
             abs->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Absolute));
             abs->SetProperty(PropertyId::Left, Px(5));
             // No width is set on this box, so giving both left and right is what fixes it. The
             // second box has a width and only right and bottom, so there the position is derived
             // from the far edges.
             abs->SetProperty(PropertyId::Right, Px(15));
             abs->SetProperty(PropertyId::Top, Px(10));
             abs->SetProperty(PropertyId::Height, Px(20));
             Element* corner = f.Add(rel, "corner");
             corner->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Absolute));
             corner->SetProperty(PropertyId::Right, Px(10));
             corner->SetProperty(PropertyId::Bottom, Px(5));
             corner->SetProperty(PropertyId::Width, Px(20));
             corner->SetProperty(PropertyId::Height, Px(10));
             Element* after = f.Add(f.document, "after");
             after->SetProperty(PropertyId::Height, Px(3));
         },
         {{"rel", 0, 10, 200, 62, 198, 60},
          {"abs", 6, 21, 178, 20, 178, 20},
          {"corner", 169, 56, 20, 10, 20, 10},
          {"after", 0, 72, 200, 3, 200, 3}}},
        {"absolute centring and the document as containing block",
         [](DocFixture& f) {
             // All four insets 0 with auto margins: (200-50)/2 = 75 and
             // (100-20)/2 = 40. Without insets the box keeps its place in
             // flow (y 8 under the first box) and shrinks to its child.
             Element* centre = f.Add(f.document, "centre");
             // This box comes first in the tree but is out of the flow, which is why the box added
             // after it still starts at y 0.
             centre->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Absolute));
             for (PropertyId id : {PropertyId::Top, PropertyId::Right, PropertyId::Bottom, PropertyId::Left}) {
                 centre->SetProperty(id, Px(0));
             }
             for (PropertyId id :
                  {PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom, PropertyId::MarginLeft}) {
                 centre->SetProperty(id, Auto());
             }
             centre->SetProperty(PropertyId::Width, Px(50));
             centre->SetProperty(PropertyId::Height, Px(20));
             Element* first = f.Add(f.document, "first");
             first->SetProperty(PropertyId::Height, Px(8));
             Element* placed = f.Add(f.document, "placed");
             // Neither insets nor a size are set on this box: its position comes from the flow,
             // and its 33 x 4 from the child alone rather than from the 200 available.
             placed->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Absolute));
             Element* child = f.Add(placed, "child");
             child->SetProperty(PropertyId::Width, Px(33));
             child->SetProperty(PropertyId::Height, Px(4));
         },
         {{"centre", 75, 40, 50, 20, 50, 20}, {"first", 0, 0, 200, 8, 200, 8}, {"placed", 0, 8, 33, 4, 33, 4}}},
        {"relative offset and dp lengths",
         [](DocFixture& f) {
             // With 2 pixels per dp: 10dp = 20 wide. The relative shift
             // moves the box only, not the box after it.
             f.context.SetDensityIndependentPixelRatio(2);
             Element* moved = f.Add(f.document, "moved");
             moved->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Relative));
             // Px lengths are not multiplied by the ratio, so the shift stays 7 and 5 while the dp
             // height of 5 becomes 10. The next box starts at that 10, not at 5 + 10 = 15.
             moved->SetProperty(PropertyId::Left, Px(7));
             moved->SetProperty(PropertyId::Top, Px(5));
             moved->SetProperty(PropertyId::Width, Property(10, Unit::Dp));
             moved->SetProperty(PropertyId::Height, Property(5, Unit::Dp));
             Element* next = f.Add(f.document, "next");
             next->SetProperty(PropertyId::Height, Px(1));
         },
         {{"moved", 7, 5, 20, 10, 20, 10}, {"next", 0, 10, 200, 1, 200, 1}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case keeps elements, ids and the pixel ratio set by one case out
        // of the next.
        DocFixture f;
        c.build(f);
        f.context.Update();
        for (const Geometry& g : c.expected) {
            Element* e = f.document->GetElementById(g.id);
            // A missing id would make the reads below dereference null. A failed ASSERT returns
            // from the test, so the cases after it do not run either; the EXPECT lines let the
            // remaining values be reported.
            ASSERT_NE(e, nullptr) << g.id;
            EXPECT_FLOAT_EQ(e->GetAbsoluteLeft(), g.left) << g.id;
            EXPECT_FLOAT_EQ(e->GetAbsoluteTop(), g.top) << g.id;
            EXPECT_FLOAT_EQ(e->GetOffsetWidth(), g.width) << g.id;
            EXPECT_FLOAT_EQ(e->GetOffsetHeight(), g.height) << g.id;
            EXPECT_FLOAT_EQ(e->GetClientWidth(), g.client_width) << g.id;
            EXPECT_FLOAT_EQ(e->GetClientHeight(), g.client_height) << g.id;
        }
    }
}

// Offsets are counted from the inner edge of the parent's border. Left is padding 3 + margin 4 = 7
// and top is padding 3; the border of 2 is in neither.
TEST(DocLayout, OffsetsAreRelativeToTheOffsetParentsPaddingBox) {
    DocFixture f;
    Element* outer = f.Add(f.document, "outer");
    Edges(outer, PropertyId::BorderTopWidth, 2);
    Edges(outer, PropertyId::PaddingTop, 3);
    Element* inner = f.Add(outer, "inner");
    inner->SetProperty(PropertyId::MarginLeft, Px(4));
    f.context.Update();
    EXPECT_EQ(inner->GetOffsetParent(), outer);
    EXPECT_FLOAT_EQ(inner->GetOffsetLeft(), 7);
    EXPECT_FLOAT_EQ(inner->GetOffsetTop(), 3);
    // The absolute offset of the content area does include the border. Outer sits at the origin,
    // so it is 2 + 3 = 5 on both axes.
    const Vector2f content = outer->GetAbsoluteOffset(BoxArea::Content);
    EXPECT_FLOAT_EQ(content.x, 5);
    EXPECT_FLOAT_EQ(content.y, 5);
    // Removed from the tree, it no longer points at its old ancestors.
    ElementPtr removed = outer->RemoveChild(inner);
    // The returned pointer owns inner and keeps it alive for this check. No Update runs in
    // between, so the link has to be gone as soon as the child is removed.
    EXPECT_EQ(removed->GetOffsetParent(), nullptr);
}

// The steps run in order on one document and build on each other, with one Update after each.
// Reordering them changes their meaning: setting the same width again is only a repeat because the
// step before it set 5.
TEST(DocLayout, LayoutRunsOnlyAfterAChangeThatAffectsIt) {
    DocFixture f;
    Element* box = f.Add(f.document, "box");
    f.context.Update();
    const uint64_t first = f.document->GetLayoutCount();
    EXPECT_EQ(first, 1u);
    // The changes capture the fixture and the box by reference, so both have to outlive this
    // table. lays_out says whether the Update after the change must run layout.
    const struct {
        const char* name;
        std::function<void()> change;
        bool lays_out;
    } steps[] = {
        {"nothing", [] {}, false},
        {"a colour",
         [&] {
             box->SetProperty(PropertyId::BackgroundColor, Property::Colour({1, 2, 3, 4}));
         },
         false},
        {"a width", [&] { box->SetProperty(PropertyId::Width, Px(5)); }, true},
        {"the same width again", [&] { box->SetProperty(PropertyId::Width, Px(5)); }, false},
        {"a new child", [&] { f.Add(box, "child"); }, true},
        {"the same dimensions",
         [&] {
             f.context.SetDimensions({200, 100});
         },
         false},
        {"new dimensions",
         [&] {
             // Only the width differs from the previous size, which is enough to need a new
             // layout.
             f.context.SetDimensions({300, 100});
         },
         true},
        {"inner markup", [&] { box->SetInnerRML("<div>x</div>"); }, true},
    };
    uint64_t count = first;
    for (const auto& step : steps) {
        step.change();
        f.context.Update();
        const uint64_t now = f.document->GetLayoutCount();
        // The comparison is exact, so a step that laid out twice in one Update would fail just
        // like one that wrongly skipped it.
        EXPECT_EQ(now - count, step.lays_out ? 1u : 0u) << step.name;
        // Moving the base forward after each step measures the next one on its own, so one wrong
        // step does not make the later ones fail.
        count = now;
    }
}

} // namespace
} // namespace xlateui::doc::test
