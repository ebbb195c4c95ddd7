// Who a move touches this frame: the candidates of a contact search, and the
// test of the move's striking body points against theirs.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C98B8(uint8_t* rdram, xlate_context* ctx); // (mover, selector) v0 index touched, -1 none
void func_800CA318(uint8_t* rdram, xlate_context* ctx); // (mover, selector, list) the candidates, 0xFF after
}
