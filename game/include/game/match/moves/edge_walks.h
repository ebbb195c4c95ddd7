// Walks of a participant alone to the arena's border: the push out in the
// eight-way direction of its position, the push out toward the side it
// stands on, and the walk of one waiting out of play to its side's corner
// or waiting point.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C20E8(uint8_t* rdram, xlate_context* ctx); // () push out in the eight-way direction, then 0x55
void func_800C227C(uint8_t* rdram, xlate_context* ctx); // () push out toward its side, then 0x54
void func_800C23D0(uint8_t* rdram, xlate_context* ctx); // () out-of-play walk to the corner or waiting point
}
