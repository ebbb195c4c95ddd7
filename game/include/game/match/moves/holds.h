// The holder's routines of a hold; the outcome bits they collect in the
// holder's +0x350 are moves/hold_outcome.h's.
#pragma once

#include <cstdint>

#include "game/match/moves/hold_outcome.h"
#include "xlate/xlate_context.h"

extern "C" {
void func_800CF860(uint8_t* rdram, xlate_context* ctx); // () move routine: the holder of a plain hold
void func_800D1DF0(uint8_t* rdram, xlate_context* ctx); // () move routine: the holder of a drag hold
}
