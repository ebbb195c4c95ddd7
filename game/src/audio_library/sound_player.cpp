// The sound-effect player: a client of the synthesizer whose handler runs
// the events the game's sound requests post (play, stop, pan, volume,
// pitch, effect mix) and those it posts itself (the envelope's steps and a
// keep-alive every 16 ms), each sound on a voice of its own.
#include "game/audio_library/sound_player.h"

#include <algorithm>

#include "game/audio_library/addresses.h"
#include "game/audio_library/bank_records.h"
#include "game/audio_library/event_queue.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/sound_player_records.h"
#include "game/audio_library/voices.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/heap.h"
#include "game/engine/sound_requests_records.h"
#include "game/rom_data.h"
#include "sequence_common.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/os_wrappers.h"

using namespace brx;
using namespace brx::audiolib;

namespace {

using P = SoundPlayer;
using S = SoundState;
using T = SoundEventType;
using W = SoundStateWord;

// Plays sound effects from an array of states, each holding one sound, its settings and its voice.
// A caller allocates a state, selects it, changes and plays it through the selection, and frees it
// once it reads as stopped. Play, stop and the sound settings travel as events that carry the
// state's address and take effect in the handler, while allocation, selection, priority and
// freeing act at once. A playing sound moves itself along: the end of its attack posts a stop, and
// the stop posts the end of its release.
constexpr uint32_t kHandler = 0x8001611C;
constexpr uint32_t kInterruptsOff = 1;
constexpr uint32_t kPostFrame = 0x28;    // an event at sp+0x18
constexpr uint32_t kHandlerFrame = 0x38; // an event at sp+0x18
constexpr uint32_t kCreationFrame = 0x20;

int16_t type_of(T type) {
    return static_cast<int16_t>(type);
}
uint32_t queue_of(uint32_t player) {
    return P::queue.at(player);
}
uint32_t synth_of(const uint8_t* rdram, uint32_t player) {
    return xlate::read(rdram, player, P::synth);
}
// The selected state, or 0 while the selection names none: the game's
// calls take -1 (left by a free) as an index too, and address the 48
// bytes before the array.
uint32_t selected_state(const uint8_t* rdram, uint32_t player) {
    // Checked at each use, because selecting stores the index as it comes.
    const int32_t index = xlate::read(rdram, player, P::selected);
    if (index < 0 || index >= xlate::read(rdram, player, P::state_count)) {
        return 0;
    }
    return xlate::read(rdram, player, P::states) + S::size * static_cast<uint32_t>(index);
}
// Finds a state by the low 16 bits of a register, taken with their sign: 0x00010003 names state 3.
// The index must lie within the array.
uint32_t state_at(const uint8_t* rdram, uint32_t player, uint32_t index_arg) {
    const auto index = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(index_arg)));
    return xlate::read(rdram, player, P::states) + S::size * index;
}

void post(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t event, int32_t delta) {
    call(func_800207BC, rdram, ctx, queue_of(player), event, static_cast<uint32_t>(delta));
}
// Writes both the type and the state each time, because the slot is used again for event after
// event and would otherwise keep the last one's words.
void post_for(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t slot, T type, uint32_t st, int32_t delta) {
    xlate::write(rdram, slot, SoundEvent::type, type_of(type));
    xlate::write(rdram, slot, SoundEvent::state, st);
    post(rdram, ctx, player, slot, delta);
}

// The keep-alive names no state: a stale state word in the slot would let
// the release of that state drop it with the state's own events.
void post_keep_alive(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t slot, int32_t delta) {
    post_for(rdram, ctx, player, slot, T::keep_alive, 0, delta);
}

// An API call: the event for the selected state built in the caller's
// frame, due at the player's next handler call.
template <typename Fill>
void post_selected(uint8_t* rdram, xlate_context* ctx, T type, Fill fill) {
    const uint32_t player = arg(ctx, 0);
    const uint32_t st = selected_state(rdram, player);
    // With no state selected the call has no effect and nothing is queued.
    if (st == 0) {
        return;
    }
    const StackFrame stack(ctx, kPostFrame);
    const uint32_t event = stack.at(0x18);
    xlate::write(rdram, event, SoundEvent::type, type_of(type));
    // The event holds the state's address, not the selection, so selecting another sound before
    // the handler runs does not redirect it.
    xlate::write(rdram, event, SoundEvent::state, st);
    fill(event);
    post(rdram, ctx, player, event, 0);
}

