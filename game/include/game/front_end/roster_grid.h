// The roster grid of screens 23 and 24, filled from the current page, and
// the availability mask of the lockable roster records.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B1964(uint8_t* rdram, xlate_context* ctx); // (screen, direction) fill, refresh or empty the grid
void func_800B17B4(uint8_t* rdram, xlate_context* ctx); // (id) v0 = -1 available, 0 locked
void func_800B1808(uint8_t* rdram, xlate_context* ctx); // (id) makes a lockable record available
void func_800B18D0(uint8_t* rdram, xlate_context* ctx); // (bits) v0 = 1 when a record became available
void func_800B1854(uint8_t* rdram, xlate_context* ctx); // (group) v0 = series bits set in the group
void func_800B18C8(uint8_t* rdram, xlate_context* ctx); // () v0 = 0
}
