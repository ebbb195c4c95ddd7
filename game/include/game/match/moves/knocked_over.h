// A participant knocked over by somebody else's flying or edge move: knocked
// along the edge zone or thrown off along a path, then hurt, and on its feet
// at once on the edge zone or knocked down off it.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C1030(uint8_t* rdram, xlate_context* ctx); // () one frame of its step machine
}