// An envelope time at the state's pitch: higher pitches run faster.
int32_t scaled_delay(const uint8_t* rdram, uint32_t st, int32_t time) {
    // A time of 100000 lasts 50000 at pitch 2.0 and 200000 at pitch 0.5.
    const float q = static_cast<float>(time) / xlate::read(rdram, st, S::pitch);
    // A quotient above the limit becomes the longest delay instead of going through the conversion
    // to a 32-bit integer.
    if (static_cast<double>(q) > xlate::rd_f64(rdram, rom::kSoundLargestDelay.address)) {
        return 0x7FFFFFFF;
    }
    return xlate::trunc_w(q);
}

uint32_t envelope_of(const uint8_t* rdram, uint32_t st) {
    return xlate::read(rdram, xlate::read(rdram, st, S::sound), Sound::envelope);
}
uint32_t volume_by(const uint8_t* rdram, uint32_t st, uint8_t envelope_volume) {
    // An envelope volume of 127 leaves the state's volume as it is; 64 turns 25800 into 13001, the
    // fraction being dropped.
    const int32_t volume = xlate::read(rdram, st, S::volume) * static_cast<int32_t>(envelope_volume) / 127;
    return widened(static_cast<int16_t>(volume));
}
uint32_t clamped_pan(const uint8_t* rdram, uint32_t st) {
    // The state's pan counts as an offset from the centre, so a centred state keeps the sound's
    // own pan. A sound at 100 with a state 40 above the centre gives 140, held to 127.
    const int32_t pan = static_cast<int32_t>(xlate::read(rdram, xlate::read(rdram, st, S::sound), Sound::pan)) +
                        xlate::read(rdram, st, S::pan) - kSoundCentrePan;
    return static_cast<uint32_t>(std::clamp(pan, 0, 127));
}
// False during the release as well, so a sound that is fading out takes no second stop and no new
// pan or volume.
bool sounding(const uint8_t* rdram, uint32_t st) {
    return xlate::read(rdram, st, S::state) == W::playing && xlate::read(rdram, st, S::sound) != 0;
}

// The release has run out: the voice back to the synthesizer, the
// state's pending events dropped.
void end_sound(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t st) {
    const uint32_t synth = synth_of(rdram, player);
    call(func_80020A30, rdram, ctx, synth, S::voice.at(st));
    call(func_80020AB0, rdram, ctx, synth, S::voice.at(st));
    // Events name the state and not the playing they belong to: a stop or attack_end left over
    // would act on the next sound started in this state.
    call(func_80016090, rdram, ctx, queue_of(player), st);
    // From here the state can be played again or freed; the sound itself stays assigned.
    xlate::write(rdram, st, S::state, W::stopped);
}

// Starts a sound with the settings gathered in its state and posts the first step of its envelope.
void play(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t st, uint32_t slot, uint32_t config) {
    const uint32_t sound = xlate::read(rdram, st, S::sound);
    // Tested again although the play call tests it too: two plays queued before the handler runs
    // both pass there, and the second ends here.
    if (xlate::read(rdram, st, S::state) != W::stopped || sound == 0) {
        return;
    }
    const uint32_t synth = synth_of(rdram, player);
    const uint32_t voice = S::voice.at(st);
    xlate::write(rdram, config, VoiceConfig::priority, xlate::read(rdram, st, S::priority));
    xlate::write(rdram, config, VoiceConfig::effect_bus, int16_t{0});
    xlate::write(rdram, config, VoiceConfig::unity_pitch, uint8_t{0});
    // The voice must be allocated before the calls below, all of which work on it.
    call(func_80020D78, rdram, ctx, synth, voice, config);
    const uint32_t env = xlate::read(rdram, sound, Sound::envelope);
    const uint32_t volume = volume_by(rdram, st, xlate::read(rdram, env, Envelope::attack_volume));
    const uint32_t pan = clamped_pan(rdram, st);
    const int32_t attack = xlate::read(rdram, env, Envelope::attack_time);
    call(func_80021130, rdram, ctx, synth, voice, xlate::read(rdram, sound, Sound::wave_table));
    xlate::write(rdram, st, S::state, W::playing);
    call(func_80021000, rdram, ctx, synth, voice, pan);
    call(func_80020B60, rdram, ctx, synth, voice, volume, static_cast<uint32_t>(attack));
    call(func_80020C00, rdram, ctx, synth, voice, float_word(xlate::read(rdram, st, S::pitch)));
    call(func_80021090, rdram, ctx, synth, voice, uint32_t{xlate::read(rdram, st, S::effect_mix)});
    // First link of the envelope. At pitch 2.0, attack, decay and release times of 10000, 40000
    // and 20000 bring attack_end at 5000, the stop at 25000 and release_end at 35000.
    post_for(rdram, ctx, player, slot, T::attack_end, st, scaled_delay(rdram, st, attack));
}

