// The synthesis driver chain's common parts: the driver header, the two mix
// buses and the output driver, with the DMEM buffer plan every driver
// shares. Pulls take (driver a0, address of the 16-bit DMEM cursor a1,
// samples a2, sample offset a3, command pointer at sp+16) and return the
// command pointer after what they wrote; parameter handlers take (driver,
// code, value) and return 0.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace brx::audiolib {

// DMEM buffers as the drivers' commands name them (the microcode adds its
// sample area's base); each mono buffer holds one chunk.
inline constexpr uint16_t kDmemMain = 0x000; // at a chunk's end, its interleaved output
inline constexpr uint16_t kDmemDryLeft = 0x440;
inline constexpr uint16_t kDmemDryRight = 0x580;
inline constexpr uint16_t kDmemWetLeft = 0x6C0;
inline constexpr uint16_t kDmemWetRight = 0x800;

} // namespace brx::audiolib

extern "C" {

// Writes a driver header (node a0, pull a1, parameter handler a2, kind a3)
// with no source and both offsets 0.
void func_800263F0(uint8_t* rdram, xlate_context* ctx);
// Sets up the OutputDriver a0.
void func_800211F0(uint8_t* rdram, xlate_context* ctx);
// Sets up the main bus a0 with the source array a1 of a2 slots.
void func_80021234(uint8_t* rdram, xlate_context* ctx);
// Sets up the aux bus a0 with the source array a1 of a2 slots.
void func_80021288(uint8_t* rdram, xlate_context* ctx);
// The OutputDriver's pull: the main bus, then the chunk's interleave and save.
void func_80023774(uint8_t* rdram, xlate_context* ctx);
// The OutputDriver's parameters: 1 sets the source, 6 the output address.
void func_80023740(uint8_t* rdram, xlate_context* ctx);
// The main bus's pull: clears the dry buffers, then each source and the
// wet buffers mixed into the dry ones.
void func_80021A60(uint8_t* rdram, xlate_context* ctx);
// The main bus's parameters: 2 adds a source.
void func_80021A30(uint8_t* rdram, xlate_context* ctx);
// The aux bus's pull: clears the wet buffers, then each source.
void func_80023660(uint8_t* rdram, xlate_context* ctx);
// The aux bus's parameters: 2 adds a source.
void func_80023630(uint8_t* rdram, xlate_context* ctx);
// Stores the priority a2 (low 16 bits) in the SynthVoice a1.
void func_80026360(uint8_t* rdram, xlate_context* ctx);
}
