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

// Assembles the registered functions into the section tables and registers
// them with the runtime, with the manual patch symbols.
void register_code_tables();

} // namespace brx::code
