// The descriptor pages, screens 6 and 7, and the roster record tests the
// random entrants and the line-ups use.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B0A24(uint8_t* rdram, xlate_context* ctx); // () entry of screen 6
void func_800B0B94(uint8_t* rdram, xlate_context* ctx); // (page) fills screen 7
void func_800B0E8C(uint8_t* rdram, xlate_context* ctx); // (id) v0 = 0 when the descriptor excludes it, else -1
void func_800B0F10(uint8_t* rdram, xlate_context* ctx); // (id) v0 = -1 when it may be a random entrant, else 0
void func_800B0FE4(uint8_t* rdram, xlate_context* ctx); // (entry) v0 = id of the entry record's pair
}
