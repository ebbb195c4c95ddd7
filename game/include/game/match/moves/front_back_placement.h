// The front or back placement: the mover's and the opponent's routines, the
// choice between the own move and the reversal, and the opponent's presses.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800D09BC(uint8_t* rdram, xlate_context* ctx); // move routine: the mover
void func_800D1588(uint8_t* rdram, xlate_context* ctx); // move routine: its opponent
void func_800D1B80(uint8_t* rdram, xlate_context* ctx); // (mover, opponent) v0 1 when reversed
void func_800D1CE8(uint8_t* rdram, xlate_context* ctx); // (A, B, command bits) A's presses into B's +0x2E
}
