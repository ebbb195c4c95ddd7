// A participant's condition as numbers for its contests: a rating that
// loads a struggle's countdown, and a situation chance in thousandths,
// rolled.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_8009E6C4(uint8_t* rdram, xlate_context* ctx); // (P, O, kind 0..6) v0 rating, never below 0
void func_8009EBF0(uint8_t* rdram, xlate_context* ctx); // (P, O, kind 0..15) v0 1 when the situation happens
}
