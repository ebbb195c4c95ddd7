// The catching strike: a move that links the first participant it touches
// in its window to the mover instead of hitting it.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800CDD70(uint8_t* rdram, xlate_context* ctx); // () the move routine
}
