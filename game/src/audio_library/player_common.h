// What the two sequence players share: both run over the SequencePlayer
// record, so their queue, voice and creation steps and the event cases their
// handlers run alike are the same code.
#pragma once

#include <cstdint>

#include "game/audio_library/event_queue.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/audio_library/voices.h"
#include "game/calling.h"
#include "game/engine/heap.h"
#include "sequence_common.h"
#include "xlate/function_lookup.h"

namespace brx::audiolib::player {

inline int16_t type_of(SequenceEventType type) {
    return static_cast<int16_t>(type);
}
inline uint32_t queue_of(uint32_t player) {
    return SequencePlayer::queue.at(player);
}
inline uint32_t synth_of(const uint8_t* rdram, uint32_t player) {
    return xlate::read(rdram, player, SequencePlayer::synth);
}
inline int32_t player_time(const uint8_t* rdram, uint32_t player) {
    return xlate::read(rdram, player, SequencePlayer::time);
}

inline void post(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t event, int32_t delta) {
    call(func_800207BC, rdram, ctx, queue_of(player), event, static_cast<uint32_t>(delta));
}

// A pool from the config's heap; `routine` names the creation routine when
// the heap cannot give it.
inline uint32_t allocate(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t heap, int32_t count,
                         uint32_t size, const char* routine) {
    stack.set_argument(rdram, 0, size);
    const uint32_t block = call(func_80013FC0, rdram, ctx, 0, 0, heap, static_cast<uint32_t>(count));
    return engine::block_or_exit(block, routine, static_cast<uint32_t>(count) * size);
}

inline void update_volume(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t vs) {
    const uint32_t volume = call(func_8001EF14, rdram, ctx, vs, player);
    const uint32_t ramp = call(func_8001EEF0, rdram, ctx, vs, static_cast<uint32_t>(player_time(rdram, player)));
    call(func_80020B60, rdram, ctx, synth_of(rdram, player), VoiceState::voice.at(vs), volume, ramp);
}

// A voice that ends: stopped and freed at once, its oscillators stopped,
// its state back to the free list.
inline void end_voice(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t voice) {
    const uint32_t synth = synth_of(rdram, player);
    call(func_80020A30, rdram, ctx, synth, voice);
    call(func_80020AB0, rdram, ctx, synth, voice);
    const uint32_t vs = xlate::read(rdram, voice, SynthVoice::data);
    if (xlate::read(rdram, vs, VoiceState::oscillators) != 0) {
        call(func_800203A0, rdram, ctx, player, vs);
    }
    call(func_8001F170, rdram, ctx, player, voice);
}

// One oscillator step: the update handler gives the value and the time to
// the next step, and the event goes again after it.
inline float oscillator_step(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t event, uint32_t value_slot,
                             uint32_t repost_slot) {
    const uint32_t state = xlate::read(rdram, event, PlayerEvent::oscillator);
    xlate_func_t* update = xlate::get_function(xlate::read(rdram, player, SequencePlayer::oscillator_update));
    const auto delta = static_cast<int32_t>(call(update, rdram, ctx, state, value_slot));
    call(func_80026370, rdram, ctx, event, repost_slot, AudioEvent::size);
    post(rdram, ctx, player, repost_slot, delta);
    return xlate::rd_f32(rdram, value_slot);
}

// The second half of a creation: the oscillator handlers, the preset
// keep-alive, the channel, voice-state and event pools, and the player
// linked to the synthesizer as a client whose handler is `handler`.
inline void create_pools(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t p, uint32_t c,
                         uint32_t handler, const char* routine) {
    using P = SequencePlayer;
    using V = VoiceState;
    const uint32_t heap = xlate::read(rdram, c, SequencePlayerConfig::heap);
    xlate::write(rdram, p, P::oscillator_init, xlate::read(rdram, c, SequencePlayerConfig::oscillators, 0));
    xlate::write(rdram, p, P::oscillator_update, xlate::read(rdram, c, SequencePlayerConfig::oscillators, 1));
    xlate::write(rdram, p, P::oscillator_stop, xlate::read(rdram, c, SequencePlayerConfig::oscillators, 2));
    xlate::write(rdram, P::next_event.at(p), AudioEvent::type, type_of(SequenceEventType::keep_alive));
    const uint8_t channels = xlate::read(rdram, c, SequencePlayerConfig::channels);
    xlate::write(rdram, p, P::channel_count, channels);

    xlate::write(rdram, p, P::channels, allocate(rdram, ctx, stack, heap, channels, ChannelState::size, routine));
    call(func_800204A4, rdram, ctx, p);

    const int32_t voices = xlate::read(rdram, c, SequencePlayerConfig::voices);
    const uint32_t states = allocate(rdram, ctx, stack, heap, voices, V::size, routine);
    xlate::write(rdram, p, P::free_voices, 0);
    for (int32_t i = 0; i < voices; i++) {
        const uint32_t vs = states + V::size * static_cast<uint32_t>(i);
        xlate::write(rdram, vs, V::next, xlate::read(rdram, p, P::free_voices));
        xlate::write(rdram, p, P::free_voices, vs);
    }
    xlate::write(rdram, p, P::first_voice, 0);
    xlate::write(rdram, p, P::last_voice, 0);

    const int32_t events = xlate::read(rdram, c, SequencePlayerConfig::events);
    const uint32_t nodes = allocate(rdram, ctx, stack, heap, events, EventNode::size, routine);
    call(func_8002096C, rdram, ctx, queue_of(p), nodes, static_cast<uint32_t>(events));

    const uint32_t client = P::client.at(p);
    xlate::write(rdram, client, SynthClient::next, 0);
    xlate::write(rdram, client, SynthClient::handler, handler);
    xlate::write(rdram, client, SynthClient::data, p);
    call(func_800209E0, rdram, ctx, xlate::read(rdram, p, P::synth), client);
}

// ---- Event cases both handlers run alike -----------------------------------

// Volume: the player's, then every voice's again.
inline void set_volume(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t event) {
    xlate::write(rdram, player, SequencePlayer::volume, xlate::read(rdram, event, PlayerEvent::volume));
    for (uint32_t vs = xlate::read(rdram, player, SequencePlayer::first_voice); vs != 0;
         vs = xlate::read(rdram, vs, VoiceState::next)) {
        update_volume(rdram, ctx, player, vs);
    }
}

// Priority: the channel's, for a channel the player has.
inline void set_channel_priority(uint8_t* rdram, uint32_t player, uint32_t event) {
    const uint8_t channel = xlate::read(rdram, event, PlayerEvent::channel);
    if (channel < xlate::read(rdram, player, SequencePlayer::channel_count)) {
        xlate::write(rdram, xlate::read(rdram, player, SequencePlayer::channels) + ChannelState::size * channel,
                     ChannelState::priority, xlate::read(rdram, event, PlayerEvent::priority));
    }
}

// Bank: kept and given to the player's presets.
inline void set_bank(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t event) {
    const uint32_t bank = xlate::read(rdram, event, PlayerEvent::target);
    xlate::write(rdram, player, SequencePlayer::bank, bank);
    call(func_8001EE34, rdram, ctx, player, bank);
}

// Stop now, once stopping: every voice ended at once.
inline void end_all_voices(uint8_t* rdram, xlate_context* ctx, uint32_t player) {
    for (uint32_t vs = xlate::read(rdram, player, SequencePlayer::first_voice); vs != 0;
         vs = xlate::read(rdram, player, SequencePlayer::first_voice)) {
        end_voice(rdram, ctx, player, VoiceState::voice.at(vs));
    }
}

// Stop, while playing: every voice released over kStopRelease.
inline void release_all_voices(uint8_t* rdram, xlate_context* ctx, uint32_t player) {
    for (uint32_t vs = xlate::read(rdram, player, SequencePlayer::first_voice); vs != 0;
         vs = xlate::read(rdram, vs, VoiceState::next)) {
        const uint32_t voice = VoiceState::voice.at(vs);
        if (call(func_8001F0C8, rdram, ctx, player, voice, uint32_t{kStopRelease}) != 0) {
            call(func_8001EF9C, rdram, ctx, player, voice, uint32_t{kStopRelease});
        }
    }
}

// Tremolo step: the voice's tremolo, then its volume.
inline void step_tremolo(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t event, uint32_t value_slot,
                         uint32_t slot) {
    const uint32_t vs = xlate::read(rdram, event, PlayerEvent::target);
    const float value = oscillator_step(rdram, ctx, player, event, value_slot, slot);
    xlate::write(rdram, vs, VoiceState::tremolo, static_cast<uint8_t>(unsigned_trunc(value)));
    update_volume(rdram, ctx, player, vs);
}

// Vibrato step: the voice's vibrato, then its pitch through the channel's bend
// on `synth`, the player's synthesizer as the handler read it first.
inline void step_vibrato(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t synth, uint32_t event,
                         uint32_t value_slot, uint32_t slot) {
    const uint32_t vs = xlate::read(rdram, event, PlayerEvent::target);
    const uint8_t channel = xlate::read(rdram, event, PlayerEvent::vibrato_channel);
    const float value = oscillator_step(rdram, ctx, player, event, value_slot, slot);
    xlate::write(rdram, vs, VoiceState::vibrato, value);
    const float bend =
        xlate::read(rdram, xlate::read(rdram, player, SequencePlayer::channels) + ChannelState::size * channel,
                    ChannelState::bend_ratio);
    const float pitch = bend * (value * xlate::read(rdram, vs, VoiceState::pitch));
    call(func_80020C00, rdram, ctx, synth, VoiceState::voice.at(vs), float_word(pitch));
}

} // namespace brx::audiolib::player
