// The system library's single-precision sine, cosine, square root and
// arctangents. The float argument is in f12 (the two-argument arctangent takes
// its second in f14); the result is in f0.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_8001C970(uint8_t* rdram, xlate_context* ctx); // sine, radians
void func_8001CB30(uint8_t* rdram, xlate_context* ctx); // cosine, radians
void func_80013BF0(uint8_t* rdram, xlate_context* ctx); // square root
void func_80005080(uint8_t* rdram, xlate_context* ctx); // arctangent
void func_80005208(uint8_t* rdram, xlate_context* ctx); // (y, x): angle of the vector (x, y)
}
