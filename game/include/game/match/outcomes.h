// What follows a landed or answered move: its result code and the match
// statistics, the actions a paired hit resolves into, the variant of a move
// that another participant answers, the knock-down by end stance, the fall
// when two participants collide, and the camera code of a participant.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A5DEC(uint8_t* rdram, xlate_context* ctx); // (A, B) B may fall, 300 per mille
void func_800A6808(uint8_t* rdram, xlate_context* ctx); // (own, other or 0, forced code or 0) result codes
void func_800A6F54(uint8_t* rdram, xlate_context* ctx); // (record) counts a success of its code
void func_800A7018(uint8_t* rdram, xlate_context* ctx); // (mover, other) the other's code by the mover's move
void func_800A7158(uint8_t* rdram, xlate_context* ctx); // (record) a success, then the total of 33..35
void func_800A7300(uint8_t* rdram, xlate_context* ctx); // (A answered, B) v0 1 when it started actions
void func_800A7750(uint8_t* rdram, xlate_context* ctx); // (A owner, B answering) v0 move index plus 1..4
void func_800A7944(uint8_t* rdram, xlate_context* ctx); // (record) the action its end stance falls into
void func_800A7AD0(uint8_t* rdram, xlate_context* ctx); // (index) v0 camera code by its action
void func_800A7C38(uint8_t* rdram, xlate_context* ctx); // (index) v0 its opponent index
}
