// The game's audio manager: the audio library's set-up at start-up (heap,
// synthesizer, banks, players, frames), the audio manager thread that builds
// one audio frame per retrace and hands it to the audio interface at the next,
// and the sample cache through which the synthesizer reads sample data from
// ROM. Records and addresses in game/engine/audio_records.h; the library's
// routines are called through its group headers.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// Audio set-up, once from the main thread: the audio heap and synthesizer at
// 22,050 Hz, the frame sizes, the sample cache, both banks, both players,
// three frames and two command lists; then starts the audio manager thread
// (id 2, priority 100) and the sound request thread (id 11, priority 6).
void func_80003700(uint8_t* rdram, xlate_context* ctx);
// The audio manager thread's body; never returns.
void func_8000455C(uint8_t* rdram, xlate_context* ctx);
// a0 = AudioFrame: builds the frame's command list and submits its task;
// v0 = 1 when submitted, 0 when the library wrote no commands.
void func_80004750(uint8_t* rdram, xlate_context* ctx);
// a0 = AudioFrame whose task has finished: reads the queued output length.
void func_800048E4(uint8_t* rdram, xlate_context* ctx);
// Start of a frame: frees the cache lines two frames have not used, clears
// the frame's read count and counts the frame.
void func_80004AF0(uint8_t* rdram, xlate_context* ctx);
// a0 = address of a word: the synthesizer's read-callback factory. Sets the
// cache up on its first call, stores the cache state through a0;
// v0 = kSampleReadCallback.
void func_80004AB8(uint8_t* rdram, xlate_context* ctx);
// a0 = ROM address, a1 = length: v0 = the physical RDRAM address where the
// range can be read, from a cache line (loaded now when none holds it).
void func_80004934(uint8_t* rdram, xlate_context* ctx);
}
