// The carry: the carrier lifts its opponent, turning on the way to face the
// side or corner it chose, walks there with it and slams it; the carried one
// may escape on one marked frame of the lift.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C83F4(uint8_t* rdram, xlate_context* ctx); // move routine: the carrier
void func_800C8BC4(uint8_t* rdram, xlate_context* ctx); // move routine: the carried one
// (carrier, carried) v0 heading to turn to; writes the side or corner to +0x34
void func_800C9110(uint8_t* rdram, xlate_context* ctx);
}
