// The strike memory's learning: how far and how early a participant's
// strikes reach, folded in on the first active frame of each strike.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800CD894(uint8_t* rdram, xlate_context* ctx); // (record) learns on its first active frame
}
