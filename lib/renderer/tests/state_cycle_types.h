// The cycle types of the other-mode high word, as the state tests set them.
#pragma once

#include <cstdint>

namespace Glint::test {

inline constexpr uint32_t kOneCycle = 0u << 20;
inline constexpr uint32_t kTwoCycle = 1u << 20;
inline constexpr uint32_t kCopy = 2u << 20;
inline constexpr uint32_t kFill = 3u << 20;

} // namespace Glint::test
