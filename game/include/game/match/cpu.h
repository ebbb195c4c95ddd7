// The computer-controlled participants: the context set-up and the per-frame
// entry, what the CPU participant sees of the match, the decisions that pick
// a state, and the state routines that press the pad for it.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// Set-up and the per-frame entry.
void func_800B5590(uint8_t* rdram, xlate_context* ctx); // (participant) the context's level and skill
void func_800B5780(uint8_t* rdram, xlate_context* ctx); // one frame of the current CPU participant
void func_800DF1D4(uint8_t* rdram, xlate_context* ctx); // (state) sets the state of the context in the work words
void func_800DF244(uint8_t* rdram, xlate_context* ctx); // (state) the same, and the entry runs again this frame
void func_800DF9E8(uint8_t* rdram, xlate_context* ctx); // the routine of state 0: the decision

// Situations and perception.
void func_800DEEF0(uint8_t* rdram, xlate_context* ctx); // (participant P, CPU participant S) v0 P's situation 0..19
void func_800DF360(uint8_t* rdram, xlate_context* ctx); // (f12 value, f14 fraction) f0 the value perceived, >= 0
void func_800DF548(uint8_t* rdram, xlate_context* ctx); // the perceived values and the group bit of the context

// Decisions and groups.

// State routines and the helpers they share.
}
