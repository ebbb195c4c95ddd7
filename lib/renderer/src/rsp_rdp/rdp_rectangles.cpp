// Fill and texture rectangles and the raw RDP triangles: each becomes a
// draw call of its own projection type (rectangles 3, raw triangles 4)
// whose vertices go to the workload's raw streams, and grows the
// framebuffer pair's drawn rectangles.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rsp_rdp/model_state.h"
#include "rsp_rdp/rdp.h"
#include "workload/workload.h"
#include "xlate/trace_counter.h"

namespace Glint {

namespace {

// The cycle type is the two-bit field at bits 20 and 21, so its upper bit alone picks out both
// types.
constexpr uint32_t kCopyOrFill = 1u << 21; // cycle types 2 and 3
constexpr uint32_t kCycleShift = 20;
constexpr uint32_t kCycleCopy = 2;
constexpr uint32_t kDepthUpdate = 0x20;
// 2^24 pixels in quarters is 67108864, well inside an int32.
constexpr double kFarQuarters = 4.0 * 16777216.0;

// A whole number of quarter pixels (or texels) as an int32: not-a-number
// gives 0, anything beyond 2^24 pixels that bound.
int32_t heldInteger(double value) {
    // A clamp would let not-a-number through, and converting it to an integer is undefined.
    // Infinities need no test, as the clamp brings them to the bound.
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int32_t>(std::clamp(value, -kFarQuarters, kFarQuarters));
}

// The shift is added in quarter pixels, so an origin of 1024 moves the edge by the full width. At
// width 320, origin 512 adds 320 x 512 / 256 = 640 quarters, or 160 pixels.
int32_t alignedEdge(int32_t edge, uint16_t origin, uint32_t width) {
    return origin < RDP::kOriginNone ? edge + static_cast<int32_t>(width * origin / 256) : edge;
}

// Whole-pixel ceiling of a 10.2 edge.
int32_t ceilPixels(int32_t edge) {
    // Edge 5 (1.25 pixels) gives 8 >> 2 = 2, while 4 stays 1. The sum is widened so that adding 3
    // cannot overflow.
    return static_cast<int32_t>((static_cast<int64_t>(edge) + 3) >> 2);
}

// (base x 128 + steps x step x 4) >> 7, in S10.5.
int64_t stepCoordinate(int32_t base, int64_t steps, int32_t step) {
    // The step is S5.10 and the base S10.5, so the product loses five fraction bits: times 4, then
    // down by 7. From base 0, 32 steps of 1024 (one texel) give 131072 >> 7 = 1024, which is 32.0
    // texels.
    return (static_cast<int64_t>(base) * 128 + steps * step * 4) >> 7;
}

} // namespace

void ScreenBounds::add(float x, float y) {
    // Doubles keep the product with 4 exact and free of overflow for any finite float. A point at
    // x 10.3 gives left 41 and right 44.
    const double fx = x, fy = y;
    rect.merge(FixedPointRect(heldInteger(std::trunc(fx * 4.0)), heldInteger(std::trunc(fy * 4.0)),
                              heldInteger(std::ceil(fx) * 4.0), heldInteger(std::ceil(fy) * 4.0)));
}

// Works on the workload's current pair, so callers must have run updateFramebufferPair first;
// otherwise the area would go to the previous images.
void RDP::growDrawnRectangles(const FixedPointRect& drawn, bool depthUpdate) {
    const FixedPointRect& s = scissor();
    if (s.isNull()) {
        return;
    }
    FramebufferPair& pair = stateWorkload(*state).currentFramebufferPair();
    // The scissor joins the union even when the drawn area turns out to lie wholly outside it.
    pair.scissorRect.merge(s);
    const FixedPointRect inside = s.intersection(drawn);
    if (inside.isNull()) {
        return;
    }
    pair.drawColorRect.merge(inside);
    // Depth grows only together with colour, by the same clipped area. checkLoadOverlap relies on
    // this when it stops at an empty colour rectangle.
    if (depthUpdate) {
        pair.drawDepthRect.merge(inside);
    }
}

void RDP::extendTileCoordinates(float s, float t) {
    const DrawCall& call = stateDrawCall(*state);
    DrawData& data = stateWorkload(*state).drawData;
    // The call's tiles must already be in the list; the 64-bit sum keeps a large index from
    // wrapping past the check.
    if (call.tileCount == 0 || call.tileIndex + uint64_t(call.tileCount) > data.callTiles.size()) {
        return;
    }
    // Bounds are whole texels: 3.25 lowers the minimum to 3 and 7.25 raises the maximum to 8. All
    // the call's tiles get the same coordinates.
    const auto low = [](float v) { return heldInteger(std::trunc(double(v))); };
    const auto high = [](float v) { return heldInteger(std::ceil(double(v))); };
    for (uint32_t i = 0; i < call.tileCount; i++) {
        DrawCallTile& tile = data.callTiles[call.tileIndex + i];
        tile.minTexcoord[0] = std::min(tile.minTexcoord[0], low(s));
        tile.minTexcoord[1] = std::min(tile.minTexcoord[1], low(t));
        tile.maxTexcoord[0] = std::max(tile.maxTexcoord[0], high(s));
        tile.maxTexcoord[1] = std::max(tile.maxTexcoord[1], high(t));
    }
}

// ---- Rectangles ---------------------------------------------------------------

void RDP::fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry) {
    fillRectExtended(ulx, uly, lrx, lry, rectAlign);
}

