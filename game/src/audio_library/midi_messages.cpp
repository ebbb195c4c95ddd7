// One MIDI channel message of a song turned into the game's music: note-ons
// start a sound of the channel's instrument on a voice, note-offs release
// it (or leave it to the pedal), and controllers, pressure, programme
// changes and bends change the channel and its sounding notes.
#include "game/audio_library/bank_records.h"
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
using E = SequenceEvent;

// Controller values 64 to 127 count as pedal down, 0 to 63 as up; a new note and a pedal change
// are both judged by this same limit.
constexpr uint8_t kPedalDown = 64;
// The middle of the 14-bit bend value, 64 * 128. It is also the divisor that scales a bend to the
// channel's range.
constexpr int32_t kBendCentre = 8192;
constexpr uint32_t kNoteFrame = 0x68;
// Frame slots of a note-on: stack arguments from sp+0x10, then the voice
// config, the oscillator state words and values, the events it posts.
constexpr uint32_t kConfigSlot = 0x30;
// The state and value words are shared by both oscillators, so note_on copies the tremolo's state
// word into its event before the vibrato's init handler is given the same slot.
constexpr uint32_t kStateSlot = 0x38;
constexpr uint32_t kValueSlot = 0x3C;
// One event record serves the tremolo, vibrato, attack end and note-off in turn; each step writes
// the fields it needs before it posts.
constexpr uint32_t kEventSlot = 0x40;
// Indexes of stack arguments, not frame offsets: the two bytes that follow the init handler's four
// register arguments.
constexpr uint32_t kInitDepth = 0;
constexpr uint32_t kInitDelay = 1;

// MIDI controller numbers, matched against the first data byte. kSustain is 64 as a controller
// number and has nothing to do with kPedalDown, which is compared with the controller's value.
enum Controller : uint8_t { kVolume = 7, kPan = 10, kPriority = 16, kSustain = 64, kEffectDepth = 91 };

// The decoded message, built once per event. The meaning of data1 and data2 depends on the status:
// key and velocity for notes, controller and value, or the low and high seven bits of a bend.
struct Message {
    uint32_t player, synth, channel_state;
    uint8_t channel, data1, data2;
};

// Gives the address of the synthesizer voice embedded in the voice state; nothing is read from
// memory, so vs must already be non-zero.
uint32_t voice_of(uint32_t vs) {
    return V::voice.at(vs);
}

// Recomputes the volume of one voice from its current state and sends it to the synthesizer with a
// ramp worked out from the player's time. Callers store the changed volume or velocity first.
void update_volume(uint8_t* rdram, xlate_context* ctx, const Message& m, uint32_t vs) {
    const uint32_t volume = call(func_8001EF14, rdram, ctx, vs, m.player);
    const uint32_t ramp =
        call(func_8001EEF0, rdram, ctx, vs, static_cast<uint32_t>(xlate::read(rdram, m.player, P::time)));
    call(func_80020B60, rdram, ctx, m.synth, voice_of(vs), volume, ramp);
}

// The channel's voices in allocated-list order.
template <typename Each>
void for_channel_voices(uint8_t* rdram, const Message& m, Each each) {
    // The next link is read after the callback returns, so a callback must not unlink or free the
    // voice state it is given.
    for (uint32_t vs = xlate::read(rdram, m.player, P::first_voice); vs != 0; vs = xlate::read(rdram, vs, V::next)) {
        if (xlate::read(rdram, vs, V::channel) == m.channel) {
            each(vs);
        }
    }
}

// Follows voice state to sound to envelope with no null checks, so it holds only for a voice state
// whose sound note_on has filled in.
uint32_t release_time(const uint8_t* rdram, uint32_t vs) {
    return static_cast<uint32_t>(xlate::read(
        rdram, xlate::read(rdram, xlate::read(rdram, vs, V::sound), Sound::envelope), Envelope::release_time));
}

// The called function leaves its result in register f0, so it is taken before another call can
// overwrite it.
float cents_ratio(uint8_t* rdram, xlate_context* ctx, int32_t cents) {
    call(func_80020EC0, rdram, ctx, widened(cents));
    return ctx->f0.fl;
}

void post(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t event, uint32_t delta) {
    call(func_800207BC, rdram, ctx, P::queue.at(player), event, delta);
}

