// The placement arithmetic of screen-space geometry: rectangles and
// scissors around their origins, the pair's constants, the pixel rectangle
// and offset of a 3D viewport and the transform of a screen rectangle.
#include <gtest/gtest.h>

#include "presets/color_conversions.h"
#include "raster/pair_instructions.h"

namespace Glint::test {
namespace {

// Checks the placement arithmetic against results worked out by hand, without a graphics device.
// Rectangles are fixed point with four units to a pixel, which this helper hides by taking whole
// pixels. The tests build on one another: edge scaling and anchors come first, then pairGeometry,
// whose result the later tests pass to projectionScreen and rectangleScreen. Pixel rectangles are
// compared exactly, scales and offsets with the tolerance of a float comparison.
FixedPointRect pixels(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return {left * 4, top * 4, right * 4, bottom * 4};
}

TEST(PairArithmetic, ScaledRectanglesAroundTheirOrigins) {
    const struct {
        const char* what;
        FixedPointRect rect;
        ResolutionScale scale;
        // An edge x moves to anchor + (x - anchor) * horizontalScale and is then multiplied by the
        // resolution scale. The weight pulls the anchor from the centre towards the origin: at
        // half weight, origin 0 gives the anchor 80, so 16 becomes 80 - 64 * 0.75 = 32, or 64
        // output pixels.
        float horizontalScale, weight;
        // Output pixels taken off an edge that has an origin. In the misaligned row the left edge
        // goes from 64 to 63, while the right edge has no origin and stays at 128.
        int32_t misalignment;
        // Origins run from 0 at the left border to 1024 at the right one, and kNoOrigin stands for
        // the centre. The edges have separate origins, which is how a rectangle pinned to both
        // borders keeps its full 640 pixels at a scale of 0.75.
        uint16_t left, right;
        // Fractions round up on both sides: 5 quarter pixels are 1.25 and give 2, 11 are 2.75 and
        // give 3. Rectangles that share an edge therefore still meet. An inverted rectangle comes
        // out as all zeros.
        PixelRect expected;
    } cases[] = {
        {"unscaled whole image", pixels(0, 0, 320, 240), {2, 2}, 1.0f, 0, 0, kNoOrigin, kNoOrigin, {0, 0, 640, 480}},
        {"narrowed about the centre",
         pixels(0, 0, 320, 240),
         {2, 2},
         0.75f,
         0,
         0,
         kNoOrigin,
         kNoOrigin,
         {80, 0, 560, 480}},
        {"pinned to both edges", pixels(0, 0, 320, 240), {2, 2}, 0.75f, 1, 0, 0, 1024, {0, 0, 640, 480}},
        {"left-pinned edge", pixels(16, 8, 32, 16), {2, 2}, 0.75f, 1, 0, 0, kNoOrigin, {24, 16, 128, 32}},
        {"half weight", pixels(16, 0, 32, 16), {2, 2}, 0.75f, 0.5f, 0, 0, kNoOrigin, {64, 0, 128, 32}},
        {"half weight, misaligned", pixels(16, 0, 32, 16), {2, 2}, 0.75f, 0.5f, 1, 0, kNoOrigin, {63, 0, 128, 32}},
        {"snapped to the vertical scale", pixels(7, 0, 8, 1), {2.5f, 3}, 1.0f, 1, 1, 0, kNoOrigin, {14, 0, 20, 3}},
        {"no snap below half a pixel", pixels(7, 5, 8, 10), {1, 0.4f}, 1.0f, 1, 2, 0, kNoOrigin, {5, 2, 8, 4}},
        {"quarter pixels round up", {5, 5, 11, 11}, {1, 1}, 1.0f, 0, 0, kNoOrigin, kNoOrigin, {2, 2, 3, 3}},
        {"inverted", {40, 0, 0, 40}, {2, 2}, 1.0f, 0, 0, kNoOrigin, kNoOrigin, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scaleFixedRectWithOrigins(c.rect, c.scale, 320, c.horizontalScale, c.weight, c.misalignment, c.left,
                                            c.right),
                  c.expected)
            << c.what;
    }
}

TEST(PairArithmetic, AnchorsBlendTowardsTheCentre) {
    EXPECT_FLOAT_EQ(originAnchor(kNoOrigin, 320, 1.0f), 160.0f);
    EXPECT_FLOAT_EQ(originAnchor(1024, 320, 1.0f), 320.0f);
    // A quarter of the way from the centre to the right border: 160 + 0.25 * (320 - 160) = 200.
    EXPECT_FLOAT_EQ(originAnchor(1024, 320, 0.25f), 200.0f);
    // 321 * 100 / 1024 truncates to 31.
    EXPECT_FLOAT_EQ(originAnchor(100, 321, 1.0f), 31.0f);
}

TEST(PairArithmetic, BaseScaleOnlyForPairsOfTheNativeAspect) {
    const struct {
        FixedPointRect bounds;
        uint32_t nativeHeight;
        // The base scale is the source aspect over the target aspect, (4/3) / (16/9) = 0.75. It
        // stays 1 if the pair has another shape, such as 320 by 100, if its bounds are null, or if
        // the target aspect is 0. The pair 228 high passes because 320/228 is only about 5% off
        // 320/240.
        float sourceAspect, targetAspect, baseScale;
    } cases[] = {
        {pixels(0, 0, 320, 240), 240, 4.0f / 3, 16.0f / 9, 0.75f},
        {pixels(0, 0, 320, 228), 240, 4.0f / 3, 16.0f / 9, 0.75f}, // within 10%
        {pixels(0, 0, 320, 100), 240, 4.0f / 3, 16.0f / 9, 1.0f},
        {pixels(0, 0, 320, 240), 0, 4.0f / 3, 16.0f / 9, 0.75f}, // the source aspect as reference
        {FixedPointRect::makeNull(), 240, 4.0f / 3, 16.0f / 9, 1.0f},
        {pixels(0, 0, 320, 240), 240, 4.0f / 3, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        const PairGeometry g = pairGeometry(c.bounds, 320, c.nativeHeight, 480, {2, 2}, c.sourceAspect, c.targetAspect);
        EXPECT_FLOAT_EQ(g.baseScale, c.baseScale) << c.bounds.bottom << " " << c.targetAspect;
        EXPECT_FLOAT_EQ(g.viewportWidth, 640.0f);
        // Half a pixel in clip space, where 2 units span the 640 pixels. The vertical offset is
        // negative because clip space points up and pixel rows count down.
        EXPECT_FLOAT_EQ(g.pixelOffset[0], 1.0f / 640);
        EXPECT_FLOAT_EQ(g.pixelOffset[1], -1.0f / 480);
    }
}

TEST(PairArithmetic, ViewportsOfThreeDProjections) {
    const PairGeometry adapted = pairGeometry(pixels(0, 0, 320, 240), 320, 240, 480, {2, 2}, 4.0f / 3, 16.0f / 9);
    // Differs from the first geometry only in its horizontal scale, which makes the target 960
    // pixels wide instead of 640.
    const PairGeometry wide = pairGeometry(pixels(0, 0, 320, 240), 320, 240, 480, {3, 2}, 4.0f / 3, 16.0f / 9);
    const struct {
        const char* what;
        const PairGeometry& geometry;
        // Half size first, then centre: {80, ...} and {160, ...} cover the columns 80 to 240.
        // Narrowed by 0.75 about the centre, that is 100 to 220, or 200 to 440 at scale 2; pinned
        // left it is 60 to 180, or 120 to 360.
        RSPViewport viewport;
        uint16_t origin;
        // Has to be the scale with which the row's geometry was built.
        ResolutionScale scale;
        // On the wider target the picture at the vertical scale fills 320 * 2 = 640 of 960 pixels,
        // hence a scaleX of 2/3. Pinning it left moves it by 1 - 2/3 = 1/3 in clip space, on top
        // of the half-pixel offset.
        float scaleX, horizontalScale, offsetX;
        PixelRect rect;
    } cases[] = {
        {"full-width landscape viewport",
         adapted,
         {{160, 120, 1}, {160, 120, 0}},
         kNoOrigin,
         {2, 2},
         1.0f,
         1.0f,
         1.0f / 640,
         {0, 0, 640, 480}},
        {"narrow viewport, narrowed about the centre",
         adapted,
         {{80, 120, 1}, {160, 120, 0}},
         kNoOrigin,
         {2, 2},
         1.0f,
         0.75f,
         1.0f / 640,
         {200, 0, 440, 480}},
        {"narrow viewport pinned left",
         adapted,
         {{80, 120, 1}, {160, 120, 0}},
         0,
         {2, 2},
         1.0f,
         0.75f,
         1.0f / 640,
         {120, 0, 360, 480}},
        {"pinned left on a wider target",
         wide,
         {{80, 120, 1}, {160, 120, 0}},
         0,
         {3, 2},
         2.0f / 3,
         0.75f,
         1.0f / 960 - 1.0f / 3,
         {180, 0, 540, 480}},
    };
    for (const auto& c : cases) {
        ProjectionInputs in;
        in.viewport = c.viewport;
        in.clip[0] = 1;
        in.clip[1] = 1;
        in.clip[2] = -1;
        in.clip[3] = -1;
        in.origin = c.origin;
        in.bounds = pixels(0, 0, 320, 240);
        // The scissor is the whole image, so the expected rectangles depend on the viewport alone.
        in.pairScissor = pixels(0, 0, 320, 240);
        in.nativeWidth = 320;
        in.scale = c.scale;
        in.originWeight = 1.0f;
        const ProjectionScreen s = projectionScreen(c.geometry, in);
        EXPECT_FLOAT_EQ(s.scaleX, c.scaleX) << c.what;
        EXPECT_FLOAT_EQ(s.horizontalScale, c.horizontalScale) << c.what;
        EXPECT_FLOAT_EQ(s.offsetX, c.offsetX) << c.what;
        EXPECT_EQ(s.viewportRect, c.rect) << c.what;
    }
}

TEST(PairArithmetic, ScreenRectanglesBecomeScaleAndOffset) {
    // Equal aspects leave the base scale at 1, so the results below depend only on the rectangle
    // itself.
    const PairGeometry g = pairGeometry(pixels(0, 0, 320, 240), 320, 240, 480, {2, 2}, 1.0f, 1.0f);
    const RectangleScreen whole =
        rectangleScreen(g, pixels(0, 0, 320, 240), kNoOrigin, kNoOrigin, 1.0f, 0.0f, 320, {2, 2}, 0.0f);
    EXPECT_FLOAT_EQ(whole.screenScale[0], 1.0f);
    EXPECT_FLOAT_EQ(whole.screenScale[1], 1.0f);
    EXPECT_FLOAT_EQ(whole.screenOffset[0], 1.0f / 640);
    EXPECT_FLOAT_EQ(whole.screenOffset[1], -1.0f / 480);
    // The rectangle is 80 of 320 wide, hence 0.25. Its centre at column 120 lies at 120/160 - 1 =
    // -0.25; row 90 gives the same value with the sign turned, as clip space points up.
    const RectangleScreen quarter =
        rectangleScreen(g, pixels(80, 60, 160, 120), kNoOrigin, kNoOrigin, 1.0f, 0.0f, 320, {2, 2}, 0.0f);
    EXPECT_FLOAT_EQ(quarter.screenScale[0], 0.25f);
    EXPECT_FLOAT_EQ(quarter.screenScale[1], 0.25f);
    EXPECT_FLOAT_EQ(quarter.screenOffset[0], -0.25f + 1.0f / 640);
    EXPECT_FLOAT_EQ(quarter.screenOffset[1], 0.25f - 1.0f / 480);
    // A pinned edge moves left by the misalignment: 160 - 1 for the left edge.
    const RectangleScreen pinned =
        rectangleScreen(g, pixels(80, 60, 160, 120), 0, kNoOrigin, 1.0f, 1.0f, 320, {2, 2}, 1.0f);
    // The right edge is not pinned and stays at 320, so the width grows from 160 to 161.
    EXPECT_FLOAT_EQ(pinned.screenScale[0], 161.0f / 640);
}

TEST(PairArithmetic, FillValues) {
    // 0xF801 has the five red bits and the single alpha bit set. The 32-bit value in the next
    // check holds red in its top byte and alpha in its lowest.
    EXPECT_EQ(rgba5551ToFloat4(0xF801), (Float4{1, 0, 0, 1}));
    EXPECT_EQ(rgba8ToFloat4(0x00FF00FF), (Float4{0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(n64DepthToFloat(0xFFFC), 1.0f);
    EXPECT_FLOAT_EQ(n64DepthToFloat(0), 0.0f);
}

} // namespace
} // namespace Glint::test