void RDP::fillRectExtended(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const AlignRecord& align) {
    static xlate::TraceEvery trace(120);
    if (uint64_t earlier = 0; trace.due(earlier)) {
        std::fprintf(stderr, "[brx][fillrect#%d] (%d,%d)-(%d,%d) fillColor=0x%08X\n", int(earlier + 1), ulx >> 2,
                     uly >> 2, lrx >> 2, lry >> 2, fillColor());
    }
    // Equal edges pass here, since in copy and fill modes they still cover one pixel: 40 to 40
    // becomes 40 to 43 below. In the other modes drawRect drops them as empty.
    if (lrx < ulx || lry < uly) {
        return;
    }
    if ((otherModeH & kCopyOrFill) != 0) {
        // The lower-right pixel is included in these modes.
        lrx |= 3;
        lry |= 3;
    }
    drawRect(ulx, uly, lrx, lry, 0, 0, 0, 0, false, align);
}

void RDP::texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t, int16_t dsdx,
                  int16_t dtdy, bool flip) {
    texRectExtended(ulx, uly, lrx, lry, tile, s, t, dsdx, dtdy, flip, rectAlign);
}

void RDP::texRectExtended(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                          int16_t dsdx, int16_t dtdy, bool flip, const AlignRecord& align) {
    tile &= kTileCount - 1;
    static xlate::TraceEvery trace(200);
    if (uint64_t earlier = 0; trace.due(earlier)) {
        const Vector4& prim = primColor();
        std::fprintf(stderr,
                     "[brx][texrect#%d] (%d,%d)-(%d,%d) tilefmt=%d tilesiz=%d tlut=0x%X prim=(%.2f,%.2f,%.2f,%.2f) "
                     "cc=0x%08X%08X\n",
                     int(earlier + 1), ulx >> 2, uly >> 2, lrx >> 2, lry >> 2, tiles[tile].fmt, tiles[tile].siz,
                     otherModeH & 0xC000, prim.x, prim.y, prim.z, prim.w, static_cast<uint32_t>(combine() >> 32),
                     static_cast<uint32_t>(combine()));
    }
    DrawCall& call = stateDrawCall(*state);
    // A texture rectangle uses its own tile with texturing on and a single level, whatever the
    // call under construction had. These settings stay in place after the rectangle.
    if (call.textureOn != 1 || call.textureTile != tile || call.textureLevels != 1) {
        // The call so far keeps the settings its triangles were drawn with.
        stateFlush(*state);
        call.textureOn = 1;
        call.textureTile = tile;
        call.textureLevels = 1;
        mark(DrawAttribute::Texture);
    }
    // Copy mode moves four pixels a cycle and dsdx is given per cycle, so it is divided by four:
    // 4096 becomes 1024, one texel a pixel. The lower-right pixel is included, as in
    // fillRectExtended.
    if (((otherModeH >> kCycleShift) & 3) == kCycleCopy) {
        lrx |= 3;
        lry |= 3;
        dsdx = static_cast<int16_t>(dsdx >> 2);
    }
    drawRect(ulx, uly, lrx, lry, s, t, dsdx, dtdy, flip, align);
}

