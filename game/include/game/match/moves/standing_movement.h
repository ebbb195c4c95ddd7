// The standing movement steps the movement state sequences: planning a walk,
// taking each step with its meetings, edge reactions and corner arrivals,
// the moves a walker may start, the corner command window, the position
// along a side, two short steps of move routines, and the side chosen with
// a direction command.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800B7430(uint8_t* rdram, xlate_context* ctx); // (p, held, target heading out) v0 1 not to walk
void func_800B7A60(uint8_t* rdram, xlate_context* ctx); // (p, held, mode 0 or 1) v0 1 started or stopped
void func_800B8214(uint8_t* rdram, xlate_context* ctx); // (p, mode) v0 1 a meeting started actions
void func_800B87DC(uint8_t* rdram, xlate_context* ctx); // (p, o, held, pressed, sp+0x10 stick)
void func_800B8DD0(uint8_t* rdram, xlate_context* ctx); // (p, mode) v0 1 in the side window / moved onto the line
void func_800B9058(uint8_t* rdram, xlate_context* ctx); // (p, o, pressed) v0 0, the corner command window
void func_800B926C(uint8_t* rdram, xlate_context* ctx); // (p) v0 0 walk ended, else onto the side line
void func_800B92D4(uint8_t* rdram, xlate_context* ctx); // (p) v0 1 moved out from its corner point
void func_800C0E10(uint8_t* rdram, xlate_context* ctx); // (p, direction bits) v0 1 when it set +0x34
}
