// The drivers of each physical voice: the sample loader, the resampler and
// the envelope mixer, with the mixer's volume-ramp arithmetic. Pulls and
// parameter handlers follow drivers.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {

// Sample loader set-up (loader a0, DMA maker a1, heap a2).
void func_80021364(uint8_t* rdram, xlate_context* ctx);
// Sample loader parameters: 5 sets the wave table, 4 resets.
void func_80021B80(uint8_t* rdram, xlate_context* ctx);
// The 16-bit sample pull.
void func_80021D54(uint8_t* rdram, xlate_context* ctx);
// The ADPCM sample pull.
void func_8002222C(uint8_t* rdram, xlate_context* ctx);
// One ADPCM chunk (commands a0, loader a1, samples a2, bytes a3, DMEM out,
// DMEM in and flags at sp+16..24); v0 = the commands' end.
void func_80022100(uint8_t* rdram, xlate_context* ctx);

// Resampler set-up (resampler a0, heap a1).
void func_800212DC(uint8_t* rdram, xlate_context* ctx);
// Resampler parameters: 7 sets the ratio, 8 unity pitch.
void func_800226D0(uint8_t* rdram, xlate_context* ctx);
// The resampler's pull.
void func_800227BC(uint8_t* rdram, xlate_context* ctx);

// Envelope mixer set-up (mixer a0, heap a1).
void func_8002140C(uint8_t* rdram, xlate_context* ctx);
// Envelope mixer parameters: 3 queues a ParamUpdate.
void func_80022AE4(uint8_t* rdram, xlate_context* ctx);
// The envelope mixer's pull: the due updates applied at their samples.
void func_800230DC(uint8_t* rdram, xlate_context* ctx);
// A sub-frame (mixer a0, address of the DMEM input cursor a1, address of
// the bus byte position a2, samples a3, sample offset and commands at
// sp+16, sp+20); v0 = the commands' end.
void func_80022D94(uint8_t* rdram, xlate_context* ctx);
// The rate taking the gain f12 (double) to f14 (double) in the stack
// word's samples: v0 = the integer part, the fraction stored as a halfword
// at the second stack word's address.
void func_80022BC4(uint8_t* rdram, xlate_context* ctx);
// f0 = the gain f12 after a1 samples at the rate (integer a2, fraction a3).
void func_8002302C(uint8_t* rdram, xlate_context* ctx);
// f0 (double) = the mantissa of f12 (double) in [0.5, 1), its exponent
// stored as a word at a2.
void func_800229F8(uint8_t* rdram, xlate_context* ctx);
// f0 (double) = f12 (double) x 2^a2; nothing calls it.
void func_800229D0(uint8_t* rdram, xlate_context* ctx);
}
