// The effects unit of the wet bus: its set-up inside an aux bus, its pull
// and the routines of the pull.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {

// The unit of aux bus a1 of the Synthesizer a0 set up from the config a2
// with blocks from the heap a3, fed by that bus and added to the main bus;
// v0 = the unit.
void func_80021990(uint8_t* rdram, xlate_context* ctx);
// Sets up the EffectUnit a0 from the config a1's parameter list.
void func_80021550(uint8_t* rdram, xlate_context* ctx);
// Computes the LowPassFilter a0's gain and coefficients from its cutoff.
void func_800214B0(uint8_t* rdram, xlate_context* ctx);
// Unit parameters: 1 sets the source.
void func_80026D04(uint8_t* rdram, xlate_context* ctx);
// Section parameters (unit, code, address of the value).
void func_80026AA8(uint8_t* rdram, xlate_context* ctx);
// f0 = the DelaySection a0's modulation after a1 more samples.
void func_80026410(uint8_t* rdram, xlate_context* ctx);
// Line write and read (unit, byte position, DMEM buffer, samples, commands).
void func_80026570(uint8_t* rdram, xlate_context* ctx);
void func_800266F8(uint8_t* rdram, xlate_context* ctx);
// The section a1's output tap into the DMEM buffer a2.
void func_80026884(uint8_t* rdram, xlate_context* ctx);
// The unit's pull.
void func_80026D1C(uint8_t* rdram, xlate_context* ctx);
}
