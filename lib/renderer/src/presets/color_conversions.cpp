/*
 * Converts packed colours and depth values to floats and packs float colours into 32 bits, each
 * function depending only on its argument.
 */
#include "presets/color_conversions.h"

#include <cmath>

namespace Glint {

namespace {

float widen5(uint32_t v) {
    return static_cast<float>((v << 3) | (v >> 2)) / 255.0f;
}

// Clamping comes before the cast, so the result fits its 8 bits and cannot spill into a
// neighbouring channel.
uint32_t toByte(float component) {
    const float v = component * 255.0f;
    // Written so that NaN falls to 0 as well.
    if (!(v > 0.0f)) {
        return 0;
    }
    if (v >= 255.0f) {
        return 255;
    }
    const float t = std::floor(v);
    // The largest float below 2: a fraction of exactly one half stays below 1.
    const bool up = (v - t) * 1.9999998807907104f >= 1.0f;
    return static_cast<uint32_t>(t) + (up ? 1u : 0u);
}

} // namespace

Float4 rgba5551ToFloat4(uint16_t color) {
    return {widen5((color >> 11) & 31), widen5((color >> 6) & 31), widen5((color >> 1) & 31),
            (color & 1) != 0 ? 1.0f : 0.0f};
}

uint32_t float4ToRgba8(const Float4& color) {
    return (toByte(color[0]) << 24) | (toByte(color[1]) << 16) | (toByte(color[2]) << 8) | toByte(color[3]);
}

Float4 rgba8ToFloat4(uint32_t color) {
    return {static_cast<float>((color >> 24) & 0xFF) / 255.0f, static_cast<float>((color >> 16) & 0xFF) / 255.0f,
            static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f};
}

float n64DepthToFloat(uint16_t depth) {
    const uint32_t exponent = depth >> 13;
    const uint32_t mantissa = (depth >> 2) & 0x7FF;
    // Each exponent covers the next, smaller segment in finer steps. Exponent 0 ends at 2047 << 6
    // = 131008 and exponent 1 starts at 131072; exponent 7 with a full mantissa gives 260096 +
    // 2047 = 262143, exactly 1.0.
    const uint32_t shift = exponent >= 6 ? 0 : 6 - exponent;
    const uint32_t offset = 0x40000 - (0x40000 >> exponent);
    return static_cast<float>((mantissa << shift) + offset) / 262143.0f;
}

} // namespace Glint
