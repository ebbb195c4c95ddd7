// The test game's graphics microcodes: bytes no microcode has, which the
// program test build knows as the family the game's lists are written in,
// so the frames the game builds are drawn. Only the prefixes the renderer
// hashes are written; RDRAM holds each byte where `microcode_byte` puts it.
#pragma once

#include <cstdint>

#include "game/rom_data.h"

namespace brx::test {

struct TestMicrocode {
    const rom::RomData& text;
    const rom::RomData& data;
    uint8_t seed;
};

inline constexpr TestMicrocode kTestMicrocodes[] = {
    {rom::kNodeMicrocode, rom::kNodeMicrocodeData, 1},
    {rom::kRangeMicrocode, rom::kRangeMicrocodeData, 2},
};
inline constexpr uint32_t kTestMicrocodeTextBytes = 0x100;
inline constexpr uint32_t kTestMicrocodeDataBytes = 0x80;
// The build the renderer takes the test microcodes for.
inline constexpr const char* kTestMicrocodeBuild = "F3DEX 1.23";

// Byte i of a segment as RDRAM holds it; `data` picks the data segment.
inline uint8_t microcode_byte(const TestMicrocode& m, bool data, uint32_t i) {
    return static_cast<uint8_t>(i * (data ? 13 : 7) + (data ? 5 : 1) + 16 * m.seed);
}

} // namespace brx::test
