// The start checks a standing participant asks in turn: each keys on one
// command bit and the zones, edges and reach of the two participants, and
// starts a single action or a paired start that links both records.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B93F0(uint8_t* rdram, xlate_context* ctx); // (p, o, held, pressed, edge bits) v0 1 started
void func_800B9A94(uint8_t* rdram, xlate_context* ctx); // (p, held, pressed, edge bits) v0 1 started
void func_800B9DA0(uint8_t* rdram, xlate_context* ctx); // (p, o, held, distance) v0 1 started
void func_800B9E44(uint8_t* rdram, xlate_context* ctx); // (p, o, distance) v0 1 started the pair 0x2F/0x30
void func_800B9FE8(uint8_t* rdram, xlate_context* ctx); // (p, o, held, distance) v0 1 started
void func_800BA1E8(uint8_t* rdram, xlate_context* ctx); // (p, pressed, held, edge bits) v0 1 started
void func_800BA448(uint8_t* rdram, xlate_context* ctx); // (p, o, held, PlanarRelation) v0 1 started
void func_800BA694(uint8_t* rdram, xlate_context* ctx); // (p, o, held, PlanarRelation) an edge move or none
void func_800BA850(uint8_t* rdram, xlate_context* ctx); // (p, o, held, PlanarRelation) v0 1 started
void func_800BAA0C(uint8_t* rdram, xlate_context* ctx); // (p, o, distance) v0 1 started the pair 0x33/0x34
void func_800BAC04(uint8_t* rdram, xlate_context* ctx); // (p, o, held, PlanarRelation) v0 1 started
void func_800BADA4(uint8_t* rdram, xlate_context* ctx); // (p, o, held, PlanarRelation) v0 1 started
void func_800BB134(uint8_t* rdram, xlate_context* ctx); // (p, stick) v0 1 started
void func_800BB194(uint8_t* rdram, xlate_context* ctx); // (p) v0 1 when its corner or side +0x34 is free
}
