// The three-participant move (actions 104, 105, 106): a leader and a
// supporter placed around a victim, and their approach to those places.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AF2D0(uint8_t* rdram, xlate_context* ctx); // leader: chooses the move, glides in, ends the pair
void func_800AF6B0(uint8_t* rdram, xlate_context* ctx); // supporter: glides in, gains the move's meter
void func_800AF95C(uint8_t* rdram, xlate_context* ctx); // victim: the anchor, hit at its animation's end
// (participant, victim, slot) its place and final heading, and the glide there
void func_800C4964(uint8_t* rdram, xlate_context* ctx);
// (participant, victim, other, slot, sp+0x10 victim's slot) 1 on the frame it is placed
void func_800C4BC4(uint8_t* rdram, xlate_context* ctx);
}