// One oscillator of a note-on: the init handler gives its start value and
// the time to its first step, when it has one.
float start_oscillator(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t player, uint32_t params,
                       float value, uint32_t* delta) {
    // The default goes into the slot first. With type 0 or no init handler the slot is left alone,
    // and the default comes back with a delta of 0.
    xlate::wr_f32(rdram, stack.at(kValueSlot), value);
    *delta = 0;
    const uint32_t init = xlate::read(rdram, player, P::oscillator_init);
    // The parameters are four bytes: the type, one byte passed in a register, and two passed on
    // the stack.
    const uint8_t type = xlate::rd_u8(rdram, params);
    if (type != 0 && init != 0) {
        stack.set_argument(rdram, kInitDepth, xlate::rd_u8(rdram, params + 2));
        stack.set_argument(rdram, kInitDelay, xlate::rd_u8(rdram, params + 3));
        *delta = call(xlate::get_function(init), rdram, ctx, stack.at(kStateSlot), stack.at(kValueSlot), uint32_t{type},
                      uint32_t{xlate::rd_u8(rdram, params + 1)});
    }
    return xlate::rd_f32(rdram, stack.at(kValueSlot));
}

// Checks for a sound and a voice, fills the voice state, starts the oscillators, starts the voice,
// and last posts the events that carry the note on. Pitch, volume and pan are worked out after the
// state they belong to is written.
void note_on(uint8_t* rdram, xlate_context* ctx, const Message& m, int32_t duration) {
    if (xlate::read(rdram, m.player, P::state) != PlayerState::playing) {
        return;
    }
    const uint8_t key = m.data1;
    const uint8_t velocity = m.data2;
    const uint32_t sound =
        call(func_8001F460, rdram, ctx, m.player, uint32_t{key}, uint32_t{velocity}, uint32_t{m.channel});
    // The sound is looked up before a voice is requested, so a key without a sound takes no voice.
    if (sound == 0) {
        return;
    }
    const StackFrame stack(ctx, kNoteFrame);
    const uint32_t config = stack.at(kConfigSlot);
    xlate::write(rdram, config, VoiceConfig::priority, int16_t{xlate::read(rdram, m.channel_state, C::priority)});
    xlate::write(rdram, config, VoiceConfig::effect_bus, int16_t{0});
    xlate::write(rdram, config, VoiceConfig::unity_pitch, uint8_t{0});
    const uint32_t vs =
        call(func_8001F3F0, rdram, ctx, m.player, uint32_t{key}, uint32_t{velocity}, uint32_t{m.channel});
    // No voice state could be had: the note is dropped before anything is written to a voice or
    // posted.
    if (vs == 0) {
        return;
    }
    const uint32_t voice = voice_of(vs);
    call(func_80020D78, rdram, ctx, m.synth, voice, config);

    xlate::write(rdram, vs, V::sound, sound);
    xlate::write(rdram, vs, V::envelope_phase, EnvelopePhase::attack);
    // A note begun with the pedal down starts as sustained, so its note-off only marks it and the
    // pedal's release ends it.
    xlate::write(rdram, vs, V::note_phase,
                 xlate::read(rdram, m.channel_state, C::sustain) >= kPedalDown ? NotePhase::sustained
                                                                               : NotePhase::held);
    const uint32_t map = xlate::read(rdram, sound, Sound::key_map);
    // Distance from the sound's base key in hundredths of a semitone, plus the detune. Key 64 with
    // base 60 and detune 5 gives 4 * 100 + 5 = 405.
    const auto cents = static_cast<int16_t>((key - xlate::read(rdram, map, KeyMap::key_base)) * 100 +
                                            xlate::read(rdram, map, KeyMap::detune));
    // The ratio is stored without bend or vibrato, so later bends and vibrato steps start from it
    // and do not pile up.
    xlate::write(rdram, vs, V::pitch, cents_ratio(rdram, ctx, cents));

    const uint32_t envelope = xlate::read(rdram, sound, Sound::envelope);
    const int32_t attack = xlate::read(rdram, envelope, Envelope::attack_time);
    xlate::write(rdram, vs, V::envelope_gain, xlate::read(rdram, envelope, Envelope::attack_volume));
    xlate::write(rdram, vs, V::oscillators, 0);
    // The player time at which the attack ends; added as unsigned so that an overflow wraps
    // instead of being undefined.
    xlate::write(rdram, vs, V::end_time,
                 static_cast<int32_t>(static_cast<uint32_t>(attack) +
                                      static_cast<uint32_t>(xlate::read(rdram, m.player, P::time))));

    const uint32_t instrument = xlate::read(rdram, m.channel_state, C::instrument);
    const uint32_t event = stack.at(kEventSlot);
    uint32_t delta = 0;
    // 127 is what the voice keeps when the instrument has no tremolo.
    const float tremolo = start_oscillator(rdram, ctx, stack, m.player,
                                           xlate::address_of(instrument, Instrument::tremolo), 127.0f, &delta);
    // A delta of 0 means there is no later step: no event is posted and the flag stays clear, but
    // the start value is still used.
    if (delta != 0) {
        xlate::write(rdram, event, PlayerEvent::type, static_cast<int16_t>(SequenceEventType::tremolo));
        xlate::write(rdram, event, PlayerEvent::target, vs);
        xlate::write(rdram, event, PlayerEvent::oscillator, xlate::rd_u32(rdram, stack.at(kStateSlot)));
        post(rdram, ctx, m.player, event, delta);
        xlate::write(rdram, vs, V::oscillators, xlate::bits(OscillatorFlags::tremolo));
    }
    xlate::write(rdram, vs, V::tremolo, static_cast<uint8_t>(unsigned_trunc(tremolo)));
    // 1.0 leaves the pitch product unchanged when there is no vibrato. start_oscillator clears
    // delta, so the tremolo's time does not carry over.
    const float vibrato =
        start_oscillator(rdram, ctx, stack, m.player, xlate::address_of(instrument, Instrument::vibrato), 1.0f, &delta);
    if (delta != 0) {
        xlate::write(rdram, event, PlayerEvent::type, static_cast<int16_t>(SequenceEventType::vibrato));
        xlate::write(rdram, event, PlayerEvent::target, vs);
        xlate::write(rdram, event, PlayerEvent::oscillator, xlate::rd_u32(rdram, stack.at(kStateSlot)));
        // The vibrato event also carries the channel, because each step multiplies in that
        // channel's bend ratio.
        xlate::write(rdram, event, PlayerEvent::vibrato_channel, m.channel);
        post(rdram, ctx, m.player, event, delta);
        // Or-ed in, so a tremolo flag set just above survives.
        xlate::write(
            rdram, vs, V::oscillators,
            static_cast<uint8_t>(xlate::read(rdram, vs, V::oscillators) | xlate::bits(OscillatorFlags::vibrato)));
    }
    xlate::write(rdram, vs, V::vibrato, vibrato);

    const float pitch =
        vibrato * (xlate::read(rdram, m.channel_state, C::bend_ratio) * xlate::read(rdram, vs, V::pitch));
    const uint8_t mix = xlate::read(rdram, m.channel_state, C::effect_mix);
    const uint32_t pan = call(func_8001F334, rdram, ctx, vs, m.player) & 0xFF;
    const uint32_t volume = call(func_8001EF14, rdram, ctx, vs, m.player);
    // Slots 0 and 1 may still hold the oscillator handler's arguments, so all four are written
    // here, just before the voice is started.
    stack.set_argument(rdram, 0, volume);
    stack.set_argument(rdram, 1, pan);
    stack.set_argument(rdram, 2, mix);
    stack.set_argument(rdram, 3, static_cast<uint32_t>(attack));
    call(func_80020F10, rdram, ctx, m.synth, voice, xlate::read(rdram, sound, Sound::wave_table), float_word(pitch));

    xlate::write(rdram, event, PlayerEvent::type, static_cast<int16_t>(SequenceEventType::attack_end));
    // This event targets the synthesizer voice, while the oscillator events target the voice
    // state.
    xlate::write(rdram, event, PlayerEvent::target, voice);
    xlate::write(rdram, event, PlayerEvent::time, xlate::read(rdram, envelope, Envelope::decay_time));
    xlate::write(rdram, event, PlayerEvent::decay_volume, xlate::read(rdram, envelope, Envelope::decay_volume));
    // Posted with the attack time as its delta, so the decay follows when the attack is over.
    post(rdram, ctx, m.player, event, static_cast<uint32_t>(attack));

    // A note with a known length brings its own note-off: channel 3 gives status 0x83, and 48
    // ticks of length 500 give a delta of 24000. With a duration of 0 no note-off is posted here.
    if (duration != 0) {
        xlate::write(rdram, event, E::type, static_cast<int16_t>(SequenceEventType::note_off));
        xlate::write(rdram, event, E::status, static_cast<uint8_t>(0x80 | m.channel));
        xlate::write(rdram, event, E::data1, key);
        xlate::write(rdram, event, E::data2, 0);
        post(rdram, ctx, m.player, event,
             static_cast<uint32_t>(duration) * static_cast<uint32_t>(xlate::read(rdram, m.player, P::tick_length)));
    }
}

