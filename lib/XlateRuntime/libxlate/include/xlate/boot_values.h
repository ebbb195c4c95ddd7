#pragma once

#include <cstdint>

namespace xlate {

// Boot values the game expects in low RDRAM: the runtime writes them before
// the entry point, the game's own code reads them.
inline constexpr uint32_t kBootTvType = 0x80000300;
inline constexpr uint32_t kBootRomBase = 0x80000308;
inline constexpr uint32_t kBootMemSize = 0x80000318;

} // namespace xlate
