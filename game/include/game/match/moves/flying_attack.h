// The flying attack launched from the high corner: the turn to the launch
// heading, the jump along the aimed path with its contact test in the air,
// and the landing as a hit, a miss, a hold or the downed target's counter.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800BFD00(uint8_t* rdram, xlate_context* ctx); // () one frame of its step machine
}
