// The eight-direction hold: the leader grips its opponent, turns the pair
// toward one of four sides or four corners and lets go, or near the arena's
// edge pushes it to a fixed point; the follower plays its half, and its
// reversal turns the two roles over.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800D3560(uint8_t* rdram, xlate_context* ctx); // the leader's move routine
void func_800D4514(uint8_t* rdram, xlate_context* ctx); // the follower's move routine
void func_800D4D4C(uint8_t* rdram, xlate_context* ctx); // (leader, follower, direction 0..7) v0 1 edge push started
void func_800D5A58(uint8_t* rdram, xlate_context* ctx); // (leader, follower) the pair set apart
}