// Finds the sounding note by key and channel; a note-off that matches none is ignored.
void note_off(uint8_t* rdram, xlate_context* ctx, const Message& m) {
    const uint32_t vs = call(func_8001F37C, rdram, ctx, m.player, uint32_t{m.data1}, uint32_t{m.channel});
    if (vs == 0) {
        return;
    }
    // The pedal holds this note: only the phase changes, and the sound goes on until controller
    // sees the pedal come up.
    if (xlate::read(rdram, vs, V::note_phase) == NotePhase::sustained) {
        xlate::write(rdram, vs, V::note_phase, NotePhase::released_sustained);
        return;
    }
    xlate::write(rdram, vs, V::note_phase, NotePhase::released);
    call(func_8001EF9C, rdram, ctx, m.player, voice_of(vs), release_time(rdram, vs));
}

void controller(uint8_t* rdram, xlate_context* ctx, const Message& m) {
    const uint8_t value = m.data2;
    switch (m.data1) {
        case kVolume:
            // Stored before the loop, so the volumes worked out below are computed after the
            // channel has its new value.
            xlate::write(rdram, m.channel_state, C::volume, value);
            for_channel_voices(rdram, m, [&](uint32_t vs) {
                // A voice in its release is left out, so its fade is not replaced by a new volume
                // ramp.
                if (xlate::read(rdram, vs, V::envelope_phase) != EnvelopePhase::release) {
                    update_volume(rdram, ctx, m, vs);
                }
            });
            break;
        case kPan:
            xlate::write(rdram, m.channel_state, C::pan, value);
            for_channel_voices(rdram, m, [&](uint32_t vs) {
                call(func_80021000, rdram, ctx, m.synth, voice_of(vs),
                     call(func_8001F334, rdram, ctx, vs, m.player) & 0xFF);
            });
            break;
        case kPriority:
            // Only notes started later take this priority, through their voice config; sounding
            // voices keep theirs.
            xlate::write(rdram, m.channel_state, C::priority, value);
            break;
        case kSustain:
            xlate::write(rdram, m.channel_state, C::sustain, value);
            for_channel_voices(rdram, m, [&](uint32_t vs) {
                const NotePhase phase = xlate::read(rdram, vs, V::note_phase);
                // An already released note is fading out, and the pedal neither catches it again
                // nor releases it twice.
                if (phase == NotePhase::released) {
                    return;
                }
                // Pedal up: a key still down goes back to held and waits for its note-off, while a
                // note whose note-off already came is released now.
                if (value < kPedalDown) {
                    if (phase == NotePhase::sustained) {
                        xlate::write(rdram, vs, V::note_phase, NotePhase::held);
                    } else if (phase == NotePhase::released_sustained) {
                        xlate::write(rdram, vs, V::note_phase, NotePhase::released);
                        call(func_8001EF9C, rdram, ctx, m.player, voice_of(vs), release_time(rdram, vs));
                    }
                } else if (phase == NotePhase::held) {
                    xlate::write(rdram, vs, V::note_phase, NotePhase::sustained);
                }
            });
            break;
        case kEffectDepth:
            xlate::write(rdram, m.channel_state, C::effect_mix, value);
            for_channel_voices(rdram, m, [&](uint32_t vs) {
                call(func_80021090, rdram, ctx, m.synth, voice_of(vs), uint32_t{value});
            });
            break;
        default:
            break;
    }
}

