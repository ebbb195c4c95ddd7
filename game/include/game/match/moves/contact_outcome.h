// What a contact during a move becomes: nothing, a paired move of the two,
// a hold turned into a move of three, or the touched one's redirect.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C2A00(uint8_t* rdram, xlate_context* ctx); // (mover, touched) v0 1 when a pair was made
void func_800C3228(uint8_t* rdram, xlate_context* ctx); // (mover, touched) one of the two-participant holds
void func_800C3798(uint8_t* rdram, xlate_context* ctx); // (mover, touched) v0 1 when it joined the hold
void func_800C399C(uint8_t* rdram, xlate_context* ctx); // (holder, newcomer, held, placement bits)
}
