// The stick move (action 0x16), the meter-full pose (action 0x17) and the
// trip.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AA614(uint8_t* rdram, xlate_context* ctx); // stick move, or the winner's closing loop
void func_800AAAB8(uint8_t* rdram, xlate_context* ctx); // meter-full pose, once per meter-full state
void func_800AAD54(uint8_t* rdram, xlate_context* ctx); // trip of a moving opponent
}
