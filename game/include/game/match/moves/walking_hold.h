// The walking hold: the leader walks its partner about with the d-pad while
// the partner mashes to escape.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800DB5B0(uint8_t* rdram, xlate_context* ctx); // () move routine: the leader
void func_800DBA6C(uint8_t* rdram, xlate_context* ctx); // () move routine: the partner
// (leader, partner, held command bits, distance as a float word) one step of the pair
void func_800DC0B4(uint8_t* rdram, xlate_context* ctx);
}
