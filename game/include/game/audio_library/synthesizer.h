// The synthesizer: the library's open and close, its creation from a
// SynthConfig, the audio frame, the microseconds-to-samples step of the
// voice calls and the pools of physical voices and parameter updates.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {

// Opens the library with the Synthesizer a0 built from the SynthConfig a1;
// a second open is ignored.
void func_80013F8C(uint8_t* rdram, xlate_context* ctx);
// Closes the library: the Synthesizer a0 loses its clients, the library
// word is cleared.
void func_80013F54(uint8_t* rdram, xlate_context* ctx);
// Builds the Synthesizer a0 from the SynthConfig a1: driver chain, physical
// voices and the parameter-update pool, all from the config's heap.
void func_80016FE0(uint8_t* rdram, xlate_context* ctx);
// The audio frame (command list a0, address of the s32 command count a1,
// output buffer a2, samples a3): runs the due clients, then pulls the chain
// per chunk; v0 = the end of the list written.
void func_80016D48(uint8_t* rdram, xlate_context* ctx);
// v0 = the microseconds a1 as output samples of the Synthesizer a0, cut to
// a multiple of 16.
void func_80016C08(uint8_t* rdram, xlate_context* ctx);
// v0 = a free ParamUpdate of the library's Synthesizer, or 0.
void func_80016D10(uint8_t* rdram, xlate_context* ctx);
// Gives the ParamUpdate a0 back to the pool.
void func_80016CF8(uint8_t* rdram, xlate_context* ctx);
// Moves the PhysicalVoice a1 to the lame list of the Synthesizer a0.
void func_80016C60(uint8_t* rdram, xlate_context* ctx);
// Returns every lame voice of the Synthesizer a0 to its free list.
void func_80016C98(uint8_t* rdram, xlate_context* ctx);
// Empty routines of the library; nothing calls them.
void func_80016C00(uint8_t* rdram, xlate_context* ctx);
void func_80016D40(uint8_t* rdram, xlate_context* ctx);
}
