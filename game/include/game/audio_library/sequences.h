// The music routines: the compact sequence reader, the sequence player with
// its channels and voice states, and its MIDI messages.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {

// ---- Compact sequence reader ----
// Sets up the CompactSequence a0 over the song data at a1.
void func_80015A3C(uint8_t* rdram, xlate_context* ctx);
// Stores the ticks to the next event at a1; v0 = 1, or 0 with no track left.
void func_80015E2C(uint8_t* rdram, xlate_context* ctx);
// Reads the next event of the sequence a0 into the AudioEvent a1.
void func_80015744(uint8_t* rdram, xlate_context* ctx);
// v0 = the next byte of track a1, back-references expanded.
void func_80015620(uint8_t* rdram, xlate_context* ctx);
// v0 = the next variable-length number of track a1.
void func_800156E4(uint8_t* rdram, xlate_context* ctx);
// Saves the position of the sequence a0 into the SequenceMarker a1.
void func_800154E0(uint8_t* rdram, xlate_context* ctx);
// Restores the position of the sequence a0 from the SequenceMarker a1.
void func_80015580(uint8_t* rdram, xlate_context* ctx);
// Builds in the marker a1 the position just before the first event at or after tick a2.
void func_80015B50(uint8_t* rdram, xlate_context* ctx);
// v0 = the tick count.
void func_80015CBC(uint8_t* rdram, xlate_context* ctx);
// v0 = the ticks of a1 seconds (f32 bits) at the tempo a2.
void func_80015CC4(uint8_t* rdram, xlate_context* ctx);
// f0 = the seconds of a1 ticks at the tempo a2.
void func_80015DC0(uint8_t* rdram, xlate_context* ctx);

// ---- Channels and voice states ----
void func_8001ED60(uint8_t* rdram, xlate_context* ctx); // (player, instrument, channel)
void func_8001EDB4(uint8_t* rdram, xlate_context* ctx); // (player, channel): performance values reset
void func_8001EE34(uint8_t* rdram, xlate_context* ctx); // (player, bank): every channel set from it
void func_800204A4(uint8_t* rdram, xlate_context* ctx); // (player): every channel cleared
void func_8001EEE8(uint8_t* rdram, xlate_context* ctx); // empty
void func_8001EEF0(uint8_t* rdram, xlate_context* ctx); // (voice state, time) v0 = rest of the segment
void func_8001EF14(uint8_t* rdram, xlate_context* ctx); // (voice state, player) v0 = volume
void func_8001F334(uint8_t* rdram, xlate_context* ctx); // (voice state, player) v0 = pan
void func_8001EF9C(uint8_t* rdram, xlate_context* ctx); // (player, SynthVoice, release time)
void func_8001F0C8(uint8_t* rdram, xlate_context* ctx); // (player, SynthVoice, kill time) v0 = 1: kill
void func_8001F170(uint8_t* rdram, xlate_context* ctx); // (player, SynthVoice): state back to the free list
void func_8001F37C(uint8_t* rdram, xlate_context* ctx); // (player, key, channel) v0 = held state or 0
void func_8001F3F0(uint8_t* rdram, xlate_context* ctx); // (player, key, velocity, channel) v0 = new state
void func_8001F460(uint8_t* rdram, xlate_context* ctx); // (player, key, velocity, channel) v0 = Sound
void func_800203A0(uint8_t* rdram, xlate_context* ctx); // (player, voice state): oscillators stopped

// ---- Sequence player ----
void func_80015330(uint8_t* rdram, xlate_context* ctx); // (player, config)
void func_800154A0(uint8_t* rdram, xlate_context* ctx); // (player, bank)
void func_80015FA0(uint8_t* rdram, xlate_context* ctx); // (player, sequence)
void func_80015FE0(uint8_t* rdram, xlate_context* ctx); // (player): play
void func_80016020(uint8_t* rdram, xlate_context* ctx); // (player): stop
void func_80016050(uint8_t* rdram, xlate_context* ctx); // (player, volume)
void func_80016010(uint8_t* rdram, xlate_context* ctx); // (player) v0 = state
void func_80014D1C(uint8_t* rdram, xlate_context* ctx); // (player) v0 = microseconds to the next call
void func_80014270(uint8_t* rdram, xlate_context* ctx); // (player): next sequence reference
void func_800142E0(uint8_t* rdram, xlate_context* ctx); // (player, tempo f32 in f12)
void func_8001431C(uint8_t* rdram, xlate_context* ctx); // player in s7, event in a1
void func_800144EC(uint8_t* rdram, xlate_context* ctx); // player in s2, event in t0
}

extern "C" {

// ---- MIDI-file reader ----
void func_80026288(uint8_t* rdram, xlate_context* ctx); // (sequence, file, length): set-up
void func_80025DD4(uint8_t* rdram, xlate_context* ctx); // (sequence, AudioEvent): the next event
void func_800261B0(uint8_t* rdram, xlate_context* ctx); // (sequence, &delta) v0 = 1 with the next delta
void func_80025D88(uint8_t* rdram, xlate_context* ctx); // (sequence) v0 = a variable-length number
void func_80026208(uint8_t* rdram, xlate_context* ctx); // (sequence) v0 = a big-endian word
void func_80026258(uint8_t* rdram, xlate_context* ctx); // (sequence) v0 = a big-endian halfword
void func_80025D40(uint8_t* rdram, xlate_context* ctx); // (sequence, marker): position saved
void func_80025D5C(uint8_t* rdram, xlate_context* ctx); // (sequence, marker): position restored
void func_80025D78(uint8_t* rdram, xlate_context* ctx); // (sequence) v0 = ticks of the last event
void func_80025F58(uint8_t* rdram, xlate_context* ctx); // (sequence, marker, ticks): marker at a tick
void func_8002615C(uint8_t* rdram, xlate_context* ctx); // (sequence, ticks, tempo) f0 = seconds
void func_80026078(uint8_t* rdram, xlate_context* ctx); // (sequence, seconds f32 bits, tempo) v0 = ticks
void func_80025D80(uint8_t* rdram, xlate_context* ctx); // does nothing
}

extern "C" {

// ---- MIDI-file player ----
void func_80020514(uint8_t* rdram, xlate_context* ctx); // (player, SequencePlayerConfig)
void func_8001FD7C(uint8_t* rdram, xlate_context* ctx); // (player) v0 = microseconds to the next call
void func_8001F55C(uint8_t* rdram, xlate_context* ctx); // event in a0, player in s1
void func_8001F1E0(uint8_t* rdram, xlate_context* ctx); // (player): next sequence event posted
void func_8001F2BC(uint8_t* rdram, xlate_context* ctx); // (event, player): tempo meta event
}