// Runs the player's next event (+0x28).
void run_event(uint8_t* rdram, xlate_context* ctx, uint32_t player, const StackFrame& stack) {
    const uint32_t event = P::next_event.at(player);
    const uint32_t slot = stack.at(0x18);
    // Lies behind the 16 bytes of the event slot, so a voice can be set up without disturbing it.
    const uint32_t config = stack.at(0x28);
    const auto type = static_cast<T>(xlate::read(rdram, event, SoundEvent::type));
    // Handled before the state word is read, since a keep-alive carries zero there and the code
    // below works on a real state.
    if (type == T::keep_alive) {
        post_keep_alive(rdram, ctx, player, slot, xlate::read(rdram, player, P::keep_alive));
        return;
    }
    const uint32_t st = xlate::read(rdram, event, SoundEvent::state);
    const uint32_t synth = synth_of(rdram, player);
    const uint32_t voice = S::voice.at(st);
    switch (type) {
        case T::play:
            play(rdram, ctx, player, st, slot, config);
            break;
        case T::stop: {
            // A stop for a sound that is already fading or has ended is ignored, so the release is
            // not started twice.
            if (!sounding(rdram, st)) {
                break;
            }
            const int32_t d =
                scaled_delay(rdram, st, xlate::read(rdram, envelope_of(rdram, st), Envelope::release_time));
            call(func_80020B60, rdram, ctx, synth, voice, 0, static_cast<uint32_t>(d));
            // With no release to wait for, the sound ends within this event and the state goes
            // straight to stopped.
            if (d == 0) {
                end_sound(rdram, ctx, player, st);
            } else {
                post_for(rdram, ctx, player, slot, T::release_end, st, d);
                // Counts as neither playing nor stopped, so until release_end a new play is
                // refused and the state cannot be freed.
                xlate::write(rdram, st, S::state, W::stopping);
            }
            break;
        }
        case T::pan:
            // Kept even while the sound is silent, so a pan set before play is used when it
            // starts; volume, pitch and effect mix work the same way.
            xlate::write(rdram, st, S::pan, xlate::read(rdram, event, SoundEvent::pan));
            if (sounding(rdram, st)) {
                call(func_80021000, rdram, ctx, synth, voice, clamped_pan(rdram, st));
            }
            break;
        case T::volume:
            xlate::write(rdram, st, S::volume, xlate::read(rdram, event, SoundEvent::volume));
            if (sounding(rdram, st)) {
                // Aims at the decay level whatever the phase, so a change during the attack
                // replaces the attack's ramp.
                const uint32_t volume =
                    volume_by(rdram, st, xlate::read(rdram, envelope_of(rdram, st), Envelope::decay_volume));
                call(func_80020B60, rdram, ctx, synth, voice, volume, uint32_t{kSoundVolumeRamp});
            }
            break;
        case T::pitch: {
            float pitch = xlate::read(rdram, event, SoundEvent::pitch);
            // A pitch below the floor is replaced before it is stored, because scaled_delay
            // divides by the stored value.
            if (static_cast<double>(pitch) < xlate::rd_f64(rdram, rom::kSoundPitchFloor.address)) {
                pitch = xlate::rd_f32(rdram, rom::kSoundPitchReplacement.address);
            }
            xlate::write(rdram, st, S::pitch, pitch);
            if (xlate::read(rdram, st, S::state) == W::playing) {
                // The voice changes at once, but an envelope step already queued keeps the delay
                // worked out with the former pitch.
                call(func_80020C00, rdram, ctx, synth, voice, float_word(pitch));
            }
            break;
        }
        case T::attack_end: {
            // Runs whatever the state word: a stop it then posts during a
            // release is ignored by the stop's own test.
            const uint32_t env = envelope_of(rdram, st);
            const int32_t decay = xlate::read(rdram, env, Envelope::decay_time);
            // A decay time of -1 posts no stop: the sound stays at its attack volume until the
            // game stops it. Other sounds fade to the decay level and are stopped when that time
            // is up.
            if (decay != -1) {
                const int32_t d = scaled_delay(rdram, st, decay);
                const uint32_t volume = volume_by(rdram, st, xlate::read(rdram, env, Envelope::decay_volume));
                call(func_80020B60, rdram, ctx, synth, voice, volume, static_cast<uint32_t>(d));
                post_for(rdram, ctx, player, slot, T::stop, st, d);
            }
            break;
        }
        case T::release_end:
            // Reached by the delay the stop posted, once the ramp to silence has had its time.
            end_sound(rdram, ctx, player, st);
            break;
        case T::effect_mix:
            xlate::write(rdram, st, S::effect_mix, xlate::read(rdram, event, SoundEvent::effect_mix));
            if (xlate::read(rdram, st, S::state) == W::playing) {
                call(func_80021090, rdram, ctx, synth, voice, uint32_t{xlate::read(rdram, st, S::effect_mix)});
            }
            break;
        default:
            break;
    }
}

} // namespace

