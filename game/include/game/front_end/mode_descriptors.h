// Mode descriptors: choosing one, the shuffled field of random entrants, a
// series' next match and the fixed line-ups of a descriptor match.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B13F8(uint8_t* rdram, xlate_context* ctx); // (code) v0 = the current screen; selects the descriptor
void func_800B1120(uint8_t* rdram, xlate_context* ctx); // () draws the random entrants and the entry count
void func_800B14B4(uint8_t* rdram, xlate_context* ctx); // () v0 = 22; a series' next match
void func_800B1558(uint8_t* rdram, xlate_context* ctx); // (n) positions of a descriptor match, entry n plays
void func_800B16D8(uint8_t* rdram, xlate_context* ctx); // (n) positions against a placeholder
void func_800B1010(uint8_t* rdram, xlate_context* ctx); // (slot, id) a record and its pair into two entries
}
