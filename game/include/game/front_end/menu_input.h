// The menu input handler, run once a frame by the screen driver and the
// scene glue, and its cursor walk over the navigation table.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A9910(uint8_t* rdram, xlate_context* ctx); // () one frame of the menus
void func_800A764C(uint8_t* rdram, xlate_context* ctx); // (screen record, buttons) v0 = new cursor
}
