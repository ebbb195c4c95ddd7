// The side approach moves: the side turn's and the four-side move's mover and
// partner routines.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800DA440(uint8_t* rdram, xlate_context* ctx); // move routine: the side turn's mover
void func_800DAAF0(uint8_t* rdram, xlate_context* ctx); // move routine: the side turn's partner
void func_800DAF50(uint8_t* rdram, xlate_context* ctx); // move routine: the four-side move's mover
void func_800DB46C(uint8_t* rdram, xlate_context* ctx); // move routine: the four-side move's partner
}
