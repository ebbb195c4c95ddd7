// The match's angles (4096 to a turn, 0 along +z, 1024 along +x) and its
// planar geometry: wraps, conversions to and from the library sine's unit,
// headings, lengths and relations between points, sectors, facing codes,
// rotated offsets, the reach radius and the weights of a quadratic curve.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_8009F650(uint8_t* rdram, xlate_context* ctx); // (value) v0 = |value|
void func_8009F680(uint8_t* rdram, xlate_context* ctx); // (f12) f0 = |f12|
void func_8009F6C4(uint8_t* rdram, xlate_context* ctx); // (angle) v0 wrapped to -2048..2047
void func_8009F6EC(uint8_t* rdram, xlate_context* ctx); // does nothing
void func_8009F6FC(uint8_t* rdram, xlate_context* ctx); // (a, b) v0 = wrap(a + b)
void func_8009F73C(uint8_t* rdram, xlate_context* ctx); // (angle) f0 in the sine's unit
void func_8009F770(uint8_t* rdram, xlate_context* ctx); // does nothing
void func_8009F780(uint8_t* rdram, xlate_context* ctx); // (f12 in the sine's unit) v0 angle, not wrapped
void func_8009F7E8(uint8_t* rdram, xlate_context* ctx); // (angle) v0 sector 0..7, 0 gives 4
void func_8009F818(uint8_t* rdram, xlate_context* ctx); // does nothing
void func_8009F828(uint8_t* rdram, xlate_context* ctx); // (A, B) v0 sector of the heading A to B
void func_8009F8A8(uint8_t* rdram, xlate_context* ctx); // (a, b) v0 = a - b folded to -2048..2048
void func_8009F93C(uint8_t* rdram, xlate_context* ctx); // (A, B, out) out = B - A
void func_8009F988(uint8_t* rdram, xlate_context* ctx); // (f12 x, f14 z) v0 heading
void func_8009F9E0(uint8_t* rdram, xlate_context* ctx); // (f12 x, f14 z) f0 planar length
void func_8009FA2C(uint8_t* rdram, xlate_context* ctx); // (f12 x, f14 z, length out, heading out)
void func_8009FA94(uint8_t* rdram, xlate_context* ctx); // (angle, length as a float word, out)
void func_8009FB1C(uint8_t* rdram, xlate_context* ctx); // (A, B, steps, out) planar step toward B
void func_8009FB94(uint8_t* rdram, xlate_context* ctx); // (A, B, PlanarRelation or 0) f0 distance
void func_8009FC64(uint8_t* rdram, xlate_context* ctx); // (A, B, UprightRelationXY or 0) f0 distance
void func_8009FD34(uint8_t* rdram, xlate_context* ctx); // (A, B, UprightRelationYZ or 0) f0 distance
void func_8009FE04(uint8_t* rdram, xlate_context* ctx); // (A, B, limit float word, out) v0 1 within
void func_8009FE78(uint8_t* rdram, xlate_context* ctx); // the same in the x-y plane
void func_8009FEEC(uint8_t* rdram, xlate_context* ctx); // (record a, record b) v0 facing code
void func_800A000C(uint8_t* rdram, xlate_context* ctx); // (base, offset, angle, out) rotated offset
void func_800A0100(uint8_t* rdram, xlate_context* ctx); // (A, B, heading) f0 reach radius toward B
void func_800A0220(uint8_t* rdram, xlate_context* ctx); // (f12 t, out) three curve weights
}

namespace brx::match {

// Bits of the facing code: whether b lies within a quarter turn of a's
// facing, and whether a lies within one of b's.
enum class Facing : uint32_t { a_faces_b = 0x1, b_behind_a = 0x2, b_faces_a = 0x4, a_behind_b = 0x8 };

} // namespace brx::match
