// The flight of the edge and flying moves: the aim at the jump's start, the
// step toward the landing point, the contact check with the touched one's
// catch and reaction, the miss, and the counter of a downed target.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800BC460(uint8_t* rdram, xlate_context* ctx); // (downed) 1 when a flyer at it was marked countered
void func_800BC888(uint8_t* rdram, xlate_context* ctx); // (mover, opponent) v0 the launch heading
void func_800BD244(uint8_t* rdram, xlate_context* ctx); // (mover, opponent) one frame of the flight
void func_800BD484(uint8_t* rdram, xlate_context* ctx); // (participant) the miss: self-damage, then the fall
void func_800BD508(uint8_t* rdram, xlate_context* ctx); // (participant) 1 when a contact was made and handled
void func_800BD684(uint8_t* rdram, xlate_context* ctx); // (touched, mover) 1 when the touched one caught it
void func_800BD810(uint8_t* rdram, xlate_context* ctx); // (mover, touched) the touched one's reaction
}
