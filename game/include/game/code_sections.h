// The game's code sections: where each lies in ROM and in N64 memory. The
// functions register themselves beside their code (xlate/code_registry.h)
// with these section numbers.
#pragma once

#include <cstdint>

namespace brx::code {

inline constexpr uint32_t kEntrySection = 0;
inline constexpr uint32_t kMainSegment = 1;
inline constexpr uint32_t kFrontEndOverlay = 2;
inline constexpr uint32_t kMatchOverlay = 3;

// The entry segment: the ROM range the game start copies to the entry address,
// mapping the sections that lie in it (the entry and the main segment). The
// game's registration hands it to the runtime.
inline constexpr uint32_t kEntrySegmentRom = 0x1000;
inline constexpr uint32_t kEntrySegmentSize = 0x100000;

// Assembles the registered functions into the section tables and registers
// them with the runtime, with the manual patch symbols.
void register_code_tables();

} // namespace brx::code
