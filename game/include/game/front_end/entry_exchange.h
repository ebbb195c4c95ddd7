// The two players' exchange of their sides' entry order on the series
// screen, and the choice of the next pairing of a bracket or league.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B4F78(uint8_t* rdram, xlate_context* ctx); // () v0 = -1 stay, 0x200 back, 17 both confirmed
void func_800B4E14(uint8_t* rdram, xlate_context* ctx); // (screen record) completes finished exchanges
void func_800B4D3C(uint8_t* rdram, xlate_context* ctx); // (default) v0 = next pairing to play
void func_800B4B40(uint8_t* rdram, xlate_context* ctx); // () v0 = fewest-relations pairing, -1 none
}
