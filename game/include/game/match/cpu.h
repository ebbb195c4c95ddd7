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
void func_800B5A8C(uint8_t* rdram, xlate_context* ctx); // the decision of state 0
void func_800B5C48(uint8_t* rdram, xlate_context* ctx); // both in one zone, or own inside and opponent on the edge
void func_800B6010(uint8_t* rdram, xlate_context* ctx); // own inside, opponent neither inside nor on the edge
void func_800B6238(uint8_t* rdram, xlate_context* ctx); // own on the edge, opponent neither
void func_800B6290(uint8_t* rdram, xlate_context* ctx); // own on the edge, opponent inside
void func_800B6388(uint8_t* rdram, xlate_context* ctx); // own neither, opponent inside
void func_800B6428(uint8_t* rdram, xlate_context* ctx); // own neither, opponent on the edge
void func_800B649C(uint8_t* rdram, xlate_context* ctx); // v0 the opponent's situation as the CPU reads it
void func_800B6598(uint8_t* rdram, xlate_context* ctx); // v0 1 when it sent the participant back in
void func_800B665C(uint8_t* rdram, xlate_context* ctx); // v0 1 when it pressed 0x0001 (all at once)
void func_800B67A0(uint8_t* rdram, xlate_context* ctx); // v0 1 when it pressed 0x0001 (teams)
void func_800B6968(uint8_t* rdram, xlate_context* ctx); // against opponent situation 10
void func_800B6AD0(uint8_t* rdram, xlate_context* ctx); // against opponent situation 6
void func_800B6B78(uint8_t* rdram, xlate_context* ctx); // against opponent situation 8
void func_800B6D9C(uint8_t* rdram, xlate_context* ctx); // against opponent situations 9 and 13
void func_800B6EEC(uint8_t* rdram, xlate_context* ctx); // against opponent situation 11
void func_800B6FFC(uint8_t* rdram, xlate_context* ctx); // against opponent situation 12
void func_800B7090(uint8_t* rdram, xlate_context* ctx); // against opponent situation 14
void func_800B71A0(uint8_t* rdram, xlate_context* ctx); // against opponent situation 17, at a corner
void func_800DF298(uint8_t* rdram, xlate_context* ctx); // (list) sets the state a roll picks from a choice list

// State routines and the helpers they share.
}
