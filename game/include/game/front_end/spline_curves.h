// The front end's spline curves: the builder that solves a curve's
// coefficients into a slot, the evaluation at a time and the end test the
// camera transitions step with.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B5860(uint8_t* rdram, xlate_context* ctx); // (curve record, slot) solves the slot
void func_800B62EC(uint8_t* rdram, xlate_context* ctx); // (t, curve record, slot) f0 = the value at t
void func_800B81C0(uint8_t* rdram, xlate_context* ctx); // (curve record, t, &value, slot) v0 = -1 inside, 0 past
}
