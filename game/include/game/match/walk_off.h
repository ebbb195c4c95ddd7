// Handlers of the current participant alone: the dazed walk-off to the
// arena side, the fixed chain of poses and the start at the arena's centre.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AEE70(uint8_t* rdram, xlate_context* ctx); // dazed for 60 frames, then the walk to the side
void func_800B0350(uint8_t* rdram, xlate_context* ctx); // the fixed chain, ending in its step 7
void func_800B06A0(uint8_t* rdram, xlate_context* ctx); // the centre start, then action 1
}
