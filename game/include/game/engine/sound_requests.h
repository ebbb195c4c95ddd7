// The game's controls over its two audio-library players: the music player
// (one song at a time from the song table, a music volume scaled by the
// music level, a stereo switch over the percussion pans) and the sound-effect
// player, driven through 12-byte voice records the caller keeps (layout in
// game/engine/audio_records.h). Releasing a voice goes to the sound request
// thread, which frees the player slot once the sound has stopped.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Music ----
// Music set-up: creates the music player on bank 0 of the music bank file,
// loads the song table and takes the song buffer from the audio heap.
void func_80003BC8(uint8_t* rdram, xlate_context* ctx);
// a0 = song number: loads and plays it; v0 = the number, or -1 when it is not
// below the song count (or the song does not fit the song buffer).
void func_80003D00(uint8_t* rdram, xlate_context* ctx);
// Stops the music when it is playing.
void func_80003DD0(uint8_t* rdram, xlate_context* ctx);
// v0 = the music player's state (1 = playing).
void func_80003E08(uint8_t* rdram, xlate_context* ctx);
// a0 = music volume (s16): clamped to 0 or 4,096 .. 25,600, stored and
// applied; v0 = the stored volume.
void func_80003B6C(uint8_t* rdram, xlate_context* ctx);
// Gives the music player the music volume scaled by the music level.
void func_80003E6C(uint8_t* rdram, xlate_context* ctx);
// v0 = the music volume.
void func_80003BBC(uint8_t* rdram, xlate_context* ctx);
// a0 = music level (signed byte): a level of 0 or more is stored and applied.
void func_80003E2C(uint8_t* rdram, xlate_context* ctx);
// v0 = the music level.
void func_80003E60(uint8_t* rdram, xlate_context* ctx);
// Saves the sample pans of the music bank's percussion sounds.
void func_80004448(uint8_t* rdram, xlate_context* ctx);
// a0 = stereo flag (s16): 0 centres the percussion pans, anything else
// restores the saved ones; the current setting again changes nothing.
void func_800044A4(uint8_t* rdram, xlate_context* ctx);

// ---- Sound effects ----
// Sound-effect set-up: creates the sound player, picks the effect instrument
// and fills the request pool.
void func_80003ECC(uint8_t* rdram, xlate_context* ctx);
// a0 = voice: no handle, pitch 0.5, centred, no effect mix, the music volume.
void func_800041B4(uint8_t* rdram, xlate_context* ctx);
// a0 = voice, a1 = sound number: allocates a player slot for that sound of the
// effect instrument, unless the number is out of range or the voice has one.
void func_800041E4(uint8_t* rdram, xlate_context* ctx);
// a0 = voice: hands its priority, effect mix, pitch, pan and volume (scaled
// by the sound-effect level) to its sound.
void func_80004290(uint8_t* rdram, xlate_context* ctx);
// a0 = voice: func_80004290, then plays the sound.
void func_80004348(uint8_t* rdram, xlate_context* ctx);
// a0 = voice: stops its sound and sets its volume to 0; the handle stays.
void func_80004388(uint8_t* rdram, xlate_context* ctx);
// a0 = voice: hands its handle to the sound request thread and clears it.
void func_80004248(uint8_t* rdram, xlate_context* ctx);
// a0 = sound handle (s16): posts it to the sound request queue, blocking.
void func_80004180(uint8_t* rdram, xlate_context* ctx);
// a0 = voice with a handle: v0 = the player's state of its sound.
void func_800043D4(uint8_t* rdram, xlate_context* ctx);
// a0 = sound-effect level (signed byte): a level of 0 or more is stored.
void func_8000441C(uint8_t* rdram, xlate_context* ctx);
// v0 = the sound-effect level.
void func_8000443C(uint8_t* rdram, xlate_context* ctx);

// ---- The sound request thread ----
// Its body (thread id 11, priority 6); never returns.
void func_80004078(uint8_t* rdram, xlate_context* ctx);
// v0 = a record taken from the free list (next 0, handle -1), 0 when none.
void func_80003FB0(uint8_t* rdram, xlate_context* ctx);
// a0 = sound handle: puts a request for it at the front of the pending list.
void func_80003FD4(uint8_t* rdram, xlate_context* ctx);
// a0 = pending record: returns it to the free list; v0 = the record that
// followed it.
void func_80004010(uint8_t* rdram, xlate_context* ctx);
}