// Creation (player a0, SoundConfig a1): the states and event nodes from
// the config's heap, the player a client of the synthesizer, a keep-alive
// as its first event.
extern "C" void func_80016664(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t p = arg(ctx, 0);
    const uint32_t c = arg(ctx, 1);
    const StackFrame stack(ctx, kCreationFrame);
    const uint32_t heap = xlate::read(rdram, c, engine::SoundConfig::heap);
    // No state is selected until func_800167A0 is called.
    xlate::write(rdram, p, P::selected, -1);
    xlate::write(rdram, p, P::keep_alive, kSoundKeepAlivePeriod);
    const auto count = static_cast<int32_t>(xlate::read(rdram, c, engine::SoundConfig::sounds));
    xlate::write(rdram, p, P::state_count, count);

    const uint32_t states_size = static_cast<uint32_t>(count) * S::size;
    // The size is passed on the stack as the allocator's fifth argument, so it is set before each
    // of the two allocations.
    stack.set_argument(rdram, 0, states_size);
    const uint32_t states =
        engine::block_or_exit(call(func_80013FC0, rdram, ctx, 0, 0, heap, 1), "func_80016664", states_size);
    xlate::write(rdram, p, P::states, states);
    // Clearing the sound word alone is enough to make a state free, as allocation sets the other
    // settings itself.
    for (int32_t i = 0; i < count; i++) {
        xlate::write(rdram, states + S::size * static_cast<uint32_t>(i), S::sound, 0);
    }

    // The number of nodes is the limit on events pending at one time, over all the player's
    // sounds.
    const uint32_t events = xlate::read(rdram, c, engine::SoundConfig::events);
    const uint32_t nodes_size = events * EventNode::size;
    stack.set_argument(rdram, 0, nodes_size);
    const uint32_t nodes =
        engine::block_or_exit(call(func_80013FC0, rdram, ctx, 0, 0, heap, 1), "func_80016664", nodes_size);
    // The queue must be set up from the nodes before the first event is posted below.
    call(func_8002096C, rdram, ctx, queue_of(p), nodes, events);

    const uint32_t client = P::client.at(p);
    xlate::write(rdram, client, SynthClient::next, 0);
    xlate::write(rdram, client, SynthClient::handler, kHandler);
    // The player's own address, which the handler takes in a0.
    xlate::write(rdram, client, SynthClient::data, p);
    xlate::write(rdram, p, P::synth, xlate::rd_u32(rdram, kSynthesizerWord));
    call(func_800209E0, rdram, ctx, xlate::read(rdram, p, P::synth), client);

    const uint32_t slot = stack.at(0x18);
    post_keep_alive(rdram, ctx, p, slot, kSoundKeepAlivePeriod);
    // Taken out at once, because the handler's loop runs the event held in next_event before it
    // takes one from the queue.
    const uint32_t delta = call(func_800208E0, rdram, ctx, queue_of(p), P::next_event.at(p));
    xlate::write(rdram, p, P::next_delta, static_cast<int32_t>(delta));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016664, 0x13C, func_80016664);

