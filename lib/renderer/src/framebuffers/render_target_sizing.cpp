/*
 * Turns framebuffer sizes into rounded, clamped target sizes and hashes target keys.
 */
#include <cmath>
#include <cstdlib>

#include <xxhash.h>

#include "framebuffers/render_target_sizing.h"

namespace Glint {

namespace {

uint32_t clampSize(long v) {
    if (v < 2) {
        return 1;
    }
    if (v >= 16384) {
        return 16384;
    }
    return static_cast<uint32_t>(v);
}

} // namespace

ScaledSize computeScaledSize(uint32_t width, uint32_t height, const ResolutionScale& scale) {
    const uint32_t squareWidth = clampSize(lroundf(static_cast<float>(width) * scale.y));
    ScaledSize out;
    out.width = clampSize(lroundf(static_cast<float>(width) * scale.x));
    out.height = clampSize(lroundf(static_cast<float>(height) * scale.y));
    long g = lroundf(scale.y);
    if (g < 1) {
        g = 1;
    }
    const long half = std::labs(static_cast<long>(out.width) - static_cast<long>(squareWidth)) / 2;
    // Width 320 at scale (2.5, 3) gives 800 against 960 square pixels, so half is 80, g is 3 and
    // misalignX is 1, which brings 80 up to a multiple of 3. The outer modulo maps an exact fit to
    // 0.
    out.misalignX = static_cast<uint32_t>((g - half % g) % g);
    return out;
}

ResolutionScale fixResolutionScale(uint32_t width, const ResolutionScale& scale) {
    uint32_t s = clampSize(lroundf(scale.x * static_cast<float>(width)));
    // An odd size goes up by one; the cap is even, so it is never exceeded. The width must not be
    // 0.
    s += s & 1;
    ResolutionScale out = scale;
    out.x = static_cast<float>(s) / static_cast<float>(width);
    return out;
}

uint64_t RenderTargetKey::hash() const {
    return XXH3_64bits(this, sizeof(*this));
}

} // namespace Glint
