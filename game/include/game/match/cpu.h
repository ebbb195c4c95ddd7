// The computer-controlled participants: the context set-up and the per-frame
// entry, what the CPU participant sees of the match, the decisions that pick
// a state, and the state routines that press the pad for it.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// Set-up and the per-frame entry.
void func_800B5590(uint8_t* rdram, xlate_context* ctx); // (participant) the context's level and skill
void func_800B5780(uint8_t* rdram, xlate_context* ctx); // (participant) one frame of the CPU participant

// Situations and perception.

// Decisions and groups.

// State routines and the helpers they share.
void func_800DF948(uint8_t* rdram, xlate_context* ctx); // (value list) v0 the value the next draw picks
void func_800E0710(uint8_t* rdram, xlate_context* ctx); // v0 code of a heading near the opponent's, or -1
void func_800E2E80(uint8_t* rdram, xlate_context* ctx); // v0 frames left of the opponent's action 61, or 0
void func_800E3608(uint8_t* rdram, xlate_context* ctx); // v0 frames left of the opponent in situation 6, or 0
void func_800E55E8(uint8_t* rdram, xlate_context* ctx); // v0 direction bits of the sector toward the opponent
void func_800E5644(uint8_t* rdram, xlate_context* ctx); // v0 direction bits along the axes toward the opponent
void func_800E2674(uint8_t* rdram, xlate_context* ctx); // state 24: the stick for one frame
void func_800E26AC(uint8_t* rdram, xlate_context* ctx); // state 25: the walk toward the opponent
void func_800E2790(uint8_t* rdram, xlate_context* ctx); // state 26: the run-up press
void func_800E2950(uint8_t* rdram, xlate_context* ctx); // state 27: the wandering walk
void func_800E2D4C(uint8_t* rdram, xlate_context* ctx); // state 28: 0x0020 timed to the opponent's action 61
void func_800E2F68(uint8_t* rdram, xlate_context* ctx); // state 29: 0x8000 timed, then state 1
void func_800E3060(uint8_t* rdram, xlate_context* ctx); // state 30: the retreat step
void func_800E3310(uint8_t* rdram, xlate_context* ctx); // state 31: 0x0010 past the opponent's marked frame
void func_800E34A8(uint8_t* rdram, xlate_context* ctx); // state 32: 0x0010 timed to the opponent in situation 6
void func_800E36EC(uint8_t* rdram, xlate_context* ctx); // state 33: the approach
void func_800E38C0(uint8_t* rdram, xlate_context* ctx); // state 34: the stick while in action 22
void func_800E3998(uint8_t* rdram, xlate_context* ctx); // state 35: the run-up to a rush or a strike
void func_800E3C64(uint8_t* rdram, xlate_context* ctx); // state 36: 0x0008 once
void func_800E3F94(uint8_t* rdram, xlate_context* ctx); // state 38: the answer to the own action 60
void func_800E45B4(uint8_t* rdram, xlate_context* ctx); // state 39: random directions
void func_800E4758(uint8_t* rdram, xlate_context* ctx); // state 40: the run from a corner
void func_800E4938(uint8_t* rdram, xlate_context* ctx); // state 41: the walk to the opponent's corner
void func_800E4B3C(uint8_t* rdram, xlate_context* ctx); // state 42: the run to the opponent's corner
void func_800E4DE0(uint8_t* rdram, xlate_context* ctx); // state 43: 0x4000 against a turned opponent
void func_800E4F8C(uint8_t* rdram, xlate_context* ctx); // state 44: the walk to the side's point
void func_800E5154(uint8_t* rdram, xlate_context* ctx); // state 45: the walk to the partner
void func_800E5330(uint8_t* rdram, xlate_context* ctx); // state 46: after the own action 10
void func_800E53BC(uint8_t* rdram, xlate_context* ctx); // state 47: the run-up into action 87
}
