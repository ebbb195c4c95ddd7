// The edge and corner handlers: crossing the edge, falling over it, sent
// into a corner and running into one.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A8F94(uint8_t* rdram, xlate_context* ctx); // crossing the edge, with the special exit
void func_800A9A58(uint8_t* rdram, xlate_context* ctx); // falling over the edge, one landing try
void func_800A9F84(uint8_t* rdram, xlate_context* ctx); // sent into a corner: stuck, struggle free
void func_800AA3F8(uint8_t* rdram, xlate_context* ctx); // running into a corner
}