// Allocation (player a0, Sound a1): v0 = the first free state's index, or
// -1 when every state holds a sound.
extern "C" void func_80016880(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t p = arg(ctx, 0);
    const uint32_t sound = arg(ctx, 1);
    const int32_t count = xlate::read(rdram, p, P::state_count);
    for (int16_t i = 0; i < count; i++) {
        const uint32_t st = state_at(rdram, p, static_cast<uint32_t>(i));
        // A non-zero sound word marks a state as taken, whether or not it is playing.
        if (xlate::read(rdram, st, S::sound) != 0) {
            continue;
        }
        // Written directly and not through the queue. The new state is not selected; the caller
        // passes the returned index to func_800167A0 for that.
        xlate::write(rdram, st, S::sound, sound);
        xlate::write(rdram, st, S::priority, kSoundPriority);
        xlate::write(rdram, st, S::state, W::stopped);
        xlate::write(rdram, st, S::pan, kSoundCentrePan);
        xlate::write(rdram, st, S::effect_mix, uint8_t{0});
        xlate::write(rdram, st, S::pitch, 1.0f);
        // Brings the sound's volume from a scale of 127 to one of 32767: 127 gives 32767 and 100
        // gives 25800.
        const uint32_t volume = uint32_t{xlate::read(rdram, sound, Sound::volume)} * 32767u / 127u;
        xlate::write(rdram, st, S::volume, static_cast<int16_t>(volume));
        ctx->r2 = xlate::n64_reg(widened(i));
        return;
    }
    ctx->r2 = xlate::n64_reg(0xFFFFFFFFu);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016880, 0xA0, func_80016880);

// Freeing (player a0, index a1): only a stopped state is freed.
extern "C" void func_80016830(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t p = arg(ctx, 0);
    const uint32_t st = state_at(rdram, p, arg(ctx, 1));
    // While the sound plays or fades the call does nothing, so the caller has to free it again
    // after the release.
    if (xlate::read(rdram, st, S::state) != W::stopped) {
        return;
    }
    xlate::write(rdram, st, S::sound, 0);
    // Drops the selection if it named this state, so later calls do not reach whatever sound is
    // allocated there next.
    if (xlate::read(rdram, p, P::selected) == static_cast<int16_t>(arg(ctx, 1))) {
        xlate::write(rdram, p, P::selected, -1);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016830, 0x50, func_80016830);

// Selects the state that the calls without an index act on (player a0, index a1). The low 16 bits
// are kept with their sign, so -1 selects none.
extern "C" void func_800167A0(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, arg(ctx, 0), P::selected, int32_t{static_cast<int16_t>(arg(ctx, 1))});
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800167A0, 0x20, func_800167A0);

// State of the selected sound; no selection reads as stopped.
extern "C" void func_800167C0(uint8_t* rdram, xlate_context* ctx) {
    // Read directly, so just after a play call the state still reads as stopped until the handler
    // has run the event.
    const uint32_t st = selected_state(rdram, arg(ctx, 0));
    const auto word = st != 0 ? xlate::read(rdram, st, S::state) : W::stopped;
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(word));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800167C0, 0x20, func_800167C0);

// Sets a state's priority (player a0, index a1, priority a2) from the low byte. It is read when a
// play event allocates the voice, so a sound already playing is not affected.
extern "C" void func_80016920(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t st = state_at(rdram, arg(ctx, 0), arg(ctx, 1));
    xlate::write(rdram, st, S::priority, static_cast<int16_t>(arg(ctx, 2) & 0xFF));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016920, 0x30, func_80016920);

