// Small routines other routines call on a participant: the reset of its
// strike memory, its body-point radii and one frame of a scripted approach.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C95E0(uint8_t* rdram, xlate_context* ctx); // (index) resets its strike memory
void func_800C9680(uint8_t* rdram, xlate_context* ctx); // (record) computes its body-point radii
void func_800C515C(uint8_t* rdram, xlate_context* ctx); // (record, heading) 1 when the approach has ended
}
