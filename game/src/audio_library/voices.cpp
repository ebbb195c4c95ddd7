// The synthesizer's voice calls. Players own SynthVoices, ask for physical
// voices by priority and change what a voice plays only through
// ParamUpdates, which its envelope mixer applies at their sample time.
#include "game/audio_library/voices.h"

#include "commands.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/synthesizer.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/code_sections.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"

using namespace brx;
using namespace brx::audiolib;

namespace {

constexpr uint32_t kInterruptsOff = 1;

uint32_t physical_of(const uint8_t* rdram, uint32_t voice) {
    return xlate::read(rdram, voice, SynthVoice::physical);
}

// A ParamUpdate of `type` due at the parameter time plus `offset`, or 0
// when the pool is empty.
uint32_t take_update(uint8_t* rdram, xlate_context* ctx, uint32_t synth, ParamCode type, int32_t offset) {
    const uint32_t update = call(func_80016D10, rdram, ctx);
    if (update != 0) {
        xlate::write(rdram, update, ParamUpdate::next, 0);
        xlate::write(rdram, update, ParamUpdate::delta,
                     xlate::read(rdram, synth, Synthesizer::parameter_time) + offset);
        xlate::write(rdram, update, ParamUpdate::type, static_cast<int16_t>(type));
    }
    return update;
}

void hand_to_knob(uint8_t* rdram, xlate_context* ctx, uint32_t physical, uint32_t update) {
    set_parameter(rdram, ctx, xlate::read(rdram, physical, PhysicalVoice::knob), ParamCode::add_update, update);
}

// The common shape of the voice calls: nothing without a physical voice or
// a free update; `fill` writes the update's data.
template <typename Fill>
void post(uint8_t* rdram, xlate_context* ctx, uint32_t synth, uint32_t voice, ParamCode type, Fill fill) {
    const uint32_t physical = physical_of(rdram, voice);
    if (physical == 0) {
        return;
    }
    const uint32_t update =
        take_update(rdram, ctx, synth, type, xlate::read(rdram, physical, PhysicalVoice::steal_offset));
    if (update == 0) {
        return;
    }
    fill(update);
    hand_to_knob(rdram, ctx, physical, update);
}

void set_data(uint8_t* rdram, uint32_t update, uint32_t index, uint32_t value) {
    xlate::write(rdram, update, ParamUpdate::data, index, value);
}

// Takes the first voice of a list head and links it behind the allocated
// list's head; false when the list is empty.
bool take_first(uint8_t* rdram, xlate_context* ctx, uint32_t synth, uint32_t head, uint32_t result) {
    const uint32_t voice = xlate::read(rdram, head, ListLink::next);
    if (voice == 0) {
        return false;
    }
    xlate::wr_u32(rdram, result, voice);
    call(func_80013F00, rdram, ctx, voice);
    call(func_80013F30, rdram, ctx, voice, Synthesizer::allocated_voices.at(synth));
    return true;
}

} // namespace

// Client add (synthesizer a0, client a1): called from the next frame on.
extern "C" void func_800209E0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = arg(ctx, 0);
    const uint32_t client = arg(ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t mask = call(xlate::os::osSetIntMask, rdram, ctx, kInterruptsOff);
    xlate::write(rdram, client, SynthClient::sample_time, xlate::read(rdram, synth, Synthesizer::sample_count));
    xlate::write(rdram, client, SynthClient::next, xlate::read(rdram, synth, Synthesizer::clients));
    xlate::write(rdram, synth, Synthesizer::clients, client);
    call(xlate::os::osSetIntMask, rdram, ctx, mask);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800209E0, 0x50, func_800209E0);

// Client-list clear (synthesizer a0).
extern "C" void func_8001ED50(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, arg(ctx, 0), Synthesizer::clients, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001ED50, 0x10, func_8001ED50);

// Physical voice choice (synthesizer a0, result word a1, priority a2): the
// lame list, then the free list, then the allocated voice of the lowest
// owner priority not above the request that was allocated longest ago and
// is not already being stolen.
extern "C" void func_80020C90(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = arg(ctx, 0);
    const uint32_t result = arg(ctx, 1);
    int32_t threshold = static_cast<int16_t>(arg(ctx, 2));
    const StackFrame stack(ctx, kCallFrame);
    if (take_first(rdram, ctx, synth, Synthesizer::lame_voices.at(synth), result) ||
        take_first(rdram, ctx, synth, Synthesizer::free_voices.at(synth), result)) {
        ctx->r2 = 0;
        return;
    }
    bool stolen = false;
    const uint32_t head = Synthesizer::allocated_voices.at(synth);
    const int32_t limit = xlate::read(rdram, synth, Synthesizer::voice_count);
    int32_t walked = 0;
    for (uint32_t v = xlate::read(rdram, head, ListLink::next); v != 0 && walked <= limit;
         v = xlate::read(rdram, v, ListLink::next), walked++) {
        const uint32_t owner = xlate::read(rdram, v, PhysicalVoice::owner);
        const int32_t priority = owner != 0 ? xlate::read(rdram, owner, SynthVoice::priority) : threshold;
        if (priority <= threshold && xlate::read(rdram, v, PhysicalVoice::steal_offset) == 0) {
            xlate::wr_u32(rdram, result, v);
            threshold = priority;
            stolen = true;
        }
    }
    ctx->r2 = stolen ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80020C90, 0xE8, func_80020C90);

