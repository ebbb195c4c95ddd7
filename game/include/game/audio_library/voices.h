// The synthesizer's voice calls: the client list, the choice and stealing
// of physical voices, and the calls that change a voice by posting
// ParamUpdates to its channel knob at the current parameter sample time.
#pragma once

#include <cstdint>

#include "xlate/record.h"
#include "xlate/xlate_context.h"

namespace brx::audiolib {

// `VoiceConfig`, what an allocation copies into the SynthVoice.
struct VoiceConfig {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<int16_t, 0x00> priority{};
    static constexpr xlate::Field<int16_t, 0x02> effect_bus{};
    static constexpr xlate::Field<uint8_t, 0x04> unity_pitch{};
};

// A stolen voice's later updates wait this long behind the old sound; the
// old sound fades over the ramp and stops at the offset.
inline constexpr int32_t kStealOffset = 512;
inline constexpr int32_t kStealRamp = 448;

} // namespace brx::audiolib

extern "C" {

// Links the client a1 at the front of the Synthesizer a0's list.
void func_800209E0(uint8_t* rdram, xlate_context* ctx);
// Empties the Synthesizer a0's client list.
void func_8001ED50(uint8_t* rdram, xlate_context* ctx);
// Chooses a PhysicalVoice for the priority a2 into the word at a1; v0 = 1
// when it was stolen.
void func_80020C90(uint8_t* rdram, xlate_context* ctx);
// Allocates a physical voice to the SynthVoice a1 with the VoiceConfig a2;
// v0 = 1 when one was assigned.
void func_80020D78(uint8_t* rdram, xlate_context* ctx);
// Frees the SynthVoice a1's physical voice.
void func_80020AB0(uint8_t* rdram, xlate_context* ctx);
// Starts the wave table a2 on the SynthVoice a1.
void func_80021130(uint8_t* rdram, xlate_context* ctx);
// Starts the wave table a2 with pitch (f32 bits a3), volume, pan, effect
// mix and ramp microseconds at sp+16..28.
void func_80020F10(uint8_t* rdram, xlate_context* ctx);
// Stops the SynthVoice a1.
void func_80020A30(uint8_t* rdram, xlate_context* ctx);
// Volume a2 over a3 microseconds.
void func_80020B60(uint8_t* rdram, xlate_context* ctx);
// Pitch ratio (f32 bits a2).
void func_80020C00(uint8_t* rdram, xlate_context* ctx);
// Pan a2 (a byte).
void func_80021000(uint8_t* rdram, xlate_context* ctx);
// Effect mix a2 (a byte).
void func_80021090(uint8_t* rdram, xlate_context* ctx);
// f0 = the pitch ratio of a0 cents.
void func_80020EC0(uint8_t* rdram, xlate_context* ctx);
// v0 = 1 when the audio interface's buffer queue is full: never here.
void func_800211C0(uint8_t* rdram, xlate_context* ctx);
}
