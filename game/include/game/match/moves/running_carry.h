// The running carry: the carrier grips its opponent, is taken to a point of
// its side, turns a quarter and runs along the side until the side's end or
// a participant ahead stops it.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800D5AF0(uint8_t* rdram, xlate_context* ctx); // move routine: the carrier (actions 0x0C, 0x0E)
void func_800D60BC(uint8_t* rdram, xlate_context* ctx); // move routine: the carried one (actions 0x0D, 0x0F)
void func_800D6418(uint8_t* rdram, xlate_context* ctx); // (carrier, opponent, direction word) v0 1 mirrored
void func_800D6760(uint8_t* rdram, xlate_context* ctx); // (carrier, opponent) v0 directions toward third ones
void func_800D6BD8(uint8_t* rdram, xlate_context* ctx); // (carrier, opponent, directions) v0 0 on, 1 end, 2 blocked
void func_800D6DC4(uint8_t* rdram, xlate_context* ctx); // (record, ignored) v0 1 someone ahead within contact
}
