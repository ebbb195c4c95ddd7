// The system library's small routines the whole game leans on: byte clear
// and copy, the pseudo-random generator, the 64-bit integer routines of the
// compiler, and three routines of the video and RSP side.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {

// Clears a1 bytes from a0 (nothing for a length of 0 or less).
void func_800120C0(uint8_t* rdram, xlate_context* ctx);
// Copies a2 bytes from a0 to a1, overlap-safe; v0 = the destination.
void func_80012CA0(uint8_t* rdram, xlate_context* ctx);
// Advances the random seed; v0 = the new seed.
void func_80011BF0(uint8_t* rdram, xlate_context* ctx);
// Stores the vertical scale f12 in the next VI context and marks it changed.
void func_80013D00(uint8_t* rdram, xlate_context* ctx);

// The VI manager's thread body (a0: the manager record); never returns.
void func_80012328(uint8_t* rdram, xlate_context* ctx);
// Copies the OSTask at a0 to the library's task buffer with its addresses
// made physical; v0 = the copy.
void func_800128E0(uint8_t* rdram, xlate_context* ctx);

// 64-bit routines: first operand a0:a1, second a2:a3, result v0:v1 (high
// words first). A zero divisor gives quotient 0 and the dividend as the
// remainder; the most negative value divided by -1 in the signed routines
// stops at the game's break.
void func_80013480(uint8_t* rdram, xlate_context* ctx); // unsigned shift right
void func_800134AC(uint8_t* rdram, xlate_context* ctx); // unsigned remainder
void func_800134E8(uint8_t* rdram, xlate_context* ctx); // unsigned division
void func_80013524(uint8_t* rdram, xlate_context* ctx); // shift left
void func_80013550(uint8_t* rdram, xlate_context* ctx); // remainder, computed unsigned
void func_8001358C(uint8_t* rdram, xlate_context* ctx); // signed division
void func_800135E8(uint8_t* rdram, xlate_context* ctx); // multiplication
// Quotient to the doubleword at a0, remainder to a1, of the dividend a2:a3 by
// the signed halfword in the low half of the stack word at sp + 0x10.
void func_80013618(uint8_t* rdram, xlate_context* ctx);
void func_80013678(uint8_t* rdram, xlate_context* ctx); // signed modulo (divisor's sign)
void func_80013714(uint8_t* rdram, xlate_context* ctx); // arithmetic shift right

} // extern "C"
