// The system library's matrix kit: float matrix builders, product, point
// transform and normalisation, the conversions to and from the RSP's
// fixed-point form, and a fixed-point twin of each builder.
//
// Float matrix: 16 floats, row-major, element [i][j] at byte 16i + 4j; points
// are row vectors, so row 3 holds the translation.
// Fixed-point matrix: the 16 elements as 16.16 values, the high halves of all
// 16 in the first 32 bytes and the low halves in the last 32, each half in
// row-major order.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace brx::syslib {

inline constexpr uint32_t kMatrixBytes = 64;
inline constexpr uint32_t kFixedMatrixLowHalves = 32;

constexpr uint32_t matrix_element(uint32_t row, uint32_t column) { return 16 * row + 4 * column; }

} // namespace brx::syslib

extern "C" {
// Float builders. Floats after the matrix address travel in a1..a3 and then
// on the stack, as their bit patterns.
void func_80013310(uint8_t* rdram, xlate_context* ctx); // (M) identity
void func_80013170(uint8_t* rdram, xlate_context* ctx); // (M, x, y, z) translation
void func_8001C710(uint8_t* rdram, xlate_context* ctx); // (M, x, y, z) scale
void func_8001C350(uint8_t* rdram, xlate_context* ctx); // (M, roll, pitch, heading) rotation, degrees
void func_8001C4F0(uint8_t* rdram, xlate_context* ctx); // (M, roll, pitch, heading, s, x, y, z) position
void func_8001C020(uint8_t* rdram, xlate_context* ctx); // (M, eye, target, up) view
void func_8001BD90(uint8_t* rdram, xlate_context* ctx); // (M, u16* norm, fovy, aspect, near, far, scale)
void func_8001C7B0(uint8_t* rdram, xlate_context* ctx); // (M, left, right, bottom, top, near, far, scale)

void func_800139F0(uint8_t* rdram, xlate_context* ctx); // (A, B, R) R = A x B, R may be A or B
void func_80013950(uint8_t* rdram, xlate_context* ctx); // (M, x, y, z, &x', &y', &z') point transform
void func_80013B60(uint8_t* rdram, xlate_context* ctx); // (&x, &y, &z) scale to length 1

void func_80013210(uint8_t* rdram, xlate_context* ctx); // (float M, fixed M) float to fixed
void func_800133C8(uint8_t* rdram, xlate_context* ctx); // (fixed M, float M) fixed to float

// Fixed-point twins: the same arguments with a fixed matrix in place of M.
void func_80013398(uint8_t* rdram, xlate_context* ctx); // identity
void func_800131B8(uint8_t* rdram, xlate_context* ctx); // translation
void func_8001C764(uint8_t* rdram, xlate_context* ctx); // scale
void func_8001C49C(uint8_t* rdram, xlate_context* ctx); // rotation
void func_8001C6A0(uint8_t* rdram, xlate_context* ctx); // position
void func_8001C2D8(uint8_t* rdram, xlate_context* ctx); // view
void func_8001BFC0(uint8_t* rdram, xlate_context* ctx); // perspective
void func_8001C904(uint8_t* rdram, xlate_context* ctx); // orthographic
}
