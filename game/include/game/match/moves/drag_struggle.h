// The participant held in a drag hold, and the drag and turn of the pair.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800D2338(uint8_t* rdram, xlate_context* ctx); // () the held participant's move routine
void func_800D31C0(uint8_t* rdram, xlate_context* ctx); // (held, holder, held command bits) drags and turns the pair
}