// Allocation (synthesizer a0, voice a1, VoiceConfig a2). A stolen voice's
// old sound fades out and stops before its new owner's updates apply.
extern "C" void func_80020D78(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = arg(ctx, 0);
    const uint32_t voice = arg(ctx, 1);
    const uint32_t config = arg(ctx, 2);
    const StackFrame stack(ctx, 0x20);
    xlate::write(rdram, voice, SynthVoice::priority, xlate::read(rdram, config, VoiceConfig::priority));
    xlate::write(rdram, voice, SynthVoice::unity_pitch,
                 static_cast<int16_t>(xlate::read(rdram, config, VoiceConfig::unity_pitch)));
    xlate::write(rdram, voice, SynthVoice::effect_bus, xlate::read(rdram, config, VoiceConfig::effect_bus));
    xlate::write(rdram, voice, SynthVoice::wave_table, 0);
    xlate::write(rdram, voice, SynthVoice::state, int16_t{0});
    xlate::write(rdram, voice, SynthVoice::physical, 0);

    const uint32_t result = stack.at(0x18);
    xlate::wr_u32(rdram, result, 0);
    const uint32_t stolen = call(func_80020C90, rdram, ctx, synth, result,
                                 xlate::widened(xlate::read(rdram, config, VoiceConfig::priority)));
    const uint32_t physical = xlate::rd_u32(rdram, result);
    if (physical == 0) {
        ctx->r2 = 0;
        return;
    }
    if (stolen != 0) {
        xlate::write(rdram, physical, PhysicalVoice::steal_offset, kStealOffset);
        const uint32_t previous = xlate::read(rdram, physical, PhysicalVoice::owner);
        if (previous != 0) {
            xlate::write(rdram, previous, SynthVoice::physical, 0);
        }
        const uint32_t fade = take_update(rdram, ctx, synth, ParamCode::volume, 0);
        if (fade != 0) {
            set_data(rdram, fade, 0, 0);
            set_data(rdram, fade, 1, static_cast<uint32_t>(kStealRamp));
            hand_to_knob(rdram, ctx, physical, fade);
        }
        const uint32_t stop = take_update(rdram, ctx, synth, ParamCode::stop, kStealOffset);
        if (stop != 0) {
            hand_to_knob(rdram, ctx, physical, stop);
        }
    } else {
        xlate::write(rdram, physical, PhysicalVoice::steal_offset, 0);
    }
    xlate::write(rdram, physical, PhysicalVoice::owner, voice);
    xlate::write(rdram, voice, SynthVoice::physical, physical);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80020D78, 0x148, func_80020D78);

