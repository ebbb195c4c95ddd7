// The stance, the held stance and the fixed animation behind their action
// entries, and the opening and closing the two stances share.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800BB410(uint8_t* rdram, xlate_context* ctx); // the stance
void func_800BB7D8(uint8_t* rdram, xlate_context* ctx); // the held stance
void func_800BC2C4(uint8_t* rdram, xlate_context* ctx); // the fixed animation 0xB93 or, from step 3, 0xB94
void func_800BBFC4(uint8_t* rdram, xlate_context* ctx); // (record) v0 the opening, recorded
void func_800BC1B8(uint8_t* rdram, xlate_context* ctx); // (record, heading) the closing and its turn
}
