// The hit streak's timer: armed by each grounded hit, run every step, and
// the streak ends once it has run out.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800CC14C(uint8_t* rdram, xlate_context* ctx); // (record, mode 0 arm or 1 run)
}
