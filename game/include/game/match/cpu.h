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
}
