// The front end's copy of the arena scene unit, over its own address set
// (game/arena_unit/arena_records.h). Nothing in the front end calls it.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800C1C20(uint8_t* rdram, xlate_context* ctx); // (variant, arena index) builds the arena
void func_800C22D0(uint8_t* rdram, xlate_context* ctx); // () the ring objects and nodes
void func_800C21D4(uint8_t* rdram, xlate_context* ctx); // () per frame: func_800C2554
void func_800C2554(uint8_t* rdram, xlate_context* ctx); // () the ring shows the other object
void func_800C21F4(uint8_t* rdram, xlate_context* ctx); // () releases the arena
void func_800C25DC(uint8_t* rdram, xlate_context* ctx); // () releases the ring objects
}
