// The hit-reaction and thrown states: reeling from a strike, thrown along
// or in place by the thrower's move, and the blow of the linked participant.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800AE524(uint8_t* rdram, xlate_context* ctx); // reeling: the fall once the animation runs out
void func_800AE640(uint8_t* rdram, xlate_context* ctx); // the linked one's blow, then action 0x28 at step 1
void func_800AEB30(uint8_t* rdram, xlate_context* ctx); // thrown along the thrower's path, then the fall
void func_800B0168(uint8_t* rdram, xlate_context* ctx); // thrown in place by the thrower's step 1, then the fall
}
