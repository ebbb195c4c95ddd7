/*
 * Converts rectangles and viewports from native quarter pixels into target pixels and into
 * clip-space scales and offsets. pairGeometry comes first, since projectionScreen and
 * rectangleScreen divide by the sizes it returns; scaleFixedRectWithOrigins gets its horizontal
 * scale as a plain argument. Horizontal edges are scaled around an anchor in native pixels and
 * then multiplied by scale.x, while vertical edges are just multiplied by scale.y. Edges with an
 * origin are also snapped by the vertical scale. A half size of zero marks an empty viewport and
 * is tested before dividing.
 */
#include "raster/pair_instructions.h"

#include <algorithm>
#include <cmath>

namespace Glint {

namespace {

// Holds a float that becomes an integer to a range every rounding call can
// represent; NaN becomes 0.
float bounded(float value) {
    // A power of two is exact as a float, and 2^29 leaves room in an int32_t for the later
    // snapping. NaN needs its own test because std::clamp would return it unchanged.
    constexpr float kLimit = 1 << 29;
    return std::isnan(value) ? 0.0f : std::clamp(value, -kLimit, kLimit);
}

// Halves round away from zero: 2.5 gives 3, while 0.4 gives 0, which callers must not use as a
// divisor.
int32_t roundedScale(float scale) {
    return int32_t(std::lroundf(bounded(scale)));
}

} // namespace

// Rectangles that don't overlap give an inverted result, which isEmpty reports; it is not reset to
// zeros.
PixelRect PixelRect::intersection(const PixelRect& other) const {
    return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
}

float originAnchor(uint16_t origin, uint32_t nativeWidth, float originWeight) {
    if (!hasOrigin(origin)) {
        // The exact half, so 321 gives 160.5; the blend below uses the whole-number half, 160.
        return float(nativeWidth) * 0.5f;
    }
    // The product is widened to 64 bits before the division, which drops the fraction: origin 512
    // of width 320 gives 160.
    const int64_t position = int64_t(nativeWidth) * origin / 1024;
    return float(position) * originWeight + float(nativeWidth / 2) * (1.0f - originWeight);
}

PixelRect scaleFixedRectWithOrigins(const FixedPointRect& rect, const ResolutionScale& scale, uint32_t nativeWidth,
                                    float horizontalScale, float originWeight, int32_t misalignment,
                                    uint16_t leftOrigin, uint16_t rightOrigin) {
    if (rect.isNull()) {
        return {};
    }
    const auto anchorOf = [&](uint16_t origin) {
        // Anchors are whole pixels here, unlike in projectionScreen and rectangleScreen, which use
        // originAnchor unrounded.
        return hasOrigin(origin) ? float(std::lroundf(bounded(originAnchor(origin, nativeWidth, originWeight))))
                                 : float(nativeWidth / 2);
    };
    const float anchorL = anchorOf(leftOrigin);
    const float anchorR = anchorOf(rightOrigin);
    PixelRect out;
    // Left rounds down and right rounds up, so partly covered columns stay inside. With width 320,
    // no origins, horizontalScale 0.75 and scale.x 2, edges 0 and 320 become 80 and 560.
    out.left =
        int32_t(bounded(std::floor(((float(rect.leftPixels(true)) - anchorL) * horizontalScale + anchorL) * scale.x)));
    out.right =
        int32_t(bounded(std::ceil(((float(rect.rightPixels(true)) - anchorR) * horizontalScale + anchorR) * scale.x)));
    out.top = int32_t(std::lroundf(bounded(float(rect.topPixels(true)) * scale.y)));
    out.bottom = int32_t(std::lroundf(bounded(float(rect.bottomPixels(true)) * scale.y)));
    // Below a vertical scale of 0.5 there is no multiple to snap to.
    const int32_t snap = roundedScale(scale.y);
    if (hasOrigin(leftOrigin)) {
        // The remainder is taken before the shift, so the edge ends up the misalignment left of a
        // multiple: 107 with snap 4 and misalignment 1 gives 103.
        out.left -= misalignment + (snap >= 1 ? out.left % snap : 0);
    }
    if (hasOrigin(rightOrigin)) {
        out.right -= misalignment + (snap >= 1 ? out.right % snap : 0);
    }
    return out;
}

PairGeometry pairGeometry(const FixedPointRect& scissorBounds, uint32_t nativeWidth, uint32_t nativeHeight,
                          uint32_t targetHeight, const ResolutionScale& scale, float sourceAspect, float targetAspect) {
    PairGeometry g;
    const float pairWidth = float(scissorBounds.width(true, true));
    const float pairHeight = float(scissorBounds.height(true, true));
    const float refAspect = nativeHeight == 0 ? sourceAspect : float(nativeWidth) / float(nativeHeight);
    // For a 320x240 native image, a 320x240 pair gives 1 and takes baseScale, 0.75 from 4:3 to
    // 16:9. A 320x200 pair gives 1.2 and keeps 1.
    const float ratio = pairWidth / pairHeight / refAspect;
    const float baseScale = sourceAspect / targetAspect;
    // Non-finite ratios (an empty pair, a zero aspect) compare false.
    if (std::fabs(ratio - 1.0f) < 0.1f && std::isfinite(baseScale)) {
        g.baseScale = baseScale;
    }
    g.viewportWidth = scale.x * float(nativeWidth);
    g.viewportHeight = float(targetHeight);
    if (g.viewportWidth > 0.0f && g.viewportHeight > 0.0f) {
        g.half[0] = g.viewportWidth / 2;
        g.half[1] = g.viewportHeight / 2;
        // Clip space is 2 units wide, so 1 / width is half a target pixel. The y term is negative
        // because clip space runs upwards.
        g.pixelOffset[0] = 1.0f / g.viewportWidth;
        g.pixelOffset[1] = -1.0f / g.viewportHeight;
    }
    // Target pixels added on each side compared with scaling the width by scale.y: width 320 at
    // scales 3 and 2 gives 480 - 320 = 160.
    g.extend = g.viewportWidth / 2 - scale.y * float(nativeWidth) / 2;
    return g;
}

ProjectionScreen projectionScreen(const PairGeometry& g, const ProjectionInputs& in) {
    const RSPViewport& vp = in.viewport;
    // Returns quarter pixels: translate 160 and scale 160 give 0 for k = 1 and 1280, or pixel 320,
    // for k = -1. The sign of k decides which edge is smaller, hence the min and max below.
    const auto quarter = [](float translate, float k, float s) {
        return int32_t(std::lroundf(bounded((translate - k * s) * 4.0f)));
    };
    const int32_t x0 = quarter(vp.translate[0], in.clip[0], vp.scale[0]);
    const int32_t x1 = quarter(vp.translate[0], in.clip[2], vp.scale[0]);
    const int32_t y0 = quarter(vp.translate[1], in.clip[1], vp.scale[1]);
    const int32_t y1 = quarter(vp.translate[1], in.clip[3], vp.scale[1]);
    const FixedPointRect v(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
    const FixedPointRect i = in.bounds.intersection(v);
    const bool fullWidth = !i.isEmpty() && i.left <= in.pairScissor.left && i.right >= in.pairScissor.right;
    const bool origin = hasOrigin(in.origin);
    const float W = float(in.nativeWidth);

    ProjectionScreen out;
    out.offsetX = g.pixelOffset[0];
    // A projection without an origin that spans the pair's scissor and is wider than tall fills
    // the whole target width. The others are narrowed to the vertical scale: 2 * 320 / 960 = 0.667
    // for scales 3 and 2.
    if (!i.isEmpty() && !origin && fullWidth && (i.right - i.left) > (i.bottom - i.top)) {
        out.scaleX = 1.0f;
        out.horizontalScale = 1.0f;
    } else {
        out.scaleX = g.viewportWidth > 0.0f ? in.scale.y * W / g.viewportWidth : 1.0f;
        out.horizontalScale = g.baseScale;
        if (origin && g.half[0] > 0.0f) {
            const float w = in.originWeight;
            // Reduces to extend * w * (origin / 512 - 1), in clip units after the division. At
            // full weight, with extend 160 and half width 480, origin 0 shifts by -1/3, 512 by 0
            // and 1024 by +1/3.
            out.offsetX += (float(in.origin) * g.extend / 512.0f * w + g.extend * (1.0f - w) - g.extend) / g.half[0];
        }
    }
    const float anchor = originAnchor(in.origin, in.nativeWidth, in.originWeight);
    float left = std::round(((float(v.leftPixels(true)) - anchor) * out.horizontalScale + anchor) * in.scale.x);
    float right = std::round(((float(v.rightPixels(true)) - anchor) * out.horizontalScale + anchor) * in.scale.x);
    if (origin && in.scale.y != 0.0f) {
        // Snaps to the unrounded scale, so the edge may stay fractional: 13 at scale 2.5 becomes
        // 12.5. The floor and ceil below then widen it to whole pixels.
        left -= std::fmod(left, in.scale.y);
        right -= std::fmod(right, in.scale.y);
    }
    const float top = std::round(float(v.topPixels(true)) * in.scale.y);
    const float bottom = std::round(float(v.bottomPixels(true)) * in.scale.y);
    // Built from the viewport v alone; its overlap with the bounds only decides the stretch above.
    out.viewportRect = {int32_t(bounded(std::floor(left))), int32_t(bounded(std::floor(top))),
                        int32_t(bounded(std::ceil(right))), int32_t(bounded(std::ceil(bottom)))};
    return out;
}

RectangleScreen rectangleScreen(const PairGeometry& g, const FixedPointRect& rect, uint16_t leftOrigin,
                                uint16_t rightOrigin, float xScale, float misalignment, uint32_t nativeWidth,
                                const ResolutionScale& scale, float originWeight) {
    const auto edge = [&](int32_t pixels, uint16_t origin) {
        const float anchor = originAnchor(origin, nativeWidth, originWeight);
        float value = std::round(((float(pixels) - anchor) * xScale + anchor) * scale.x);
        if (hasOrigin(origin)) {
            value -= (scale.y != 0.0f ? std::fmod(value, scale.y) : 0.0f) + misalignment;
        }
        return value;
    };
    const float left = edge(rect.leftPixels(true), leftOrigin);
    const float right = edge(rect.rightPixels(true), rightOrigin);
    const float top = std::round(float(rect.topPixels(true)) * scale.y);
    const float bottom = std::round(float(rect.bottomPixels(true)) * scale.y);
    RectangleScreen out;
    // pairGeometry leaves both halves at zero for an empty viewport, so this returns a zero scale
    // instead of dividing by zero.
    if (g.half[0] <= 0.0f || g.half[1] <= 0.0f) {
        out.screenScale[0] = out.screenScale[1] = 0.0f;
        return out;
    }
    // The scale is the share of the viewport covered and the offset is the rectangle's centre in
    // clip space. Edges 240 and 720 in a 960 wide viewport give scale 0.5 and offset 0 plus the
    // half pixel.
    out.screenScale[0] = (right - left) / g.viewportWidth;
    out.screenScale[1] = (bottom - top) / g.viewportHeight;
    out.screenOffset[0] = (left + (right - left) / 2 - g.half[0]) / g.half[0] + g.pixelOffset[0];
    out.screenOffset[1] = (g.half[1] - (top + (bottom - top) / 2)) / g.half[1] + g.pixelOffset[1];
    return out;
}

} // namespace Glint