void pitch_bend(uint8_t* rdram, xlate_context* ctx, const Message& m) {
    // Joins two seven-bit halves, high half in data2: 64 and 0 give 0, 0 and 0 give -8192, 127 and
    // 127 give 8191.
    const int32_t bend = m.data2 * 128 + m.data1 - kBendCentre;
    const int32_t product = static_cast<int32_t>(
        static_cast<uint32_t>(xlate::read(rdram, m.channel_state, C::bend_range)) * static_cast<uint32_t>(bend));
    // Divides by 8192, rounding toward zero; the added 8191 keeps the shift from rounding
    // negatives down. With a range of 200, a bend of 4096 gives 100 cents, and a bend of -1 gives
    // (-200 + 8191) >> 13 = 0 rather than -1.
    const int32_t cents = (product < 0 ? product + (kBendCentre - 1) : product) >> 13;
    const float ratio = cents_ratio(rdram, ctx, cents);
    // Kept on the channel so that notes started later, and later vibrato steps, use the same bend.
    xlate::write(rdram, m.channel_state, C::bend_ratio, ratio);
    for_channel_voices(rdram, m, [&](uint32_t vs) {
        const float pitch = xlate::read(rdram, vs, V::vibrato) * (xlate::read(rdram, vs, V::pitch) * ratio);
        call(func_80020C00, rdram, ctx, m.synth, voice_of(vs), float_word(pitch));
    });
}

} // namespace

