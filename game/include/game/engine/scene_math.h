// The scene code's vector, matrix and angle routines beside the system
// library's matrix kit: angles in degrees through the scene's degree factor,
// row-major float matrices (element [i][j] at byte 16i + 4j). Floats after an
// address travel in a1..a3 and then on the stack as their bit patterns; an
// angle routine takes f12 (and f14) and returns f0.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_80005AD0(uint8_t* rdram, xlate_context* ctx); // () nothing
void func_80009140(uint8_t* rdram, xlate_context* ctx); // () nothing
void func_80006934(uint8_t* rdram, xlate_context* ctx); // (v, x, y, z) stores the vector
void func_80008B0C(uint8_t* rdram, xlate_context* ctx); // () builds four matrices in its own frame only
void func_80008BD0(uint8_t* rdram, xlate_context* ctx); // (M, ax, ay, az) rotation, degrees
void func_80008D34(uint8_t* rdram, xlate_context* ctx); // (M, x, y, z) translation row only
void func_80008D54(uint8_t* rdram, xlate_context* ctx); // (M, a) rotation about y, degrees
void func_80008DEC(uint8_t* rdram, xlate_context* ctx); // (M, x0, y0, z0, x1, y1, z1) facing (x1, z1)
void func_80008F60(uint8_t* rdram, xlate_context* ctx); // (M, fovy, aspect, near, far) inverse perspective
void func_80009024(uint8_t* rdram, xlate_context* ctx); // (M, x, y, z, &x', &y', &z') column-vector transform
void func_800090C8(uint8_t* rdram, xlate_context* ctx); // (M, x, y, z, &x', &z') row-vector transform, no y
void func_80009158(uint8_t* rdram, xlate_context* ctx); // (f12 angle) f0 = the angle wrapped
void func_800091FC(uint8_t* rdram, xlate_context* ctx); // (f12 a, f14 b) f0 = wrapped b - a
}
