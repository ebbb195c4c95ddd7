// Participants on the arena floor: a shift that carries the body points
// along, the step lengths by size class and zone, the two direction masks of
// an arena side, the heading toward a corner, and the contact step that walks
// a standing participant, pushes its opponent and plays the matching
// animations.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800A2490(uint8_t* rdram, xlate_context* ctx); // (record, planar vector) shifts it and its points
void func_800A2574(uint8_t* rdram, xlate_context* ctx); // (record, out or 0, StepKind) f0 toward step
void func_800A2830(uint8_t* rdram, xlate_context* ctx); // (record, bits) v0 0 none, 1 first mask, 2 second
void func_800A28D4(uint8_t* rdram, xlate_context* ctx); // (record, corner) v0 heading toward the corner
// (P, opponent O, held bits, ContactMode, sp+0x10 distance to O) v0 edge bits
void func_800A2964(uint8_t* rdram, xlate_context* ctx);
}

namespace brx::match {

// The kinds of the step lengths: a walk, a run (twice the row), a step of
// 1.5 toward (kinds 3 and 4) and the fixed step of 8.0.
enum class StepKind : uint32_t { walk = 0, run = 2, carry = 3, short_step = 4, fixed = 5 };
// Modes of the contact step: 0 walks with its follow-up, 1 takes an eighth of
// a step; any other skips the follow-up too.
enum class ContactMode : uint32_t { walk = 0, slow = 1 };

} // namespace brx::match
