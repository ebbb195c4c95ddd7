// The console's packed colours and depths as floats and back, for the
// debugger's colour display and the fill values the framebuffer renderer
// turns into clear values. Pure functions.
#pragma once

#include <array>
#include <cstdint>

namespace Glint {

// Red, green, blue, alpha, each 0 to 1.
using Float4 = std::array<float, 4>;

// 5-bit channels widened to 8 bits (v << 3 | v >> 2); alpha from bit 0.
Float4 rgba5551ToFloat4(uint16_t color);
// Red in bits 24 to 31 down to alpha in bits 0 to 7. Channels are clamped
// to 0 to 1 (NaN packs as 0); an exact half rounds down.
uint32_t float4ToRgba8(const Float4& color);
Float4 rgba8ToFloat4(uint32_t color);
// The 3-bit exponent and 11-bit mantissa of a depth-buffer value as the
// 18-bit depth over 262143; bits 0 and 1 are ignored.
float n64DepthToFloat(uint16_t depth);

} // namespace Glint