// Free (synthesizer a0, voice a1): a voice still fading out an old sound is
// released by an update behind it, else at once.
extern "C" void func_80020AB0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = arg(ctx, 0);
    const uint32_t voice = arg(ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t physical = physical_of(rdram, voice);
    if (physical == 0) {
        return;
    }
    const int32_t offset = xlate::read(rdram, physical, PhysicalVoice::steal_offset);
    if (offset != 0) {
        const uint32_t update = take_update(rdram, ctx, synth, ParamCode::free_voice, offset);
        if (update == 0) {
            return;
        }
        set_data(rdram, update, 0, physical);
        hand_to_knob(rdram, ctx, physical, update);
    } else {
        call(func_80016C60, rdram, ctx, synth, physical);
    }
    xlate::write(rdram, voice, SynthVoice::physical, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80020AB0, 0xB0, func_80020AB0);

// Start (synthesizer a0, voice a1, wave table a2).
extern "C" void func_80021130(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t voice = arg(ctx, 1);
    const uint32_t table = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    post(rdram, ctx, arg(ctx, 0), voice, ParamCode::start_unity, [&](uint32_t u) {
        xlate::write(rdram, u, StartUpdate::unity, xlate::read(rdram, voice, SynthVoice::unity_pitch));
        xlate::write(rdram, u, StartUpdate::plain_table, table);
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021130, 0x90, func_80021130);

// Start with parameters (synthesizer a0, voice a1, wave table a2, pitch
// bits a3, volume sp+16, pan sp+20, effect mix sp+24, ramp microseconds
// sp+28).
extern "C" void func_80020F10(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = arg(ctx, 0);
    const uint32_t voice = arg(ctx, 1);
    const uint32_t table = arg(ctx, 2);
    const uint32_t pitch = arg(ctx, 3);
    const auto volume = static_cast<int16_t>(stack_word(rdram, ctx, 0));
    const auto pan = static_cast<uint8_t>(stack_word(rdram, ctx, 1));
    const auto mix = static_cast<uint8_t>(stack_word(rdram, ctx, 2));
    const uint32_t microseconds = stack_word(rdram, ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    post(rdram, ctx, synth, voice, ParamCode::start_with_parameters, [&](uint32_t u) {
        xlate::write(rdram, u, StartUpdate::unity, xlate::read(rdram, voice, SynthVoice::unity_pitch));
        xlate::write(rdram, u, StartUpdate::pitch, pitch);
        xlate::write(rdram, u, StartUpdate::volume, volume);
        xlate::write(rdram, u, StartUpdate::pan, pan);
        xlate::write(rdram, u, StartUpdate::mix, mix);
        xlate::write(rdram, u, StartUpdate::ramp,
                     static_cast<int32_t>(call(func_80016C08, rdram, ctx, synth, microseconds)));
        xlate::write(rdram, u, StartUpdate::table, table);
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80020F10, 0xF0, func_80020F10);

// Stop (synthesizer a0, voice a1).
extern "C" void func_80020A30(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    post(rdram, ctx, arg(ctx, 0), arg(ctx, 1), ParamCode::stop, [](uint32_t) {});
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80020A30, 0x80, func_80020A30);

// Volume (synthesizer a0, voice a1, volume a2, ramp microseconds a3).
extern "C" void func_80020B60(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t synth = arg(ctx, 0);
    const auto volume = static_cast<int16_t>(arg(ctx, 2));
    const uint32_t microseconds = arg(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    post(rdram, ctx, synth, arg(ctx, 1), ParamCode::volume, [&](uint32_t u) {
        set_data(rdram, u, 0, xlate::widened(volume));
        set_data(rdram, u, 1, call(func_80016C08, rdram, ctx, synth, microseconds));
    });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80020B60, 0xA0, func_80020B60);

// Pitch (synthesizer a0, voice a1, ratio bits a2).
extern "C" void func_80020C00(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t pitch = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    post(rdram, ctx, arg(ctx, 0), arg(ctx, 1), ParamCode::set_pitch, [&](uint32_t u) { set_data(rdram, u, 0, pitch); });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80020C00, 0x90, func_80020C00);

// Pan (synthesizer a0, voice a1, pan a2).
extern "C" void func_80021000(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t pan = arg(ctx, 2) & 0xFF;
    const StackFrame stack(ctx, kCallFrame);
    post(rdram, ctx, arg(ctx, 0), arg(ctx, 1), ParamCode::pan, [&](uint32_t u) { set_data(rdram, u, 0, pan); });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021000, 0x90, func_80021000);

// Effect mix (synthesizer a0, voice a1, mix a2).
extern "C" void func_80021090(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t mix = arg(ctx, 2) & 0xFF;
    const StackFrame stack(ctx, kCallFrame);
    post(rdram, ctx, arg(ctx, 0), arg(ctx, 1), ParamCode::effect_mix, [&](uint32_t u) { set_data(rdram, u, 0, mix); });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021090, 0xA0, func_80021090);

// Cents to ratio (cents a0): the one-cent ratio raised by squaring, in
// single precision.
extern "C" void func_80020EC0(uint8_t* rdram, xlate_context* ctx) {
    auto cents = static_cast<int32_t>(arg(ctx, 0));
    float x = xlate::rd_f32(rdram, rom::kCentRatioUp.address);
    if (cents < 0) {
        x = xlate::rd_f32(rdram, rom::kCentRatioDown.address);
        cents = -cents;
    }
    float ratio = 1.0f;
    for (auto bits = static_cast<uint32_t>(cents); bits != 0; bits >>= 1) {
        if ((bits & 1) != 0) {
            ratio *= x;
        }
        x *= x;
    }
    ctx->f0.fl = ratio;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80020EC0, 0x50, func_80020EC0);

// Audio interface busy: the OS layer queues every buffer it is given, so
// its queue is never full. The status register is outside RDRAM.
extern "C" void func_800211C0(uint8_t*, xlate_context* ctx) {
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800211C0, 0x30, func_800211C0);
