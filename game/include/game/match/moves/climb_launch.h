// The climb at a corner: the participant climbs to the high place, waits
// there while its player holds the function buttons, strikes down at its
// opponent, then climbs down again or launches one of the flying attacks,
// picked from the opponent's state.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800BC63C(uint8_t* rdram, xlate_context* ctx); // (mover, target) v0 the flying attack's move index
void func_800BDC60(uint8_t* rdram, xlate_context* ctx); // move routine: the climb, the wait on top and the launch
}
