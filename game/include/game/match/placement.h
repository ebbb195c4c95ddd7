// Where the moves put participants: the arena side of a point, the relation
// of two participants, turning toward a heading, steps toward a point, the
// ray to the arena square, the corner in reach, the side chosen with the
// direction pad, a carried pair, a curved path around another participant
// and the fixed slides of a few animations.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A5D70(uint8_t* rdram, xlate_context* ctx); // (point) v0 arena side 0..3
void func_800A5658(uint8_t* rdram, xlate_context* ctx); // (A, B, heading out or 0, distance out or 0)
void func_800A56E0(uint8_t* rdram, xlate_context* ctx); // (record, target, step, sp+0x10 64-bit flags) v0 1 reached
void func_800A57D8(uint8_t* rdram, xlate_context* ctx); // (record, target point, frames) per-frame shift
void func_800A581C(uint8_t* rdram, xlate_context* ctx); // (record) onto its body point 1
void func_800A37F8(uint8_t* rdram, xlate_context* ctx); // (point, heading, out) v0 side of the square's point
void func_800A52D8(uint8_t* rdram, xlate_context* ctx); // (record, point or 0, mode) v0 corner in reach, -1
void func_800A5C08(uint8_t* rdram, xlate_context* ctx); // (record, direction bits) v0 side 0..3
void func_800A30F8(uint8_t* rdram, xlate_context* ctx); // (carrier, carried, command bits)
void func_800A3390(uint8_t* rdram, xlate_context* ctx); // (around, traveller, target, three points) v0 frames
void func_800A365C(uint8_t* rdram, xlate_context* ctx); // (record, three points) one frame, v0 1 placed
void func_800A5F00(uint8_t* rdram, xlate_context* ctx); // (record) the slide of its animation's frame
}
