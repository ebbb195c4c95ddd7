// The charged strike: the move routine, its choice of strike animation and
// its contact search.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C5210(uint8_t* rdram, xlate_context* ctx); // (striker) v0 index reached, -1 none
void func_800C56DC(uint8_t* rdram, xlate_context* ctx); // () the move routine
void func_800C5C7C(uint8_t* rdram, xlate_context* ctx); // (striker, opponent, directions, heading to it)
}
