// The colour combiner words of the renderer tests that draw flat primitives:
// both cycles (0 - 0) * 0 + primitive, in colour and alpha.
#pragma once

#include <cstdint>

namespace Glint::test {

inline constexpr uint32_t kCombineZero = 15, kCombineZeroC = 31, kCombineZeroAlpha = 7, kCombinePrimitive = 3;
inline constexpr uint64_t kPrimitiveCombine =
    (uint64_t((kCombineZero << 28) | (kCombineZero << 24) | (kCombineZeroAlpha << 21) | (kCombineZeroAlpha << 18) |
              (kCombinePrimitive << 15) | (kCombineZeroAlpha << 12) | (kCombinePrimitive << 9) |
              (kCombinePrimitive << 6) | (kCombineZeroAlpha << 3) | kCombinePrimitive)
     << 32) |
    ((kCombineZero << 20) | (kCombineZeroC << 15) | (kCombineZeroAlpha << 12) | (kCombineZeroAlpha << 9) |
     (kCombineZero << 5) | kCombineZeroC);

} // namespace Glint::test
