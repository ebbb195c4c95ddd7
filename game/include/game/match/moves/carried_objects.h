// Objects the participants pick up, carry and drop: the reset at match
// start, the falling and slot passes of every frame, the release, the search
// for a record to hand out, the reach of a carried object and the pick-up.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800D7DC0(uint8_t* rdram, xlate_context* ctx); // () every record free
void func_800D7EEC(uint8_t* rdram, xlate_context* ctx); // () falling objects sink, freed below 0
void func_800D8028(uint8_t* rdram, xlate_context* ctx); // () each record to its effect slot
void func_800D8094(uint8_t* rdram, xlate_context* ctx); // (record) drops what it carries
void func_800D8210(uint8_t* rdram, xlate_context* ctx); // (carrier, out) x, radius, z of its object's reach
void func_800D8980(uint8_t* rdram, xlate_context* ctx); // v0 a free record to hand out, -1
void func_800D85A8(uint8_t* rdram, xlate_context* ctx); // () the pick-up move
}