// Queues the start of the selected sound (player a0), provided that it is stopped at the time of
// the call.
extern "C" void func_80016AD0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t st = selected_state(rdram, arg(ctx, 0));
    if (st == 0 || xlate::read(rdram, st, S::state) != W::stopped) {
        return;
    }
    post_selected(rdram, ctx, T::play, [](uint32_t) {});
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016AD0, 0x60, func_80016AD0);

// Queues a stop of the selected sound (player a0); whether there is anything to stop is decided
// when the event runs.
extern "C" void func_800167E0(uint8_t* rdram, xlate_context* ctx) {
    post_selected(rdram, ctx, T::stop, [](uint32_t) {});
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800167E0, 0x50, func_800167E0);

// Queues a pan for the selected sound (player a0, pan a1), of which the low byte is used.
extern "C" void func_80016A10(uint8_t* rdram, xlate_context* ctx) {
    const auto pan = static_cast<uint8_t>(arg(ctx, 1));
    post_selected(rdram, ctx, T::pan, [&](uint32_t e) { xlate::write(rdram, e, SoundEvent::pan, pan); });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016A10, 0x60, func_80016A10);

// Queues a volume for the selected sound (player a0, volume a1), on the scale up to 32767 that
// allocation uses.
extern "C" void func_80016A70(uint8_t* rdram, xlate_context* ctx) {
    const auto volume = static_cast<int16_t>(arg(ctx, 1));
    post_selected(rdram, ctx, T::volume, [&](uint32_t e) { xlate::write(rdram, e, SoundEvent::volume, volume); });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016A70, 0x60, func_80016A70);

// Queues a pitch for the selected sound (player a0, pitch a1). The float arrives as bits in an
// integer register and is stored as that word, since a conversion would change its value.
extern "C" void func_800169B0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t bits = arg(ctx, 1);
    post_selected(rdram, ctx, T::pitch, [&](uint32_t e) { xlate::wr_u32(rdram, e + SoundEvent::pitch.offset, bits); });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800169B0, 0x60, func_800169B0);

// Queues an effect mix for the selected sound (player a0, mix a1), of which the low byte is used.
extern "C" void func_80016950(uint8_t* rdram, xlate_context* ctx) {
    const auto mix = static_cast<uint8_t>(arg(ctx, 1));
    post_selected(rdram, ctx, T::effect_mix, [&](uint32_t e) { xlate::write(rdram, e, SoundEvent::effect_mix, mix); });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016950, 0x60, func_80016950);

// Handler (player a0): runs every event due now; v0 = microseconds to the
// next.
extern "C" void func_8001611C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    // One frame serves the whole loop; its event slot at sp+0x18 is also where the loop has a
    // fresh keep-alive built.
    const StackFrame stack(ctx, kHandlerFrame);
    const int32_t delta = run_due_events<P>(
        rdram, ctx, player, stack, [&] { run_event(rdram, ctx, player, stack); },
        [&](uint32_t slot, int32_t period) { post_keep_alive(rdram, ctx, player, slot, period); });
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(delta));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001611C, 0x548, func_8001611C);

// Removes every pending event of the state a1 from the queue a0, keeping
// the due times of the others.
extern "C" void func_80016090(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t st = arg(ctx, 1);
    // Keeps the queue from changing during the walk; the former mask comes back at the end,
    // whether or not interrupts were on.
    const uint32_t mask = call(xlate::os::osSetIntMask, rdram, ctx, kInterruptsOff);
    for (uint32_t node = first_pending(rdram, queue); node != 0;) {
        // Read first, because dropping the node moves it to the free list and gives it a new
        // successor.
        const uint32_t successor = next_node(rdram, node);
        // The first payload word is the state an event names. With deltas 10 and 20, dropping the
        // first leaves the second at 30, so it still falls due at the same time.
        if (node_payload(rdram, node, 0) == st) {
            drop_pending(rdram, ctx, queue, node);
        }
        node = successor;
    }
    call(xlate::os::osSetIntMask, rdram, ctx, mask);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016090, 0x8C, func_80016090);
