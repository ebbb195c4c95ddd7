// The paired hold: the leader grips and steers its partner, the partner
// mashes to escape, and a third participant's interference knocks down
// either side.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800DC4E0(uint8_t* rdram, xlate_context* ctx); // () move routine: the leader
void func_800DCB80(uint8_t* rdram, xlate_context* ctx); // () move routine: the partner
}