// The edges are settled first: whole-pixel start, offsets, snapping to the scissor, then origins.
// Only a rectangle that is still not empty touches the pair and the draw call.
void RDP::drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx, int16_t dtdy,
                   bool flip, const AlignRecord& align) {
    if ((otherModeH & kCopyOrFill) != 0) {
        ulx &= ~3;
        uly &= ~3;
    }
    // 64-bit sums: extended rectangles carry 32-bit offsets.
    const auto add = [](int32_t a, int32_t b) {
        // Held to half the int32 range, which leaves room for the origin shift added later.
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN / 2, INT32_MAX / 2));
    };
    ulx = add(ulx, align.offsetLeft);
    uly = add(uly, align.offsetTop);
    lrx = add(lrx, align.offsetRight);
    lry = add(lry, align.offsetBottom);
    const FixedPointRect& sc = scissor();
    // With this option, a right or bottom edge within one pixel of the scissor's is moved onto it.
    // For a scissor edge at 1280, 1276 to 1284 snap and 1275 does not. This happens before the
    // origins shift the edges.
    if (stateFixRectLR(*state) && !sc.isNull()) {
        if (ulx < sc.right && std::abs(int64_t(lrx) - sc.right) < 5) {
            lrx = sc.right;
        }
        if (uly < sc.bottom && std::abs(int64_t(lry) - sc.bottom) < 5) {
            lry = sc.bottom;
        }
    }
    const uint32_t w = colorImage.width;
    lrx = alignedEdge(lrx, align.originRight, w);
    ulx = alignedEdge(ulx, align.originLeft, w);
    const FixedPointRect r(ulx, uly, lrx, lry);
    if (r.isEmpty()) {
        return;
    }

    // The order matters: the pair for the new images must be current before its projection is
    // looked up, and the flush closes the earlier call so that the rectangle gets one of its own.
    updateFramebufferPair();
    stateFlush(*state);
    Workload& workload = stateWorkload(*state);
    FramebufferPair& pair = workload.currentFramebufferPair();
    if (!pair.findProjection(0, Projection::Rectangle)) {
        pair.addProjection(0, Projection::Rectangle);
    }
    growDrawnRectangles(r, (otherModeL & kDepthUpdate) != 0);

    const bool changed = stateFlushIfChanged(*state);
    DrawCall& call = stateDrawCall(*state);
    // Filled in only after both flushes, so that the values land in the rectangle's call and not
    // in the one before it.
    call.minTransform = 0;
    call.maxTransform = 0;
    call.rect = r;
    call.dsdx = dsdx;
    call.dtdy = dtdy;
    call.rectLeftOrigin = align.originLeft;
    call.rectRightOrigin = align.originRight;
    call.rectFlag = rectFlag;
    if (changed) {
        stateApplyDrawStatus(*state);
    }

    DrawData& data = workload.drawData;
    // The six vertices are a fixed square from -1 to 1; the real place is in call.rect. Their
    // order is top left, top right, bottom left, bottom right, top right, bottom left, and the
    // texture coordinates below must follow it.
    data.rawPositions.insert(data.rawPositions.end(),
                             {-1, 1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1});
    data.rawColors.insert(data.rawColors.end(), 24, 0.0f);

    int64_t wide = ceilPixels(r.right) - ceilPixels(r.left);
    int64_t high = ceilPixels(r.bottom) - ceilPixels(r.top);
    // In a flipped rectangle s advances down the rows and t across the columns, so each takes the
    // other's step count.
    if (flip) {
        std::swap(wide, high);
    }
    // If the top edge is not on a whole pixel, t moves on by one row's step: dtdy 1024 gives 32 /
    // 32 = 1 texel. The shift by 5 brings S5.10 to S10.5.
    const double tOffset = (r.top & 3) != 0 ? static_cast<double>(dtdy >> 5) / 32.0 : 0.0;
    const float s0 = static_cast<float>(s / 32.0);
    const float t0 = static_cast<float>(t / 32.0 + tOffset);
    const float s1 = static_cast<float>(static_cast<double>(stepCoordinate(s, wide, dsdx)) / 32.0);
    const float t1 = static_cast<float>(static_cast<double>(stepCoordinate(t, high, dtdy)) / 32.0 + tOffset);
    // The first and last corners are the same either way; flipping only exchanges these two.
    const float topRight[2] = {flip ? s0 : s1, flip ? t1 : t0};
    const float bottomLeft[2] = {flip ? s1 : s0, flip ? t0 : t1};
    data.rawTexcoords.insert(data.rawTexcoords.end(), {s0, t0, topRight[0], topRight[1], bottomLeft[0], bottomLeft[1],
                                                       s1, t1, topRight[0], topRight[1], bottomLeft[0], bottomLeft[1]});
    call.triangleCount += 2;

    // Without call tiles there are no texture bounds to grow, and the vertices are already stored.
    if (call.tileCount == 0) {
        return;
    }
    // Only the visible part should widen the texture bounds, so that texels hidden by the scissor
    // are not counted.
    if (!sc.isNull() && !sc.fullyContains(r)) {
        const FixedPointRect clipped = sc.intersection(r);
        if (clipped.isNull()) {
            return;
        }
        // Steps are counted from the rectangle's own corner, not the scissor's. If the scissor
        // cuts 8 pixels off the left, dx is 8, and with dsdx 1024 s starts 8 texels in.
        int64_t dx = ceilPixels(clipped.left) - ceilPixels(r.left);
        int64_t dy = ceilPixels(clipped.top) - ceilPixels(r.top);
        int64_t ex = ceilPixels(clipped.right) - ceilPixels(r.left);
        int64_t ey = ceilPixels(clipped.bottom) - ceilPixels(r.top);
        if (flip) {
            std::swap(dx, dy);
            std::swap(ex, ey);
        }
        const auto sAt = [&](int64_t steps) { return static_cast<float>(stepCoordinate(s, steps, dsdx) / 32.0); };
        const auto tAt = [&](int64_t steps) {
            return static_cast<float>(stepCoordinate(t, steps, dtdy) / 32.0 + tOffset);
        };
        // Two opposite corners are enough, as s and t are linear. A negative step just swaps which
        // one sets the minimum.
        extendTileCoordinates(sAt(dx), tAt(dy));
        extendTileCoordinates(sAt(ex), tAt(ey));
    } else {
        extendTileCoordinates(s0, t0);
        extendTileCoordinates(s1, t1);
    }
}