// MIDI message (player s2, event t0).
extern "C" void func_800144EC(uint8_t* rdram, xlate_context* ctx) {
    const auto player = static_cast<uint32_t>(xlate::reg(ctx, kRegS2));
    const auto event = static_cast<uint32_t>(xlate::reg(ctx, kRegT0));
    const uint8_t status = xlate::read(rdram, event, E::status);
    // Only channel messages, 0x80 to 0xEF, pass; data bytes without a status and system messages
    // are ignored.
    if (status < 0x80 || status >= 0xF0) {
        return;
    }
    const uint8_t channel = status & 0x0F;
    // A channel past the player's states has none to change.
    if (channel >= xlate::read(rdram, player, P::channel_count)) {
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    const Message m{
        player,  xlate::read(rdram, player, P::synth), xlate::read(rdram, player, P::channels) + C::size * channel,
        channel, xlate::read(rdram, event, E::data1),  xlate::read(rdram, event, E::data2)};
    switch (status & 0xF0) {
        case 0x90:
            // A note-on with velocity 0 is a note-off by MIDI convention, so it must not start a
            // sound.
            if (m.data2 != 0) {
                note_on(rdram, ctx, m, xlate::read(rdram, event, E::duration));
            } else {
                note_off(rdram, ctx, m);
            }
            break;
        case 0x80:
            note_off(rdram, ctx, m);
            break;
        case 0xA0: {
            const uint32_t vs = call(func_8001F37C, rdram, ctx, player, uint32_t{m.data1}, uint32_t{channel});
            if (vs != 0) {
                // Key pressure takes the place of the velocity of the one note matching data1, and
                // its volume is worked out again.
                xlate::write(rdram, vs, V::velocity, m.data2);
                update_volume(rdram, ctx, m, vs);
            }
            break;
        }
        case 0xB0:
            controller(rdram, ctx, m);
            break;
        case 0xC0: {
            const uint32_t bank = xlate::read(rdram, player, P::bank);
            // Without a bank there is no instrument to take.
            if (bank != 0 && m.data1 < xlate::read(rdram, bank, Bank::instrument_count)) {
                // The instrument addresses follow the bank record as four-byte words, so programme
                // 3 is read 12 bytes past its end. The count check above keeps the index inside
                // that table.
                call(func_8001ED60, rdram, ctx, player, xlate::rd_u32(rdram, bank + Bank::size + 4u * m.data1),
                     uint32_t{channel});
            }
            break;
        }
        case 0xD0:
            // Channel pressure has a single data byte, so data1 is the pressure here, applied to
            // every voice of the channel.
            for_channel_voices(rdram, m, [&](uint32_t vs) {
                xlate::write(rdram, vs, V::velocity, m.data1);
                update_volume(rdram, ctx, m, vs);
            });
            break;
        case 0xE0:
            pitch_bend(rdram, ctx, m);
            break;
        default:
            break;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800144EC, 0x830, func_800144EC);
