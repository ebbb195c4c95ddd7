// The attacks made at or over the arena edge: each starts its move, is
// dangerous in the animation's attack window, and ends in the rest action
// after a hit or in the miss's fall.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800BEB8C(uint8_t* rdram, xlate_context* ctx); // move routine: the jump onto the edge, then move 175
void func_800BEFE0(uint8_t* rdram, xlate_context* ctx); // move routine: move 176 off the edge zone
void func_800BF268(uint8_t* rdram, xlate_context* ctx); // move routine: move 177, a flight on its aim's heading
void func_800BF43C(uint8_t* rdram, xlate_context* ctx); // move routine: the walk onto the side line, then move 180
void func_800BF618(uint8_t* rdram, xlate_context* ctx); // move routine: move 178 or 179, a flight
void func_800BF81C(uint8_t* rdram, xlate_context* ctx); // move routine: move 172, 173 or the direct blow 174
}
