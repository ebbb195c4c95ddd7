// The sequence players' channel and note bookkeeping: sixteen-byte channel
// states, the pool of per-note voice states, the sound lookup of an
// instrument, the note volume and pan, and the release of a note with the
// clean-up of its pending events.
#include <cstdio>

#include "game/audio_library/bank_records.h"
#include "game/audio_library/drivers.h"
#include "game/audio_library/event_queue.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/audio_library/voices.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "sequence_common.h"
#include "xlate/code_registry.h"
#include "xlate/function_lookup.h"

using namespace brx;
using namespace brx::audiolib;

namespace {

using P = SequencePlayer;
using C = ChannelState;
using V = VoiceState;

constexpr uint8_t kCentrePan = 64;
constexpr uint8_t kFullVolume = 127;
constexpr uint8_t kDefaultPriority = 5;
constexpr int16_t kDefaultBendRange = 200;
constexpr uint8_t kHighestPan = 127;
constexpr uint32_t kEventFrame = 0x28;

uint32_t channel_at(const uint8_t* rdram, uint32_t player, uint32_t n) {
    return xlate::read(rdram, player, P::channels) + C::size * n;
}

uint32_t queue_of(uint32_t player) {
    return P::queue.at(player);
}

uint32_t state_of_voice(const uint8_t* rdram, uint32_t voice) {
    return xlate::read(rdram, voice, SynthVoice::data);
}

bool is_event_type(const uint8_t* rdram, uint32_t node, SequenceEventType type) {
    return node_type(rdram, node) == static_cast<int16_t>(type);
}

} // namespace

// Channel instrument (player a0, instrument a1, channel a2).
extern "C" void func_8001ED60(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t instrument = arg(ctx, 1);
    const uint32_t c = channel_at(rdram, arg(ctx, 0), arg(ctx, 2) & 0xFF);
    xlate::write(rdram, c, C::instrument, instrument);
    xlate::write(rdram, c, C::pan, xlate::read(rdram, instrument, Instrument::pan));
    xlate::write(rdram, c, C::volume, xlate::read(rdram, instrument, Instrument::volume));
    xlate::write(rdram, c, C::priority, xlate::read(rdram, instrument, Instrument::priority));
    xlate::write(rdram, c, C::bend_range, xlate::read(rdram, instrument, Instrument::bend_range));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001ED60, 0x54, func_8001ED60);

// Channel reset (player a0, channel a1): the instrument stays.
extern "C" void func_8001EDB4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = channel_at(rdram, arg(ctx, 0), arg(ctx, 1) & 0xFF);
    xlate::write(rdram, c, C::effect_id, 0);
    xlate::write(rdram, c, C::effect_mix, 0);
    xlate::write(rdram, c, C::pan, kCentrePan);
    xlate::write(rdram, c, C::volume, kFullVolume);
    xlate::write(rdram, c, C::priority, kDefaultPriority);
    xlate::write(rdram, c, C::sustain, 0);
    xlate::write(rdram, c, C::bend_range, kDefaultBendRange);
    xlate::write(rdram, c, C::bend_ratio, 1.0f);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EDB4, 0x80, func_8001EDB4);

