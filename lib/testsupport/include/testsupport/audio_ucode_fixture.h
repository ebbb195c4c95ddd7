// The audio microcode data image for tests: the layout of the game's data
// (constants, jump table, ADPCM masks, resampler positions and coefficients,
// envelope weights, segment table) with values a test can predict. Built once;
// every audio test hands this image to the microcode.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "testsupport/rdram_fixture.h"

namespace xlate::test {

inline constexpr std::size_t kAudioUcodeDataSize = 0xF80;

// The values the image holds.
struct AudioUcodeDataValues {
    // Element 4 = E4, 5 = E5 of the ADPCM decoder, 6 = K of the mixes.
    static constexpr std::array<uint16_t, 8> kConstants = {0x0000, 0x0001, 0x0002, 0xFFFF,
                                                           0x0020, 0x0800, 0x7FFF, 0x4000};
    // Handler entries for opcodes 0 to 15.
    static constexpr std::array<uint16_t, 16> kJumpTable = {0x1118, 0x1470, 0x11DC, 0x1B38, 0x1214, 0x187C,
                                                            0x1254, 0x12D0, 0x12EC, 0x1328, 0x140C, 0x1294,
                                                            0x1E24, 0x138C, 0x170C, 0x144C};
    static constexpr std::array<uint16_t, 4> kAdpcmMasks = {0xF000, 0x0F00, 0x00F0, 0x000F};
    static constexpr std::array<uint16_t, 4> kAdpcmMultipliers = {1, 16, 256, 4096};
    static constexpr std::array<uint16_t, 8> kEnvelopeWeights = {0x2000, 0x4000, 0x6000, 0x8000,
                                                                 0xA000, 0xC000, 0xE000, 0xFFFF};
    // Segment 0 as the data holds it; the microcode clears it at every start.
    static constexpr uint32_t kSegment0 = 0x00ABCDE8;
};

// Big-endian bytes of the image (DMEM 0x000 to 0xF7F).
std::span<const uint8_t> audio_ucode_data();
// Halfword of the image at a DMEM address.
uint16_t audio_ucode_data_u16(uint32_t dmem_addr);
// Row r (0-63) of the resampler's coefficient table: four-point cubic
// interpolation at r/64 between the second and third sample of the window.
std::array<int16_t, 4> audio_resample_row(uint32_t row);

// Copies the image to RDRAM at an N64 address, for a task's microcode data.
void put_audio_ucode_data(Rdram& ram, uint32_t addr, std::span<const uint8_t> image = audio_ucode_data());
// Fills DMEM 0x000-0xF7F with the image, as the task runner does.
void load_audio_ucode_data_into_dmem(std::span<const uint8_t> image = audio_ucode_data());

} // namespace xlate::test