// ---- Raw triangles ------------------------------------------------------------

void RDP::drawTriangle(uint32_t count, const float* positions, const float* texcoords, const float* colors,
                       uint8_t tile, uint8_t levels) {
    if (count == 0) {
        return;
    }
    // levels is one less than the number of levels, so 0 stands for a single one.
    const uint8_t levelCount = static_cast<uint8_t>(levels + 1);
    DrawCall& call = stateDrawCall(*state);
    if (call.textureOn != 1 || call.textureTile != tile || call.textureLevels != levelCount) {
        stateFlush(*state); // the call so far keeps its own settings
        call.textureOn = 1;
        call.textureTile = tile;
        call.textureLevels = levelCount;
        mark(DrawAttribute::Texture);
    }
    updateFramebufferPair();
    Workload& workload = stateWorkload(*state);
    // Unlike drawRect, this flushes only when the pair lacks the projection, so successive
    // triangles with unchanged state can gather in one call.
    if (!workload.currentFramebufferPair().findProjection(0, Projection::Triangle)) {
        stateFlush(*state);
        workload.currentFramebufferPair().addProjection(0, Projection::Triangle);
    }
    const bool changed = stateFlushIfChanged(*state);
    call.minTransform = 0;
    call.maxTransform = 0;
    if (changed) {
        stateApplyDrawStatus(*state);
    }
    DrawData& data = workload.drawData;
    const std::size_t vertices = std::size_t(count) * 3;
    data.rawPositions.insert(data.rawPositions.end(), positions, positions + vertices * 4);
    data.rawTexcoords.insert(data.rawTexcoords.end(), texcoords, texcoords + vertices * 2);
    data.rawColors.insert(data.rawColors.end(), colors, colors + vertices * 4);
    // Added to the count, not assigned, since the call may already hold earlier triangles.
    call.triangleCount += count;

    ScreenBounds bounds;
    for (std::size_t i = 0; i < vertices; i++) {
        // The first two of a vertex's four position floats are taken as screen x and y in pixels.
        bounds.add(positions[i * 4], positions[i * 4 + 1]);
    }
    growDrawnRectangles(bounds.rect, (otherModeL & kDepthUpdate) != 0);
}

} // namespace Glint
