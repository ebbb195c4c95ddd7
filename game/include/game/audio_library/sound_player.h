// The sound-effect player's routines.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {

void func_80016664(uint8_t* rdram, xlate_context* ctx); // (player, config)
void func_80016880(uint8_t* rdram, xlate_context* ctx); // (player, Sound) v0 = index or -1
void func_80016830(uint8_t* rdram, xlate_context* ctx); // (player, index): freed when stopped
void func_800167A0(uint8_t* rdram, xlate_context* ctx); // (player, index): selected
void func_800167C0(uint8_t* rdram, xlate_context* ctx); // (player) v0 = the selected state's word
void func_80016920(uint8_t* rdram, xlate_context* ctx); // (player, index, priority byte)
void func_80016AD0(uint8_t* rdram, xlate_context* ctx); // (player): play the selected sound
void func_800167E0(uint8_t* rdram, xlate_context* ctx); // (player): stop the selected sound
void func_80016A10(uint8_t* rdram, xlate_context* ctx); // (player, pan byte)
void func_80016A70(uint8_t* rdram, xlate_context* ctx); // (player, volume s16)
void func_800169B0(uint8_t* rdram, xlate_context* ctx); // (player, pitch ratio f32 bits in a1)
void func_80016950(uint8_t* rdram, xlate_context* ctx); // (player, effect mix byte)
void func_8001611C(uint8_t* rdram, xlate_context* ctx); // (player) v0 = microseconds to the next call
void func_80016090(uint8_t* rdram, xlate_context* ctx); // (queue, SoundState): its pending events removed
}
