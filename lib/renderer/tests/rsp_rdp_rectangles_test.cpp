// Fill and texture rectangles, the scissor's alignment and raw triangles:
// the draw calls and raw streams they record and the rectangles they grow.
#include <gtest/gtest.h>

#include <array>

#include "rsp_rdp_scene_fixture.h"
#include "state_cycle_types.h"
#include "utilities/emulator_configuration.h"

namespace Glint::test {
namespace {

// Cycle type 2, already shifted to bit 20 of the high other mode word, which is the form cycle()
// passes on.
constexpr uint32_t kCycleCopy = 2u << 20;

// The tests issue rectangles and triangles through the RDP and then read what the State recorded.
// Raw vertex streams grow at the draw itself, but a draw call reaches the framebuffer pair only
// once it is closed, hence the flush in lastCall().
class RectangleTest : public SceneFixture {
protected:
    // Replaces both other mode words through the RSP, which forwards them to the RDP, so no mode
    // bit of an earlier case survives.
    void cycle(uint32_t high) { rsp().setOtherMode(high, 0); }
    // The last draw call closed into the pair.
    const DrawCall& lastCall() {
        // Closes the open call first, as the indices below would otherwise find an older one. At
        // least one call must have been recorded, because both counts are unsigned and would wrap
        // at zero.
        state.flush();
        const Projection& p = pair().projections[pair().projectionCount - 1];
        return p.drawCalls[p.drawCallCount - 1];
    }
    std::vector<float> lastTexcoords() {
        // A rectangle is six vertices of two coordinates, so its texcoords are the last 12 floats.
        // The stream must already hold a rectangle.
        return std::vector<float>(data().rawTexcoords.end() - 12, data().rawTexcoords.end());
    }
};

TEST_F(RectangleTest, FillModeIncludesTheLowerRightPixel) {
    const struct {
        const char* name;
        uint32_t cycle;
        int32_t pixelsWide, pixelsHigh;
    } cases[] = {{"fill", kFill, 320, 240}, {"one cycle", 0, 319, 239}};
    for (const auto& c : cases) {
        cycle(c.cycle);
        // The colour rectangle only grows as calls are added, so without the reset the larger fill
        // case would hide the smaller one cycle result.
        pair().drawColorRect.reset();
        // The corner 1276, 956 is pixel 319, 239 in quarter pixels. Fill mode counts that pixel in
        // and gives 320 x 240; one cycle mode stops before it and gives 319 x 239.
        rdp().fillRect(0, 0, 1276, 956);
        const FixedPointRect& r = pair().drawColorRect;
        EXPECT_EQ(r.width(true, true), c.pixelsWide) << c.name;
        EXPECT_EQ(r.height(true, true), c.pixelsHigh) << c.name;
        EXPECT_EQ(lastCall().rect, r) << c.name;
        EXPECT_EQ(pair().projections[pair().projectionCount - 1].type, uint32_t(Projection::Rectangle));
    }
    // Inverted corners are dropped without a call.
    const uint32_t calls = pair().drawCallCount;
    rdp().fillRect(8, 8, 4, 16);
    state.flush();
    EXPECT_EQ(pair().drawCallCount, calls);
}

TEST_F(RectangleTest, EveryRectangleIsADrawCallOfItsOwn) {
    cycle(kFill);
    const uint32_t calls = pair().drawCallCount;
    // Three equal rectangles under unchanged state must still not merge, unlike the raw triangles
    // further down, which share one call.
    for (int i = 0; i < 3; i++) {
        rdp().fillRect(0, 0, 40, 40);
    }
    state.flush();
    EXPECT_EQ(pair().drawCallCount, calls + 3);
    // Six vertices of four floats make 24 per rectangle.
    EXPECT_EQ(data().rawPositions.size(), 3u * 24);
    EXPECT_EQ(data().rawColors.size(), 3u * 24);
    // The first two vertices are the upper corners of the full clip square, not of the 40 x 40
    // rectangle, whose place is held in the call's rect.
    EXPECT_EQ(std::vector<float>(data().rawPositions.begin(), data().rawPositions.begin() + 8),
              (std::vector<float>{-1, 1, 0, 1, 1, 1, 0, 1}));
    EXPECT_EQ(lastCall().triangleCount, 2u);
    EXPECT_EQ(lastCall().maxTransform, 0u);
}

TEST_F(RectangleTest, TextureCoordinatesStepWithTheCycleAndTheFlip) {
    // 16 x 8 pixels from (10, 20) at S10.5 (32, 64).
    const struct {
        const char* name;
        uint32_t cycle;
        int16_t dsdx;
        bool flip;
        int16_t storedDsdx;
        // Six s, t pairs in the order upper left, upper right, lower left, lower right, upper
        // right, lower left.
        std::vector<float> texcoords;
    } cases[] = {
        // One texel per pixel: s 1..17, t 2..10.
        {"one cycle", 0, 1024, false, 1024, {1, 2, 17, 2, 1, 10, 17, 10, 17, 2, 1, 10}},
        // Copy mode divides dsdx by 4 and includes the lower-right pixel:
        // 4096 steps one texel per pixel over 17 x 9 pixels.
        {"copy dsdx 4096", kCycleCopy, 4096, false, 1024, {1, 2, 18, 2, 1, 11, 18, 11, 18, 2, 1, 11}},
        // Flipped: s runs down the 8 rows, t along the 16 columns.
        {"flipped", 0, 1024, true, 1024, {1, 2, 1, 18, 9, 2, 9, 18, 1, 18, 9, 2}},
    };
    for (const auto& c : cases) {
        cycle(c.cycle);
        // The start is 32 / 32 = 1 and 64 / 32 = 2 texels, and a step of 1024 is one texel. Over
        // 16 x 8 pixels s ends at 1 + 16 = 17 and t at 2 + 8 = 10; flipped, s ends at 1 + 8 = 9
        // and t at 2 + 16 = 18.
        rdp().texRect(40, 80, 104, 112, 3, 32, 64, c.dsdx, 1024, c.flip);
        EXPECT_EQ(lastTexcoords(), c.texcoords) << c.name;
        const DrawCall& call = lastCall();
        EXPECT_EQ(call.dsdx, c.storedDsdx) << c.name;
        EXPECT_EQ(call.textureTile, 3u) << c.name;
        EXPECT_EQ(call.textureOn, 1u) << c.name;
        EXPECT_EQ(call.textureLevels, 1u) << c.name;
    }
}

TEST_F(RectangleTest, FractionalTopStartsTOnePixelStepFurther) {
    const struct {
        const char* name;
        uint32_t cycle;
        int32_t uly;
        int32_t offsetTop;
        float t0;
    } cases[] = {
        // dtdy 512 (half a texel a pixel): (512 >> 5) / 32 = 0.5 texels.
        {"one cycle, fraction", 0, 81, 0, 2.5f},
        {"one cycle, whole", 0, 80, 0, 2.0f},
        {"copy floors the top", kCycleCopy, 81, 0, 2.0f},
        {"copy with a fractional offset", kCycleCopy, 81, 2, 2.5f},
    };
    // A top of 81 is 20.25 pixels, and the fraction makes t start one step later, at 2 + 0.5. Copy
    // mode floors 81 to 80 and loses that step, but an offset of 2 gives 82, which is again no
    // whole pixel.
    for (const auto& c : cases) {
        cycle(c.cycle);
        AlignRecord align;
        align.offsetTop = c.offsetTop;
        rdp().texRectExtended(40, c.uly, 104, 112, 0, 32, 64, 1024, 512, false, align);
        EXPECT_EQ(lastTexcoords()[1], c.t0) << c.name;
    }
}

TEST_F(RectangleTest, FixLRWithScissorReachesFourQuarterPixels) {
    EnhancementConfiguration enhancements;
    // The State holds a pointer to this local, so switching fixRectLR in the loop takes effect
    // without setting it again.
    state.external.enhancementConfig = &enhancements;
    rdp().setScissor(0, 0, 0, 1280, 960);
    const struct {
        bool on;
        int32_t lrx;
        int32_t right;
    } cases[] = {{true, 1276, 1280}, {true, 1275, 1275}, {false, 1276, 1276}, {true, 1284, 1280}};
    // The scissor's right edge is 1280. A right edge of 1276 is four quarter pixels short and is
    // moved onto it, 1275 is five short and stays, and 1284 is simply clipped.
    for (const auto& c : cases) {
        enhancements.fixRectLR = c.on;
        rdp().fillRect(0, 0, c.lrx, 400);
        EXPECT_EQ(lastCall().rect.right, c.right) << c.lrx << (c.on ? " on" : " off");
    }
    // The configuration dies with this function while the State lives until the fixture is
    // destroyed, so the pointer must not be left behind.
    state.external.enhancementConfig = nullptr;
}

TEST_F(RectangleTest, ScissorOriginsMoveByFractionsOfTheImageWidth) {
    AlignRecord align;
    align.originLeft = 1024;
    align.originRight = 1024;
    // The fixture's image is 320 pixels wide, so an origin of 1024 moves both edges by 1280
    // quarter pixels: 0 to 1280 and 400 to 1680. The limits set below are applied after the move.
    rdp().setScissorExtended(0, 0, 0, 400, 400, align);
    EXPECT_EQ(rdp().scissor(), FixedPointRect(1280, 0, 1680, 400));
    align.maxX = 1500;
    align.minY = 100;
    rdp().setScissorExtended(0, 0, 0, 400, 400, align);
    EXPECT_EQ(rdp().scissor(), FixedPointRect(1280, 100, 1500, 400));
    EXPECT_EQ(rdp().scissorOriginLeftStack[0], 1024u);
}

TEST_F(RectangleTest, ClippedRectanglesWidenTheTilesOnlyOverWhatIsDrawn) {
    // A combiner that reads texel 0 gives the call one tile.
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().setCombine(0x20);               // colour A of the second cycle word: texel 0
    rdp().setScissor(0, 40, 80, 72, 112); // the left half of the rectangle
    // The rectangle spans x 40 to 104 but the scissor ends at 72, leaving (72 - 40) / 4 = 8
    // columns. So s covers 1 to 9 instead of 1 to 17, while t keeps its full 2 to 10.
    rdp().texRect(40, 80, 104, 112, 0, 32, 64, 1024, 1024, false);
    // The call is still open here, so it is read from the state. Without a tile its tileIndex
    // would not be usable, hence the assertion that stops the test.
    ASSERT_GT(state.drawCall.tileCount, 0u);
    const DrawCallTile& tile = data().callTiles[state.drawCall.tileIndex];
    EXPECT_EQ(tile.minTexcoord[0], 1);
    EXPECT_EQ(tile.maxTexcoord[0], 9);
    EXPECT_EQ(tile.minTexcoord[1], 2);
    EXPECT_EQ(tile.maxTexcoord[1], 10);
    EXPECT_EQ(pair().drawColorRect, FixedPointRect(40, 80, 72, 112));
}

TEST_F(RectangleTest, RawTrianglesJoinTheirOwnProjection) {
    const std::array<float, 12> positions = {10, 20, 0, 1, 30, 20, 0, 1, 10.5f, 40.25f, 0, 1};
    const std::array<float, 6> texcoords = {};
    const std::array<float, 12> colors = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    rdp().drawTriangle(1, positions.data(), texcoords.data(), colors.data(), 2, 0);
    rdp().drawTriangle(1, positions.data(), texcoords.data(), colors.data(), 2, 0);
    // Read before any flush: both triangles sit in the one open call, with 2 * 3 vertices * 4
    // floats = 24 positions.
    EXPECT_EQ(state.drawCall.triangleCount, 2u);
    EXPECT_EQ(state.drawCall.textureLevels, 1u);
    EXPECT_EQ(data().rawPositions.size(), 24u);
    EXPECT_EQ(pair().projections[pair().projectionCount - 1].type, uint32_t(Projection::Triangle));
    // Positions are in pixels and the rectangle in quarter pixels, grown outwards to whole pixels:
    // the bottom 40.25 rounds up to 41 and gives 164.
    EXPECT_EQ(pair().drawColorRect, FixedPointRect(40, 80, 120, 164));
}

} // namespace
} // namespace Glint::test
