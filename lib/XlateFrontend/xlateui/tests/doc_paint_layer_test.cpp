// Opacity over a subtree and transforms handed to the render interface:
// exact blends at 0.5, matrices in column order, composition down the
// tree and back to the identity, and the goldens of both.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "doc_paint_support.h"

namespace xlateui::doc::test {
namespace {

// Paints small documents and checks how opacity and transform properties reach the output. The
// helpers build transform properties out of primitives; the tests set them on absolutely placed
// boxes, then run the context's Update and Render. Where pixels matter, a PaintScene sends the
// draws to the CPU rasteriser, and exact colours or a golden are compared. Where matrices matter,
// a TransformRecorder keeps the draws, and a recorded corner is put through the matrix recorded
// with it. The expected corners assume that rotation and scale work about the box centre, with y
// pointing down.
Property TransformOf(std::initializer_list<TransformPrimitive> primitives) {
    auto transform = std::make_shared<Transform>();
    transform->primitives = primitives;
    return Property::TransformValue(std::move(transform));
}

TransformPrimitive Translate(float x, float y, Unit unit = Unit::Px) {
    return {TransformType::Translate2D, {x, y}, unit};
}
TransformPrimitive Scale(float x, float y) {
    return {TransformType::Scale2D, {x, y}, Unit::Number};
}
// The angle is in degrees, and a positive one turns clockwise on screen because y points down: 90
// takes an offset (x, y) from the centre to (-y, x). The second value is filler.
TransformPrimitive Rotate(float degrees) {
    return {TransformType::Rotate2D, {degrees, 0}, Unit::Number};
}

TEST(DocPaintLayer, OpacityScalesTheAlphaOfTheWholeSubtreeWithoutAGroup) {
    REQUIRE_IMAGE_COMPARE();
    PaintScene scene(120, 80);
    // The 4 px border puts the group's padding box at (14, 14), and the children's offsets count
    // from there: red covers x 24 to 64 and y 24 to 54, green x 44 to 84 and y 34 to 64. The
    // sample points below depend on these ranges.
    Element* group = scene.Add(scene.document, "group", 10, 10, 100, 60);
    SetBackground(group, {0, 0, 255, 255});
    const float widths[4] = {4, 4, 4, 4};
    const Colourb white[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    SetBorder(group, widths, white);
    SetRadii(group, Px(10));
    group->SetProperty(PropertyId::Opacity, Property(0.5f, Unit::Number));
    Element* red = scene.Add(group, "red", 10, 10, 40, 30);
    SetBackground(red, {255, 0, 0, 255});
    Element* green = scene.Add(group, "green", 30, 20, 40, 30);
    SetBackground(green, {0, 255, 0, 255});
    // This multiplies with the group's opacity: 255 * 0.5 * 0.5 = 63.75, which is drawn as alpha
    // 64.
    green->SetProperty(PropertyId::Opacity, Property(0.5f, Unit::Number));
    scene.Draw();
    CheckGolden(scene.raster, "paint_subtree_opacity_half");

    // Alpha 128 for the group's own boxes and its opaque child, 64 for the
    // child at 0.5 of 0.5; the red child shows through the green one.
    const struct {
        int x, y;
        Colourb colour;
    } pixels[] = {
        {12, 40, {128, 128, 128, 255}}, // border: white at 128 over black
        {20, 60, {0, 0, 128, 255}},     // background
        {25, 25, {128, 0, 64, 255}},    // red over the background
        {70, 58, {0, 64, 96, 255}},     // green over the background
        {45, 35, {96, 64, 48, 255}},    // green over red
    };
    // The boxes blend one by one over what lies below them. Red at alpha 128 leaves 128 * 127/255
    // = 64 of the blue background, where a subtree flattened first would leave none. Green at 64
    // leaves 128 * 191/255 = 96 of the red.
    for (const auto& p : pixels) {
        EXPECT_EQ(scene.raster.GetPixel(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

TEST(DocPaintLayer, TransformsReachSetTransformInColumnOrderAboutTheBoxCentre) {
    // A 40 x 20 box at the origin (centre 20, 10), ratio 2: where its
    // top-left corner lands.
    const struct {
        const char* name;
        Property transform;
        Vector2f corner;
    } rows[] = {
        {"translate in px", TransformOf({Translate(10, 20)}), {10, 20}},
        {"translate in % of the box and dp", TransformOf({Translate(50, 10, Unit::Percent)}), {20, 2}},
        {"translate in dp", TransformOf({Translate(5, 10, Unit::Dp)}), {10, 20}},
        {"scale about the centre", TransformOf({Scale(2, 0.5f)}), {-20, 5}},
        {"rotate clockwise about the centre", TransformOf({Rotate(90)}), {30, -10}},
        {"the last primitive applies first", TransformOf({Translate(10, 20), Rotate(90)}), {40, 10}},
        {"rotate, then translate", TransformOf({Rotate(90), Translate(10, 20)}), {10, 0}},
    };
    // The order of primitives is easiest to see from the corner's offset (-20, -10) to the centre.
    // With the translation listed first, the offset turns to (10, -20), which is the point (30,
    // -10), and the shift makes that (40, 10). With the rotation listed first, the shift gives
    // (-10, 10), which turns to (-10, -10), the point (10, 0).
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Context context("paint", {100, 100});
        TransformRecorder recorder;
        context.SetDensityIndependentPixelRatio(2);
        context.SetRenderInterface(&recorder);
        ElementDocument* document = context.CreateDocument();
        document->Show(ModalFlag::None, FocusFlag::Document);
        Element* box = AddBox(document, "box", 0, 0, 40, 20);
        SetBackground(box, {255, 255, 255, 255});
        box->SetProperty(PropertyId::Transform, row.transform);
        // A plain sibling painted after the box shows whether the box's transform is taken back
        // before the next draw.
        Element* after = AddBox(document, "after", 50, 50, 10, 10);
        SetBackground(after, {255, 255, 255, 255});
        context.Update();
        context.Render();

        ASSERT_EQ(recorder.draws.size(), 2u);
        // Draws are kept in paint order, so index 0 is the box and index 1 the sibling. The first
        // vertex is taken to be the background's top-left corner.
        const TransformRecorder::Draw& drawn = recorder.draws[0];
        ASSERT_TRUE(drawn.transform.has_value());
        const Vector2f corner = drawn.transform->TransformPoint(drawn.vertices[0].position);
        EXPECT_NEAR(corner.x, row.corner.x, 1e-3f);
        EXPECT_NEAR(corner.y, row.corner.y, 1e-3f);
        EXPECT_FALSE(recorder.draws[1].transform.has_value()) << "the sibling after it is drawn untransformed";
        EXPECT_FALSE(recorder.transform_.has_value()) << "the frame ends on the identity";
    }

    // Column order: the rotation's first column is (cos, sin).
    Context context("paint", {100, 100});
    TransformRecorder recorder;
    context.SetRenderInterface(&recorder);
    ElementDocument* document = context.CreateDocument();
    document->Show(ModalFlag::None, FocusFlag::Document);
    Element* box = AddBox(document, "box", 0, 0, 40, 20);
    SetBackground(box, {255, 255, 255, 255});
    box->SetProperty(PropertyId::Transform, TransformOf({Translate(10, 20), Rotate(90)}));
    // A child scaled about its own centre inside the rotated box.
    Element* child = AddBox(box, "child", 0, 0, 10, 10);
    SetBackground(child, {255, 0, 0, 255});
    child->SetProperty(PropertyId::Transform, TransformOf({Scale(2, 2)}));
    context.Update();
    context.Render();
    ASSERT_EQ(recorder.draws.size(), 2u);
    const Matrix4f& m = *recorder.draws[0].transform;
    // Four floats make a column. The whole transform maps (x, y) to (40 - y, x + 10), so the
    // origin lands on (40, 10), and floats 12 and 13 hold that point.
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 40, 10, 0, 1};
    for (int i = 0; i < 16; i++) {
        // The tolerance is needed because the cosine of 90 degrees does not come out as exactly
        // zero in floating point.
        EXPECT_NEAR(m.m[i], expected[i], 1e-5f) << "float " << i;
    }
    // The child's corner: its scale takes (0, 0) to (-5, -5), the box's
    // transform that to (45, 5).
    const TransformRecorder::Draw& scaled = recorder.draws[1];
    ASSERT_TRUE(scaled.transform.has_value());
    const Vector2f corner = scaled.transform->TransformPoint(scaled.vertices[0].position);
    EXPECT_NEAR(corner.x, 45, 1e-3f);
    EXPECT_NEAR(corner.y, 5, 1e-3f);
    // Calls with a null transform count too, so a repeated matrix or a missing reset would change
    // the total.
    EXPECT_EQ(recorder.transform_calls, 4) << "identity, box, child, identity";
}

TEST(DocPaintLayer, RotatedAndTranslatedElementMatchesTheGolden) {
    REQUIRE_IMAGE_COMPARE();
    PaintScene scene(160, 120, 1.5f);
    // At ratio 1.5 the card is 90 x 60 px at (30, 24), and its translation of (16, 6) dp comes to
    // (24, 9) px.
    Element* card = scene.Add(scene.document, "card", 20, 16, 60, 40, Unit::Dp);
    SetBackground(card, {40, 110, 220, 255});
    const float widths[4] = {3, 3, 3, 3};
    const Colourb gold[4] = {{250, 200, 0, 255}, {250, 200, 0, 255}, {250, 200, 0, 255}, {250, 200, 0, 255}};
    SetBorder(card, widths, gold, Unit::Dp);
    SetRadii(card, Property(8, Unit::Dp));
    // The negative angle turns the card counterclockwise, and the badge inside it turns along.
    card->SetProperty(PropertyId::Transform, TransformOf({Translate(16, 6, Unit::Dp), Rotate(-20)}));
    Element* badge = scene.Add(card, "badge", 6, 6, 14, 14, Unit::Dp);
    SetBackground(badge, {230, 60, 60, 255});
    SetRadii(badge, Property(50, Unit::Percent));
    // Drawn after the card, untransformed.
    Element* marker = scene.Add(scene.document, "marker", 4, 64, 12, 12, Unit::Dp);
    SetBackground(marker, {60, 200, 90, 255});
    scene.Draw({16, 16, 20, 255});
    CheckGolden(scene.raster, "paint_rotated_translated");
    // The marker covers x 6 to 24 and y 96 to 114 in pixels, so this point is well inside it. An
    // exact colour here shows that the card's transform did not leak into the next sibling.
    EXPECT_EQ(scene.raster.GetPixel(12, 102), (Colourb{60, 200, 90, 255}));
}

} // namespace
} // namespace xlateui::doc::test