// Channels from a bank (player a0, bank a1): every channel its first
// instrument, channel 9 the percussion instrument when there is one.
extern "C" void func_8001EE34(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const uint32_t bank = arg(ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    // The scan stops at the instrument count: a bank of empty pointers
    // leaves the channels without an instrument.
    const int16_t count = xlate::read(rdram, bank, Bank::instrument_count);
    uint32_t first = 0;
    for (int16_t i = 0; i < count && first == 0; i++) {
        first = xlate::rd_u32(rdram, bank + Bank::size + 4 * static_cast<uint32_t>(i));
    }
    const uint32_t channels = xlate::read(rdram, player, P::channel_count);
    for (uint32_t n = 0; n < channels; n++) {
        call(func_8001EDB4, rdram, ctx, player, n);
        if (first != 0) {
            call(func_8001ED60, rdram, ctx, player, first, n);
        } else {
            xlate::write(rdram, channel_at(rdram, player, n), C::instrument, 0);
        }
    }
    const uint32_t percussion = xlate::read(rdram, bank, Bank::percussion);
    if (percussion != 0 && kPercussionChannel < channels) {
        call(func_8001EDB4, rdram, ctx, player, uint32_t{kPercussionChannel});
        call(func_8001ED60, rdram, ctx, player, percussion, uint32_t{kPercussionChannel});
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EE34, 0xB4, func_8001EE34);

extern "C" void func_8001EEE8(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EEE8, 0x8, func_8001EEE8);

// Channels cleared (player a0): no instrument, performance values reset.
extern "C" void func_800204A4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t channels = xlate::read(rdram, player, P::channel_count);
    for (uint32_t n = 0; n < channels; n++) {
        xlate::write(rdram, channel_at(rdram, player, n), C::instrument, 0);
        call(func_8001EDB4, rdram, ctx, player, n);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800204A4, 0x70, func_800204A4);

// Rest of the envelope segment (voice state a0, time a1), 1000 once past.
extern "C" void func_8001EEF0(uint8_t* rdram, xlate_context* ctx) {
    const int32_t rest =
        static_cast<int32_t>(static_cast<uint32_t>(xlate::read(rdram, arg(ctx, 0), V::end_time)) - arg(ctx, 1));
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(rest >= 0 ? rest : kPastSegmentRamp));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EEF0, 0x24, func_8001EEF0);

// Note volume (voice state a0, player a1): tremolo, velocity and envelope
// against sound, channel and player volume.
extern "C" void func_8001EF14(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t vs = arg(ctx, 0);
    const uint32_t player = arg(ctx, 1);
    const uint32_t a = (uint32_t{xlate::read(rdram, vs, V::tremolo)} * xlate::read(rdram, vs, V::velocity) *
                        xlate::read(rdram, vs, V::envelope_gain)) >>
                       6;
    const int32_t sound_volume = xlate::read(rdram, xlate::read(rdram, vs, V::sound), Sound::volume);
    const int32_t channel_volume =
        xlate::read(rdram, channel_at(rdram, player, xlate::read(rdram, vs, V::channel)), C::volume);
    const int32_t b = (sound_volume * channel_volume * xlate::read(rdram, player, P::volume)) >> 14;
    const uint32_t product = a * static_cast<uint32_t>(b);
    ctx->r2 = xlate::n64_reg(widened(static_cast<int16_t>(product >> 15)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EF14, 0x88, func_8001EF14);

// Note pan (voice state a0, player a1): sound and channel pan about the
// centre, held to 0..127.
extern "C" void func_8001F334(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t vs = arg(ctx, 0);
    const uint32_t player = arg(ctx, 1);
    int32_t pan = xlate::read(rdram, xlate::read(rdram, vs, V::sound), Sound::pan) +
                  xlate::read(rdram, channel_at(rdram, player, xlate::read(rdram, vs, V::channel)), C::pan) -
                  kCentrePan;
    if (pan < 0) {
        pan = 0;
    } else if (pan > kHighestPan) {
        pan = kHighestPan;
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(pan));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001F334, 0x48, func_8001F334);

// Release (player a0, voice a1, release time a2): in the attack the note's
// envelope steps are taken out first, so none raises it again.
extern "C" void func_8001EF9C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const uint32_t voice = arg(ctx, 1);
    const auto release = static_cast<int32_t>(arg(ctx, 2));
    const StackFrame stack(ctx, kEventFrame);
    const uint32_t vs = state_of_voice(rdram, voice);
    const uint32_t queue = queue_of(player);
    if (xlate::read(rdram, vs, V::envelope_phase) == EnvelopePhase::attack) {
        uint32_t node = first_pending(rdram, queue);
        while (node != 0) {
            const uint32_t successor = next_node(rdram, node);
            if (is_event_type(rdram, node, SequenceEventType::attack_end) && node_payload(rdram, node, 0) == voice) {
                drop_pending(rdram, ctx, queue, node);
            }
            node = successor;
        }
    }
    xlate::write(rdram, vs, V::velocity, 0);
    xlate::write(rdram, vs, V::envelope_phase, EnvelopePhase::release);
    xlate::write(rdram, vs, V::envelope_gain, 0);
    xlate::write(rdram, vs, V::end_time,
                 static_cast<int32_t>(static_cast<uint32_t>(xlate::read(rdram, player, P::time)) +
                                      static_cast<uint32_t>(release)));
    const uint32_t synth = xlate::read(rdram, player, P::synth);
    call(func_80026360, rdram, ctx, synth, voice, 0u);
    call(func_80020B60, rdram, ctx, synth, voice, 0u, static_cast<uint32_t>(release));

    const uint32_t event = stack.at(0x18);
    xlate::write(rdram, event, PlayerEvent::type, static_cast<int16_t>(SequenceEventType::voice_end));
    xlate::write(rdram, event, PlayerEvent::target, voice);
    call(func_800207BC, rdram, ctx, queue, event, static_cast<uint32_t>(release));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001EF9C, 0x12C, func_8001EF9C);

// Kill check (player a0, voice a1, kill time a2): v0 = 1 when the note
// would end after the kill time (its end event is then taken out) or has
// no end event.
extern "C" void func_8001F0C8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const uint32_t voice = arg(ctx, 1);
    const auto kill = static_cast<int32_t>(arg(ctx, 2));
    const uint32_t queue = queue_of(player);
    uint32_t due = 0;
    for (uint32_t node = first_pending(rdram, queue); node != 0; node = next_node(rdram, node)) {
        due += static_cast<uint32_t>(xlate::read(rdram, node, EventNode::delta));
        if (is_event_type(rdram, node, SequenceEventType::voice_end) && node_payload(rdram, node, 0) == voice) {
            if (static_cast<int32_t>(due) > kill) {
                const StackFrame stack(ctx, kCallFrame);
                drop_pending(rdram, ctx, queue, node);
                ctx->r2 = xlate::n64_reg(1);
            } else {
                ctx->r2 = xlate::n64_reg(0);
            }
            return;
        }
    }
    ctx->r2 = xlate::n64_reg(1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001F0C8, 0xA8, func_8001F0C8);

// Voice state back to the free list (player a0, voice a1).
extern "C" void func_8001F170(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const uint32_t voice = arg(ctx, 1);
    uint32_t previous = 0;
    for (uint32_t vs = xlate::read(rdram, player, P::first_voice); vs != 0;
         previous = vs, vs = xlate::read(rdram, vs, V::next)) {
        if (V::voice.at(vs) != voice) {
            continue;
        }
        const uint32_t next = xlate::read(rdram, vs, V::next);
        if (previous == 0) {
            xlate::write(rdram, player, P::first_voice, next);
        } else {
            xlate::write(rdram, previous, V::next, next);
        }
        if (xlate::read(rdram, player, P::last_voice) == vs) {
            xlate::write(rdram, player, P::last_voice, previous);
        }
        xlate::write(rdram, vs, V::next, xlate::read(rdram, player, P::free_voices));
        xlate::write(rdram, player, P::free_voices, vs);
        return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001F170, 0x70, func_8001F170);

// Held note (player a0, key a1, channel a2): the first allocated state of
// the key and channel not yet released.
extern "C" void func_8001F37C(uint8_t* rdram, xlate_context* ctx) {
    const auto key = static_cast<uint8_t>(arg(ctx, 1));
    const auto channel = static_cast<uint8_t>(arg(ctx, 2));
    uint32_t vs = xlate::read(rdram, arg(ctx, 0), P::first_voice);
    for (; vs != 0; vs = xlate::read(rdram, vs, V::next)) {
        const NotePhase phase = xlate::read(rdram, vs, V::note_phase);
        if (xlate::read(rdram, vs, V::key) == key && xlate::read(rdram, vs, V::channel) == channel &&
            phase != NotePhase::released && phase != NotePhase::released_sustained) {
            break;
        }
    }
    ctx->r2 = xlate::n64_reg(vs);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001F37C, 0x74, func_8001F37C);

// New note (player a0, key a1, velocity a2, channel a3): a free state at
// the end of the allocated list, or 0.
extern "C" void func_8001F3F0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const uint32_t vs = xlate::read(rdram, player, P::free_voices);
    if (vs != 0) {
        xlate::write(rdram, player, P::free_voices, xlate::read(rdram, vs, V::next));
        xlate::write(rdram, vs, V::next, 0);
        const uint32_t last = xlate::read(rdram, player, P::last_voice);
        if (last == 0) {
            xlate::write(rdram, player, P::first_voice, vs);
        } else {
            xlate::write(rdram, last, V::next, vs);
        }
        xlate::write(rdram, player, P::last_voice, vs);
        xlate::write(rdram, vs, V::channel, static_cast<uint8_t>(arg(ctx, 3)));
        xlate::write(rdram, vs, V::key, static_cast<uint8_t>(arg(ctx, 1)));
        xlate::write(rdram, vs, V::velocity, static_cast<uint8_t>(arg(ctx, 2)));
        xlate::write(rdram, V::voice.at(vs), SynthVoice::data, vs);
    }
    ctx->r2 = xlate::n64_reg(vs);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001F3F0, 0x70, func_8001F3F0);

// Sound lookup (player a0, key a1, velocity a2, channel a3): a binary
// search over the channel instrument's sounds, which the bank orders by key.
extern "C" void func_8001F460(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const auto key = static_cast<uint8_t>(arg(ctx, 1));
    const auto velocity = static_cast<uint8_t>(arg(ctx, 2));
    const uint32_t instrument = xlate::read(rdram, channel_at(rdram, player, arg(ctx, 3) & 0xFF), C::instrument);
    uint32_t found = 0;
    if (instrument != 0) {
        int32_t l = 1;
        int32_t r = xlate::read(rdram, instrument, Instrument::sound_count);
        while (r >= l) {
            const int32_t i = (l + r) / 2;
            const uint32_t sound =
                xlate::rd_u32(rdram, instrument + Instrument::size + 4 * static_cast<uint32_t>(i - 1));
            const uint32_t map = xlate::read(rdram, sound, Sound::key_map);
            const uint8_t key_min = xlate::read(rdram, map, KeyMap::key_min);
            const uint8_t key_max = xlate::read(rdram, map, KeyMap::key_max);
            const uint8_t velocity_min = xlate::read(rdram, map, KeyMap::velocity_min);
            const uint8_t velocity_max = xlate::read(rdram, map, KeyMap::velocity_max);
            if (key >= key_min && key <= key_max && velocity >= velocity_min && velocity <= velocity_max) {
                found = sound;
                break;
            }
            if (key < key_min || (velocity < velocity_min && key <= key_max)) {
                r = i - 1;
            } else {
                l = i + 1;
            }
        }
    }
    ctx->r2 = xlate::n64_reg(found);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001F460, 0xFC, func_8001F460);

// Oscillators stopped (player a0, voice state a1): the note's pending
// tremolo and vibrato steps go, each through the player's stop callback.
extern "C" void func_800203A0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const uint32_t vs = arg(ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t queue = queue_of(player);
    uint32_t node = first_pending(rdram, queue);
    while (node != 0 && xlate::read(rdram, vs, V::oscillators) != 0) {
        const uint32_t successor = next_node(rdram, node);
        const bool tremolo = is_event_type(rdram, node, SequenceEventType::tremolo);
        const bool vibrato = is_event_type(rdram, node, SequenceEventType::vibrato);
        if ((tremolo || vibrato) && node_payload(rdram, node, 0) == vs) {
            const uint32_t state = node_payload(rdram, node, 1);
            call(xlate::get_function(xlate::read(rdram, player, P::oscillator_stop)), rdram, ctx, state);
            drop_pending(rdram, ctx, queue, node);
            const auto flag = xlate::bits(tremolo ? OscillatorFlags::tremolo : OscillatorFlags::vibrato);
            xlate::write(rdram, vs, V::oscillators,
                         static_cast<uint8_t>(xlate::read(rdram, vs, V::oscillators) & ~flag));
        }
        node = successor;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800203A0, 0x104, func_800203A0);
