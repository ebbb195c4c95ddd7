// Rounded backgrounds and borders: the shape against the ideal curve at
// two dp ratios, radii past the box, and the golden of a border with four
// side colours meeting at rounded and square corners.
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "doc_paint_support.h"

namespace xlateui::doc::test {
namespace {

// The three colours are far apart and opaque, and pixels are compared with them exactly, so a
// pixel only partly covered by the wrong area already differs.
constexpr Colourb kClear{0, 0, 0, 255};
constexpr Colourb kFill{200, 200, 200, 255};
constexpr Colourb kRing{250, 120, 0, 255};

// Whether (x, y) lies in the rectangle with elliptical corners.
bool InsideRounded(float x, float y, float l, float t, float r, float b, float rx, float ry) {
    if (x < l || x > r || y < t || y > b) {
        return false;
    }
    // A zero radius leaves a plain rectangle, and returning here also keeps the divisions below
    // from dividing by zero.
    if (rx <= 0 || ry <= 0) {
        return true;
    }
    // Clamping finds the nearest point of the span between the corner centres. Along a straight
    // side the distance is 0 on that axis, so only the corners are tested against the ellipse.
    // With l 6, r 96 and rx 15, x 10 clamps to 21 and gives -11/15. The radii must not exceed half
    // the box, or the clamp bounds would cross, which is undefined.
    const float dx = (x - std::clamp(x, l + rx, r - rx)) / rx;
    const float dy = (y - std::clamp(y, t + ry, b - ry)) / ry;
    return dx * dx + dy * dy <= 1;
}

TEST(DocPaintBorder, CurvesStayWithinAFifthOfAPixelOfTheIdealShape) {
    // The last two numbers are worked out by hand, not read from the element. 28 dp at ratio 2 is
    // 56 px; 50 % of 56 is 28; 1000 px on a box 30 high is cut to 15 on both axes; 50 % of 90 x 40
    // is 45 and 20; an infinite radius counts as 0.
    const struct {
        const char* name;
        float ratio;
        float width, height; // dp
        Property radius;
        float border; // dp
        float rx, ry; // the radii in force, px
    } rows[] = {
        {"56 dp circle at ratio 2", 2, 56, 56, Property(28, Unit::Dp), 0, 56, 56},
        {"the same circle with a 4 dp ring", 2, 56, 56, Property(28, Unit::Dp), 4, 56, 56},
        {"56 dp circle at ratio 1", 1, 56, 56, Property(50, Unit::Percent), 0, 28, 28},
        {"radii past the box make a pill", 1, 90, 30, Property(1000, Unit::Px), 3, 15, 15},
        {"50 % of a wide box is an ellipse", 1, 90, 40, Property(50, Unit::Percent), 5, 45, 20},
        {"an infinite radius draws square", 1, 40, 30, Property(std::numeric_limits<float>::infinity(), Unit::Px), 2, 0,
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const float size_x = row.width * row.ratio;
        const float size_y = row.height * row.ratio;
        // The empty strip around the box lets the scan below also catch paint that spills outside
        // it.
        const int margin = 6;
        PaintScene scene(static_cast<int>(size_x) + 2 * margin, static_cast<int>(size_y) + 2 * margin, row.ratio);
        Element* box = scene.Add(scene.document, "box", margin, margin, size_x, size_y);
        SetBackground(box, kFill);
        const float widths[4] = {row.border, row.border, row.border, row.border};
        const Colourb colours[4] = {kRing, kRing, kRing, kRing};
        SetBorder(box, widths, colours, Unit::Dp);
        SetRadii(box, row.radius);
        scene.Draw(kClear);

        const float l = margin, t = margin, r = margin + size_x, b = margin + size_y;
        // The border is set in dp, so the ideal shape needs it in pixels: 4 dp at ratio 2 is 8.
        const float w = row.border * row.ratio;
        const auto inside_outer = [&](float x, float y) { return InsideRounded(x, y, l, t, r, b, row.rx, row.ry); };
        const auto inside_inner = [&](float x, float y) {
            // The inner edge is inset by the border and its radii shrink by the same amount, so a
            // radius of 56 with a border of 8 leaves 48. The floor of 0 covers the square row,
            // where 0 - 2 would be negative.
            return InsideRounded(x, y, l + w, t + w, r - w, b - w, std::max(0.0f, row.rx - w),
                                 std::max(0.0f, row.ry - w));
        };
        int wrong = 0;
        for (int y = 0; y < scene.raster.GetHeight(); y++) {
            for (int x = 0; x < scene.raster.GetWidth(); x++) {
                // Pixels whose centre is a fifth of a pixel or more from
                // every edge of the ideal shape.
                const float probes[5][2] = {{0, 0}, {-0.2f, 0}, {0.2f, 0}, {0, -0.2f}, {0, 0.2f}};
                // Each count runs from 0 to 5 probes. All or none inside means the pixel centre is
                // clear of that edge; anything between means that the edge passes close by.
                int outer = 0;
                int inner = 0;
                for (const auto& p : probes) {
                    outer += inside_outer(x + 0.5f + p[0], y + 0.5f + p[1]);
                    inner += inside_inner(x + 0.5f + p[0], y + 0.5f + p[1]);
                }
                // Stays empty for pixels near an edge, where a blended colour is allowed, and
                // those are skipped. In rows without a border the two shapes are the same, so the
                // ring colour is never expected.
                std::optional<Colourb> expected;
                if (outer == 0) {
                    expected = kClear;
                } else if (inner == 5) {
                    expected = kFill;
                } else if (outer == 5 && inner == 0) {
                    expected = kRing;
                }
                // The counter comes last in the condition, so it grows only on a mismatch. The
                // first five are reported one by one and the rest are only counted, which keeps a
                // badly wrong shape from flooding the output.
                if (expected && scene.raster.GetPixel(x, y) != *expected && wrong++ < 5) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DocPaintBorder, FourSideColoursMeetAtRoundedAndSquareCornersMatchingTheGolden) {
    REQUIRE_IMAGE_COMPARE();
    PaintScene scene(200, 120);
    const Colourb top{230, 40, 40, 255}, right{40, 200, 70, 255}, bottom{50, 90, 240, 255}, left{240, 220, 40, 255};
    const Colourb colours[4] = {top, right, bottom, left};

    Element* rounded = scene.Add(scene.document, "rounded", 12, 12, 116, 88);
    SetBackground(rounded, {60, 60, 70, 255});
    // Widths and colours share the order top, right, bottom, left. The four widths differ, so the
    // joins between sides do not lie at 45 degrees.
    const float widths[4] = {6, 12, 4, 9};
    SetBorder(rounded, widths, colours);
    // The corners go round from the top left: 30 there, and 0 at the bottom left, which is the
    // square one checked below.
    const float radii[4] = {30, 12, 40, 0};
    for (int k = 0; k < 4; k++) {
        rounded->SetProperty(kRadiusIds[k], Px(radii[k]));
    }
    // Square corners with equal widths: the sides meet on the diagonals.
    Element* square = scene.Add(scene.document, "square", 144, 30, 44, 44);
    SetBackground(square, {60, 60, 70, 255});
    const float even[4] = {8, 8, 8, 8};
    SetBorder(square, even, colours);
    scene.Draw({16, 16, 20, 255});
    CheckGolden(scene.raster, "paint_rounded_border_four_colours");

    const CpuRenderInterface& r = scene.raster;
    // Each point lies within the strip of its side: the box spans x 12 to 128 and y 12 to 100, so
    // the top strip is y 12 to 18 and the right one x 116 to 128.
    EXPECT_EQ(r.GetPixel(70, 14), top);
    EXPECT_EQ(r.GetPixel(122, 56), right);
    EXPECT_EQ(r.GetPixel(70, 98), bottom);
    EXPECT_EQ(r.GetPixel(15, 56), left);
    // The corner's centre is at 42,42. This pixel's centre is 28.5 away on each axis, about 40 in
    // all, and so beyond the radius of 30.
    EXPECT_EQ(r.GetPixel(13, 13), (Colourb{16, 16, 20, 255})) << "outside the top-left curve";
    EXPECT_EQ(r.GetPixel(12, 99), left) << "the square bottom-left corner is filled";
    // Along the square box's top-left diagonal: above it top, below it left.
    EXPECT_EQ(r.GetPixel(148, 31), top);
    // The pixel's centre is 1.5 from the left edge and 4.5 from the top one. With equal widths the
    // nearer edge gives the colour.
    EXPECT_EQ(r.GetPixel(145, 34), left);
    EXPECT_EQ(r.GetPixel(184, 31), top);
    EXPECT_EQ(r.GetPixel(187, 34), right);
    // The middle of the square box, well inside the 8 pixel border, where the background shows.
    EXPECT_EQ(r.GetPixel(166, 52), (Colourb{60, 60, 70, 255}));
}

} // namespace
} // namespace xlateui::doc::test
