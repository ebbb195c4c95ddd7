// The ring's twelve ropes: four sets of three drawn by one side node each,
// moved every frame as sprung strands, led by the bones that lean on them
// and by the reactions the animations start, and the four visibility words
// of the ring's sides. Records in game/engine/animation_records.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_80010B18(uint8_t* rdram, xlate_context* ctx); // () sets the four rope sets up
void func_80010C6C(uint8_t* rdram, xlate_context* ctx); // () per-frame update
void func_80010F2C(uint8_t* rdram, xlate_context* ctx); // () releases the sides' buffers
void func_800101F0(uint8_t* rdram, xlate_context* ctx); // (n, bone code, side, rope) sets or ends a contact
void func_800103B0(uint8_t* rdram, xlate_context* ctx); // (kind, side, along bits) starts a reaction
void func_80010F74(uint8_t* rdram, xlate_context* ctx); // () refreshes the visibility words
void func_800110A0(uint8_t* rdram, xlate_context* ctx); // (side) v0 = its visibility word
void func_8000FD88(uint8_t* rdram, xlate_context* ctx); // (set) builds the set's side object
void func_8000FBF0(uint8_t* rdram, xlate_context* ctx); // (buffer) writes the strip display list
void func_8000F790(uint8_t* rdram, xlate_context* ctx); // (node) x, texture coordinates, colours
void func_8000F8A4(uint8_t* rdram, xlate_context* ctx); // (vertices, set) y and z, column and strip depths
// (rope, kind, frames, along; sp+0x10 outward target, sp+0x14 vertical target)
void func_8000FF08(uint8_t* rdram, xlate_context* ctx);
void func_8000FFA8(uint8_t* rdram, xlate_context* ctx); // () applies every contact
// (side, rope, kind, frames; sp+0x10 along, +0x14 outward, +0x18 height)
void func_80010244(uint8_t* rdram, xlate_context* ctx);
void func_8000FECC(uint8_t* rdram, xlate_context* ctx); // (node) frees its buffer and list
}
