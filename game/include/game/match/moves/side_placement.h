// The side placement: the side classifier that the approach moves share, and
// the mover's and the opponent's routines.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800CEDD0(uint8_t* rdram, xlate_context* ctx); // (record, angle) v0 side code 0..3 of the angle
void func_800CEEB8(uint8_t* rdram, xlate_context* ctx); // move routine: the mover
void func_800CF584(uint8_t* rdram, xlate_context* ctx); // move routine: its opponent
}
