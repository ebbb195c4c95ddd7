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
void func_800DF948(uint8_t* rdram, xlate_context* ctx); // (value list) v0 the value the next draw picks
void func_800E0710(uint8_t* rdram, xlate_context* ctx); // v0 code of a heading near the opponent's, or -1
void func_800E2E80(uint8_t* rdram, xlate_context* ctx); // v0 frames left of the opponent's action 61, or 0
void func_800E3608(uint8_t* rdram, xlate_context* ctx); // v0 frames left of the opponent in situation 6, or 0
void func_800E55E8(uint8_t* rdram, xlate_context* ctx); // v0 direction bits of the sector toward the opponent
void func_800E5644(uint8_t* rdram, xlate_context* ctx); // v0 direction bits along the axes toward the opponent
void func_800DFA10(uint8_t* rdram,
                   xlate_context* ctx); // state 1: hold A; after action 1 or 39, on to 31, 11 or 29 on a near opponent
void func_800DFBC0(uint8_t* rdram, xlate_context* ctx); // state 2: hold A; after action 1 or 39, state 1 at phase 1
void func_800DFCD4(uint8_t* rdram,
                   xlate_context* ctx); // state 3: hold B, perhaps with every direction; after action 29 a follow-up
void func_800DFF84(uint8_t* rdram, xlate_context* ctx); // state 4: hold R for 2, 6, 10 or 14 frames
void func_800E007C(uint8_t* rdram, xlate_context* ctx); // state 5: hold C-down while the opponent can be taken
void func_800E00E0(uint8_t* rdram,
                   xlate_context* ctx); // state 6: hold B, with every direction by the strike memory in action 29
void func_800E02D4(uint8_t* rdram,
                   xlate_context* ctx); // state 7: hold C-down toward a heading, then L and R or B in action 3
void func_800E08A8(uint8_t* rdram,
                   xlate_context* ctx); // state 8: press C-down toward a drawn sector, then state 43 or 9
void func_800E0AA4(uint8_t* rdram,
                   xlate_context* ctx); // state 9: hold A with a drawn turn when the headings differ by more than 1792
void func_800E0E28(uint8_t* rdram, xlate_context* ctx); // state 10: hold R while action 45 lasts
void func_800E0EDC(uint8_t* rdram,
                   xlate_context* ctx); // state 11: hold L, then again or on to 28 or 29 on an opponent in situation 10
void func_800E10A4(uint8_t* rdram,
                   xlate_context* ctx); // state 12: hold B, or state 10 when the opponent's value is high
void func_800E122C(uint8_t* rdram,
                   xlate_context* ctx); // state 13: hold A, then press R outside while outside counts remain
void func_800E1350(uint8_t* rdram,
                   xlate_context* ctx); // state 14: in action 62, wait, then press with a picked direction
void func_800E19F4(uint8_t* rdram,
                   xlate_context* ctx); // state 15: hold C-down against the opponent's action 19, then state 2
void func_800E1B48(uint8_t* rdram, xlate_context* ctx); // state 16: reaction in situation 3
void func_800E1C8C(uint8_t* rdram, xlate_context* ctx); // state 17: reaction in situation 5
void func_800E1DF4(uint8_t* rdram, xlate_context* ctx); // state 18: reaction in situations 4, 8 and 14
void func_800E1F64(uint8_t* rdram,
                   xlate_context* ctx); // state 19: wait, then state 7 on a far opponent whose action is unchanged
void func_800E213C(uint8_t* rdram,
                   xlate_context* ctx); // state 20: hold the direction toward the opponent for the drawn frames
void func_800E2324(uint8_t* rdram,
                   xlate_context* ctx); // state 21: press C-up holding the sector of the own position, into action 85
void func_800E2498(uint8_t* rdram, xlate_context* ctx); // state 22: press C-up toward the opponent, into action 84
void func_800E25D4(uint8_t* rdram, xlate_context* ctx); // state 23: press A toward an opponent outside
void func_800E2674(uint8_t* rdram, xlate_context* ctx); // state 24: push the stick for one frame
void func_800E26AC(uint8_t* rdram, xlate_context* ctx); // state 25: hold the direction toward the opponent beyond 200
void func_800E2790(uint8_t* rdram,
                   xlate_context* ctx); // state 26: hold C-down, then press every direction in action 3 within 200
void func_800E2950(uint8_t* rdram,
                   xlate_context* ctx); // state 27: hold a drawn direction for the drawn frames, then state 7 or again
void func_800E2D4C(uint8_t* rdram,
                   xlate_context* ctx); // state 28: hold L as the opponent's action 61 ends, then watch action 83
void func_800E2F68(uint8_t* rdram,
                   xlate_context* ctx); // state 29: hold A as the opponent's action 61 ends, then state 1 at phase 1
void func_800E3060(uint8_t* rdram,
                   xlate_context* ctx); // state 30: hold C-down away from the opponent, then press every direction
void func_800E3310(uint8_t* rdram,
                   xlate_context* ctx); // state 31: hold R past the opponent's marked frame, then watch action 57
void func_800E34A8(uint8_t* rdram,
                   xlate_context* ctx); // state 32: hold R as the opponent's situation 6 ends, or state 31
void func_800E36EC(uint8_t* rdram,
                   xlate_context* ctx); // state 33: hold the direction toward the opponent until within its limit
void func_800E38C0(uint8_t* rdram, xlate_context* ctx); // state 34: push the stick, then watch action 22
void func_800E3998(uint8_t* rdram,
                   xlate_context* ctx); // state 35: hold C-down, then every direction, L and R or B in action 3
void func_800E3C64(uint8_t* rdram, xlate_context* ctx); // state 36: hold C-up once, then watch action 43
void func_800E3D18(uint8_t* rdram, xlate_context* ctx); // state 37: reaction in situation 9, with a saved command
void func_800E3F94(uint8_t* rdram, xlate_context* ctx); // state 38: in action 60, hold R, then L or B facing
void func_800E45B4(uint8_t* rdram, xlate_context* ctx); // state 39: hold drawn directions for the drawn frames
void func_800E4758(uint8_t* rdram,
                   xlate_context* ctx); // state 40: hold C-down away from the opponent at its corner, then press
void func_800E4938(uint8_t* rdram,
                   xlate_context* ctx); // state 41: hold the direction of the opponent's corner, then state 1 near it
void func_800E4B3C(uint8_t* rdram,
                   xlate_context* ctx); // state 42: hold C-down toward the opponent's corner, then every direction
void func_800E4DE0(uint8_t* rdram,
                   xlate_context* ctx); // state 43: hold B on an opponent turned away within the strike memory's reach
void func_800E4F8C(uint8_t* rdram,
                   xlate_context* ctx); // state 44: hold the direction of the own side's point for the drawn frames
void func_800E5154(uint8_t* rdram, xlate_context* ctx); // state 45: hold the direction of the partner, press C-up by it
void func_800E5330(uint8_t* rdram, xlate_context* ctx); // state 46: after action 10, state 8 at phase 1
void func_800E53BC(uint8_t* rdram,
                   xlate_context* ctx); // state 47: hold C-down, then A in action 3, or L and R after action 4
}
