// RDRAM layout of the game's entry and boot procedure.
#pragma once

#include <cstdint>

namespace brx::boot {

inline constexpr uint32_t kEntryAddress = 0x80000400;
inline constexpr uint32_t kBootProcedure = 0x80000450;
// The game's zero-initialised data, cleared by the entry.
inline constexpr uint32_t kBssStart = 0x800387F0;
inline constexpr uint32_t kBssClearCount = 0x29898;
inline constexpr uint32_t kBootStackTop = 0x8003A9A0;

} // namespace brx::boot
