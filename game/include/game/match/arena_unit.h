// The match's copy of the arena scene unit, over its own address set
// (game/arena_unit/arena_records.h): built by the match set-up, stepped
// every frame, released when the match ends.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_80091100(uint8_t* rdram, xlate_context* ctx); // (variant, arena index) builds the arena
void func_800917B0(uint8_t* rdram, xlate_context* ctx); // () the ring objects and nodes
void func_800916B4(uint8_t* rdram, xlate_context* ctx); // () per frame: func_80091A34
void func_80091A34(uint8_t* rdram, xlate_context* ctx); // () the ring shows the other object
void func_800916D4(uint8_t* rdram, xlate_context* ctx); // () releases the arena
void func_80091ABC(uint8_t* rdram, xlate_context* ctx); // () releases the ring objects
}
