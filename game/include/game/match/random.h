// The match's random values: seeding its generator, the generator's next
// value, a shuffled value and a per-mille chance.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A02D4(uint8_t* rdram, xlate_context* ctx); // (n) seeds, skipping n & 15 library values
void func_800A039C(uint8_t* rdram, xlate_context* ctx); // v0 shuffled value 0..999
void func_800A0410(uint8_t* rdram, xlate_context* ctx); // (per mille) v0 1 when the draw is at most it
void func_800A0468(uint8_t* rdram, xlate_context* ctx); // v0 the generator's next value 0..999
}
