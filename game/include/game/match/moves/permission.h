// The teams rule's permission test and the per-participant counters around
// it: the out-of-place count, the dispatcher's two timers, the reference
// health and the CPU's hand-over decision.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800DD200(uint8_t* rdram, xlate_context* ctx); // (record) 1 when it may act freely now
void func_800DD368(uint8_t* rdram, xlate_context* ctx); // (record) 1 when out of place for too long
void func_800DD5E8(uint8_t* rdram, xlate_context* ctx); // (record) counts its out-of-place frames
void func_800DD6C4(uint8_t* rdram, xlate_context* ctx); // (record) counts its active frames
void func_800DD74C(uint8_t* rdram, xlate_context* ctx); // () takes every participant's reference health
void func_800DD7B8(uint8_t* rdram, xlate_context* ctx); // (record) 1 when the CPU hands over to its partner
}
