// The four participant positions of the next match: their reset and
// loaders, the filling by mode, the controller numbering and the side
// selectors, and the hand-back of the parameter blocks after the match.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AE658(uint8_t* rdram, xlate_context* ctx); // () resets the four positions
void func_800AE720(uint8_t* rdram, xlate_context* ctx); // (position, entry, copy) loads a position from an entry
void func_800AE7D4(uint8_t* rdram, xlate_context* ctx); // (position, record id) sets a position from a record
void func_800B0478(uint8_t* rdram, xlate_context* ctx); // (keep) v0 = controllers needed; fills the positions
void func_800AF170(uint8_t* rdram, xlate_context* ctx); // () controller words onto the side selectors
void func_800AEA98(uint8_t* rdram, xlate_context* ctx); // () v0 = controllers needed; numbers the words
void func_800AEA14(uint8_t* rdram, xlate_context* ctx); // () v0 = sum of the used positions' controller words
void func_800B094C(uint8_t* rdram, xlate_context* ctx); // () parameter blocks back into their entries
}
