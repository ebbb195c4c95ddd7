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
}
