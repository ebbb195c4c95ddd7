/*
 * Combines, tests and rescales rectangles with edges in quarter pixels. A null rectangle is the
 * starting value for merging and the result of intersecting with null.
 */
#include "math/fixed_point_rect.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Glint {

// The edges are inverted extremes, so merging any rectangle into this one yields that rectangle.
FixedPointRect FixedPointRect::makeNull() {
    return FixedPointRect(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                          std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min());
}

void FixedPointRect::merge(const FixedPointRect& other) {
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

FixedPointRect FixedPointRect::intersection(const FixedPointRect& other) const {
    if (isNull() || other.isNull()) {
        return makeNull();
    }
    // Rectangles that do not overlap come out inverted, not as makeNull(): spans 0 to 40 and 80 to
    // 120 give left 80 and right 40.
    return FixedPointRect(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                          std::min(bottom, other.bottom));
}

bool FixedPointRect::containsPoint(int32_t x, int32_t y) const {
    if (isNull()) {
        return false;
    }
    return left <= x && x <= right && top <= y && y <= bottom;
}

// A makeNull() rectangle counts as contained in any other, as its extreme edges pass all four
// comparisons.
bool FixedPointRect::fullyContains(const FixedPointRect& other) const {
    return other.left >= left && other.top >= top && other.right <= right && other.bottom <= bottom;
}

namespace {

// Whole pixels back to 10.2; values outside int32 after scaling saturate
// instead of converting out of range.
int32_t toFixed(double pixels) {
    constexpr double limit = static_cast<double>(std::numeric_limits<int32_t>::max() >> 2);
    // The negated comparison also catches NaN, which would otherwise reach the integer conversion.
    if (!(pixels > -limit)) {
        return std::numeric_limits<int32_t>::min();
    }
    if (!(pixels < limit)) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(pixels) * 4;
}

} // namespace

FixedPointRect FixedPointRect::scaled(float xScale, float yScale) const {
    // Rounding goes outward so the result covers the whole scaled area: pixels 3 to 5 at 1.5
    // become 4.5 to 7.5, then 4 to 8, stored as 16 to 32.
    const double l = std::floor(static_cast<float>(leftPixels(false)) * xScale);
    const double t = std::floor(static_cast<float>(topPixels(false)) * yScale);
    const double r = std::ceil(static_cast<float>(rightPixels(true)) * xScale);
    const double b = std::ceil(static_cast<float>(bottomPixels(true)) * yScale);
    return FixedPointRect(toFixed(l), toFixed(t), toFixed(r), toFixed(b));
}

} // namespace Glint
