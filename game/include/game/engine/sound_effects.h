// The game's sound-effect front end, music changer and rumble patterns:
// three-voice rings (entity rings 0..3, the effect ring, the stereo ring)
// over the audio manager's voices, the entity event sounds with their rumble
// and crowd rules, the music request with its fade, and the per-port rumble
// pulse patterns with their per-frame driver. Records in
// game/engine/entity_records.h and game/engine/sound_requests_records.h.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
// ---- Rings ----
// Initialises the effect and stereo rings.
void func_8000D888(uint8_t* rdram, xlate_context* ctx);
// Releases the handles of the effect and stereo rings.
void func_8000D908(uint8_t* rdram, xlate_context* ctx);
// a0 = entity (s16): initialises its ring.
void func_8000DD24(uint8_t* rdram, xlate_context* ctx);
// a0 = entity (s16): releases its ring's handles.
void func_8000DDAC(uint8_t* rdram, xlate_context* ctx);
// a0 = voice, a1 = sound number (s16), a2 = volume percent, a3 = pitch
// percent (u8): volume, pitch, centre pan, no mix, priority 5.
void func_8000D66C(uint8_t* rdram, xlate_context* ctx);

// ---- Plays and stops ----
// a0 = effect id (s16): plays on the effect ring at priority 7.
void func_8000D978(uint8_t* rdram, xlate_context* ctx);
// a0 = sound number (s16): plays 0..190 on the effect ring; v0 = 1 when it
// was one of them, else 0.
void func_8000D77C(uint8_t* rdram, xlate_context* ctx);
// Stops the effect ring's most recent sounding voice.
void func_8000DAC4(uint8_t* rdram, xlate_context* ctx);
// a0 = effect id (s16): plays on the stereo ring, panned by sound number.
void func_8000DB2C(uint8_t* rdram, xlate_context* ctx);
// Stops the stereo ring's most recent sounding voice.
void func_8000DCBC(uint8_t* rdram, xlate_context* ctx);
// a0 = entity (s16), a1 = sound number below 256 or event id from 256 (s16).
void func_8000DE1C(uint8_t* rdram, xlate_context* ctx);
// a0 = entity (s16): stops its ring's most recently started voice.
void func_8000E11C(uint8_t* rdram, xlate_context* ctx);
// Counts the crowd down; v0 = the crowd active flag.
void func_8000E180(uint8_t* rdram, xlate_context* ctx);
// a0 = entity (s16), a1 = column (s16): v0 = the entity's sound id there.
void func_8000E1B8(uint8_t* rdram, xlate_context* ctx);

// ---- Music ----
// a0 = song (s16), a1 = steps (s16): fades the playing song out over the
// calls of the same request, then starts the song at the level before.
void func_8000E218(uint8_t* rdram, xlate_context* ctx);

// ---- Rumble ----
// a0 = port (s8), a1 = pulses, a2 = on frames, a3 = off frames.
void func_8000E5A4(uint8_t* rdram, xlate_context* ctx);
// Clears the four patterns and the four enable bytes.
void func_8000E3BC(uint8_t* rdram, xlate_context* ctx);
// Clears each pattern and stops each port's motor.
void func_8000E430(uint8_t* rdram, xlate_context* ctx);
// a0 = hold (s16): advances the patterns by one frame while hold is 0.
void func_8000E498(uint8_t* rdram, xlate_context* ctx);
}
