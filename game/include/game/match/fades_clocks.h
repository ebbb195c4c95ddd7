// The match's full-screen fades over the scene's fade rectangle, and the
// three-halfword clock records the match rules keep.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_8009DD58(uint8_t* rdram, xlate_context* ctx); // (r, g, b) closing fade; v0 1 while it runs
void func_8009DDF0(uint8_t* rdram, xlate_context* ctx); // (r, g, b) opening fade; v0 1 while it runs
void func_8009DE70(uint8_t* rdram, xlate_context* ctx); // (clock, ticks per second) one tick on
void func_8009DEE8(uint8_t* rdram, xlate_context* ctx); // (clock, minutes, seconds) ticks 0
}
