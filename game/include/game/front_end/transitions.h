// The front end's camera transitions: flights along a table entry's nine
// curves between two camera states, forward or backward, set at once or
// stepped every frame; the scene camera built from the pose; and the
// screens' depth ease with its sound.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B825C(uint8_t* rdram, xlate_context* ctx); // () entry 0 prepared, clocks cleared, depth -768
void func_800B85EC(uint8_t* rdram, xlate_context* ctx); // (a, b) v0 = -1 running or no entry, else 0
void func_800B84EC(uint8_t* rdram, xlate_context* ctx); // (b) outputs at the end of b's entry; v0 = -1, 0 none
void func_800B8368(uint8_t* rdram, xlate_context* ctx); // (no-camera flag) one step of the running curves
void func_800B8868(uint8_t* rdram, xlate_context* ctx); // (f12 x, f14 y, a2 z, a3 roll, pitch, heading) pose
void func_800B87D0(uint8_t* rdram, xlate_context* ctx); // (six addresses) copies out the pose
void func_800B878C(uint8_t* rdram, xlate_context* ctx); // (six addresses) copies out outputs 0..5
void func_800B8814(uint8_t* rdram, xlate_context* ctx); // (matrix) matrix of outputs 0..5
void func_800B8A04(uint8_t* rdram, xlate_context* ctx); // (frame record) scene camera from the pose
void func_800B88A4(uint8_t* rdram, xlate_context* ctx); // () one step of the screens' depth ease
}
