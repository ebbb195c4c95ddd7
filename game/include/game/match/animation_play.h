// Animations on the participants: playing one through the engine's play
// record, the frame pass that hands each pose to the engine, the tracking
// angles toward the faced participant, the body points taken from the posed
// skeletons, a finished animation's stance, turn and posture, and the ids of
// a move's steps and of the situation animations.
#pragma once

#include <cstdint>

#include "game/calling.h"
#include "xlate/xlate_context.h"

extern "C" {
void func_800A0E30(uint8_t* rdram, xlate_context* ctx); // (record) no animation playing
void func_800A0E48(uint8_t* rdram, xlate_context* ctx); // (record, id, play mode) the id already playing goes on
void func_800A1024(uint8_t* rdram, xlate_context* ctx); // (record, id, play mode) plays it from frame 0
void func_800A1070(uint8_t* rdram, xlate_context* ctx); // () frame pass of the four participants
void func_800A13A4(uint8_t* rdram, xlate_context* ctx); // (index, angles) v0 1 while tracking
void func_800A1998(uint8_t* rdram, xlate_context* ctx); // () body points from the posed skeletons
void func_800A1C98(uint8_t* rdram, xlate_context* ctx); // (record) finished animation's stance, turn, posture
void func_800A1D00(uint8_t* rdram, xlate_context* ctx); // (record) end posture: zone bits and height
void func_800A1E30(uint8_t* rdram, xlate_context* ctx); // (record) v0 1 for a stance of 7 or more
void func_800A1EEC(uint8_t* rdram, xlate_context* ctx); // (record, kind, f distance as a word) v0 id
void func_800A2400(uint8_t* rdram, xlate_context* ctx); // (record, k) v0 animation of the move's step k
}

namespace brx::match {

// Animation `id` on the participant's record; the id already playing goes on.
inline void play_animation(uint8_t* rdram, xlate_context* ctx, uint32_t record, int16_t id, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, record, widened(id), mode);
}

} // namespace brx::match
