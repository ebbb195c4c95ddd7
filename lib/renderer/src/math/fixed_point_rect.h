// Rectangles in 10.2 fixed point (quarter pixels): scissors, drawn areas and
// framebuffer regions. Left and top are inclusive, right and bottom exclusive.
#pragma once

#include <cstdint>

namespace Glint {

struct FixedPointRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    FixedPointRect() = default;
    FixedPointRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left(left), top(top), right(right), bottom(bottom) {}

    // The null rectangle is inverted on both axes, so merging anything into
    // it yields that thing.
    static FixedPointRect makeNull();
    void reset() { *this = makeNull(); }

    bool isNull() const { return right < left || bottom < top; }
    bool isEmpty() const { return top >= bottom || left >= right; }

    void merge(const FixedPointRect& other);
    // Null when either side is inverted; two disjoint rectangles give an
    // inverted result that is not the null rectangle.
    FixedPointRect intersection(const FixedPointRect& other) const;
    // Both ends inclusive.
    bool containsPoint(int32_t x, int32_t y) const;
    bool fullyContains(const FixedPointRect& other) const;

    // Edges in whole pixels, rounded down or (ceil) up. The fields keep the
    // edge names, so the pixel getters carry a suffix.
    int32_t leftPixels(bool ceil) const { return toPixels(left, ceil); }
    int32_t topPixels(bool ceil) const { return toPixels(top, ceil); }
    int32_t rightPixels(bool ceil) const { return toPixels(right, ceil); }
    int32_t bottomPixels(bool ceil) const { return toPixels(bottom, ceil); }
    int32_t width(bool ceilLeft, bool ceilRight) const { return rightPixels(ceilRight) - leftPixels(ceilLeft); }
    int32_t height(bool ceilTop, bool ceilBottom) const { return bottomPixels(ceilBottom) - topPixels(ceilTop); }

    // Scaled in whole pixels and widened outwards.
    FixedPointRect scaled(float xScale, float yScale) const;

    bool operator==(const FixedPointRect&) const = default;

private:
    static int32_t toPixels(int32_t edge, bool ceil) {
        // 64-bit so that +3 on the null rectangle's edge cannot overflow.
        return static_cast<int32_t>((static_cast<int64_t>(edge) + (ceil ? 3 : 0)) >> 2);
    }
};

} // namespace Glint
