// The MIDI-file sequence player: the music player's record and routines
// over a MidiSequence, with a loop between two markers. Nothing in the
// game creates it.
#include "game/audio_library/addresses.h"
#include "game/audio_library/event_queue.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/midi_sequence_records.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/audio_library/voices.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/heap.h"
#include "game/rom_data.h"
#include "player_common.h"
#include "sequence_common.h"
#include "xlate/code_registry.h"
#include "xlate/function_lookup.h"

using namespace brx;
using namespace brx::audiolib;

namespace {

using namespace brx::audiolib::player;
using P = SequencePlayer;
using L = MidiSequencePlayer;
using V = VoiceState;
using T = SequenceEventType;

// Plays a MIDI sequence as a chain of timed events held in the player's queue. The handler hands
// due events to run_event; a reference event there reads one event from the sequence, acts on it
// and calls func_8001F1E0, which peeks at the next delta and posts the following reference. The
// chain goes on only while the state is playing and the sequence has bytes left. The shared
// tick_length, set from a tempo, turns ticks into microseconds, so it has to be up to date before
// the next reference is posted.
constexpr uint32_t kHandler = 0x8001FD7C;
constexpr uint32_t kPostFrame = 0x28;    // an event at sp+0x18
constexpr uint32_t kHandlerFrame = 0x48; // events at sp+0x18 and sp+0x28, a float at sp+0x38
constexpr uint32_t kCreationFrame = 0x20;
constexpr uint32_t kRegS1 = 17;

// Sets only the type, so the slot's other fields keep whatever they held. That suits keep_alive
// and stop_now, whose cases in run_event read nothing from the event.
void post_type(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t slot, T type, int32_t delta) {
    xlate::write(rdram, slot, PlayerEvent::type, type_of(type));
    post(rdram, ctx, player, slot, delta);
}

// func_8001F55C takes the player in s1 and only the event in a0, so both registers are loaded by
// number instead of through call().
void run_midi(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t event) {
    const RegisterArguments registers(ctx, kRegS1, player, 4, event);
    func_8001F55C(rdram, ctx);
}

void run_event(uint8_t* rdram, xlate_context* ctx, uint32_t player, const StackFrame& stack) {
    // The event being run lives inside the player record. Sequence reads and new posts use the
    // separate stack slots below, so they do not overwrite it.
    const uint32_t event = P::next_event.at(player);
    const uint32_t slot = stack.at(0x18);
    const uint32_t read = stack.at(0x28);
    const uint32_t value_slot = stack.at(0x38);
    const uint32_t synth = synth_of(rdram, player);
    const auto state = xlate::read(rdram, player, P::state);
    switch (static_cast<T>(xlate::read(rdram, event, AudioEvent::type))) {
        case T::reference: {
            const uint32_t sequence = xlate::read(rdram, player, P::sequence);
            // Without a sequence nothing posts a successor, so the chain ends here.
            if (sequence == 0) {
                break;
            }
            call(func_80025DD4, rdram, ctx, sequence, read);
            switch (static_cast<T>(xlate::read(rdram, read, AudioEvent::type))) {
                case T::midi:
                    run_midi(rdram, ctx, player, read);
                    call(func_8001F1E0, rdram, ctx, player);
                    break;
                case T::tempo:
                    // The new tick length must be stored before func_8001F1E0 multiplies the next
                    // delta by it; in the other order the event after a tempo change would still
                    // be timed at the old tempo.
                    call(func_8001F2BC, rdram, ctx, read, player);
                    call(func_8001F1E0, rdram, ctx, player);
                    break;
                case T::end:
                    // The end of the track posts no further reference. The state has to be
                    // stopping by the time stop_now runs, since that case does nothing in any
                    // other state.
                    xlate::write(rdram, player, P::state, PlayerState::stopping);
                    post_type(rdram, ctx, player, slot, T::stop_now, kPostAtEnd);
                    break;
                default:
                    break;
            }
            break;
        }
        case T::player_midi:
            run_midi(rdram, ctx, player, event);
            break;
        case T::voice_end:
            end_voice(rdram, ctx, player, xlate::read(rdram, event, PlayerEvent::target));
            break;
        case T::attack_end: {
            const uint32_t voice = xlate::read(rdram, event, PlayerEvent::target);
            const uint32_t vs = xlate::read(rdram, voice, SynthVoice::data);
            const int32_t decay = xlate::read(rdram, event, PlayerEvent::time);
            // Only a voice still in its attack moves on to decay; one already in another phase
            // keeps it.
            if (xlate::read(rdram, vs, V::envelope_phase) == EnvelopePhase::attack) {
                xlate::write(rdram, vs, V::envelope_phase, EnvelopePhase::decay);
            }
            xlate::write(rdram, vs, V::envelope_gain, xlate::read(rdram, event, PlayerEvent::decay_volume));
            // The end of the decay is its length added to the player's present time. The sum is
            // made unsigned so that an overflow wraps instead of being undefined.
            xlate::write(
                rdram, vs, V::end_time,
                static_cast<int32_t>(static_cast<uint32_t>(decay) + static_cast<uint32_t>(player_time(rdram, player))));
            const uint32_t volume = call(func_8001EF14, rdram, ctx, vs, player);
            call(func_80020B60, rdram, ctx, synth, voice, volume, static_cast<uint32_t>(decay));
            break;
        }
        case T::player_meta:
            call(func_8001F2BC, rdram, ctx, event, player);
            break;
        case T::keep_alive:
            // The event posts itself again with the player's own period, so it keeps recurring.
            post_type(rdram, ctx, player, slot, T::keep_alive, xlate::read(rdram, player, P::keep_alive));
            break;
        case T::volume:
            set_volume(rdram, ctx, player, event);
            break;
        case T::loop:
            // The two markers are kept as addresses and read again whenever the loop is tested, so
            // they must stay valid while it is in use. A count of 0 means no loop and -1 one
            // without end.
            xlate::write(rdram, player, L::loop_start, xlate::read(rdram, event, AudioEvent::payload, 0));
            xlate::write(rdram, player, L::loop_end, xlate::read(rdram, event, AudioEvent::payload, 1));
            xlate::write(rdram, player, L::loop_count,
                         static_cast<int32_t>(xlate::read(rdram, event, AudioEvent::payload, 2)));
            break;
        case T::priority:
            set_channel_priority(rdram, player, event);
            break;
        case T::sequence: {
            const uint32_t sequence = xlate::read(rdram, event, PlayerEvent::target);
            xlate::write(rdram, player, P::sequence, sequence);
            // A player with no sequence falls back to the initial length. Otherwise the default
            // tempo holds until the file's first tempo event replaces it.
            int32_t length = kInitialTickLength;
            if (sequence != 0) {
                length = xlate::trunc_w(xlate::rd_f32(rdram, rom::kMidiDefaultTempo.address) *
                                        xlate::read(rdram, sequence, MidiSequence::quarters_per_tick));
            }
            xlate::write(rdram, player, P::tick_length, length);
            const uint32_t bank = xlate::read(rdram, player, P::bank);
            if (bank != 0) {
                call(func_8001EE34, rdram, ctx, player, bank);
            }
            break;
        }
        case T::bank:
            set_bank(rdram, ctx, player, event);
            break;
        case T::play:
            // A second play while playing is ignored, as it would start another chain of
            // references beside the first. The state is written before the call because
            // func_8001F1E0 returns at once unless it reads playing.
            if (state != PlayerState::playing) {
                xlate::write(rdram, player, P::state, PlayerState::playing);
                call(func_8001F1E0, rdram, ctx, player);
            }
            break;
        case T::stop_now:
            // If a play came after the stop, the state is playing again and this late event has no
            // effect.
            if (state == PlayerState::stopping) {
                end_all_voices(rdram, ctx, player);
                xlate::write(rdram, player, P::time, 0);
                xlate::write(rdram, player, P::state, PlayerState::stopped);
            }
            break;
        case T::stop:
            if (state == PlayerState::playing) {
                const uint32_t queue = queue_of(player);
                call(func_800206A0, rdram, ctx, queue, widened(type_of(T::reference)));
                call(func_800206A0, rdram, ctx, queue, widened(type_of(T::player_midi)));
                // Voices are released here, while the stop_now posted below ends them all and
                // resets the time.
                release_all_voices(rdram, ctx, player);
                xlate::write(rdram, player, P::state, PlayerState::stopping);
                post_type(rdram, ctx, player, slot, T::stop_now, kPostAtEnd);
            }
            break;
        case T::tremolo:
            step_tremolo(rdram, ctx, player, event, value_slot, slot);
            break;
        case T::vibrato:
            step_vibrato(rdram, ctx, player, synth, event, value_slot, slot);
            break;
        default:
            break;
    }
}

} // namespace

// Creation (player a0, SequencePlayerConfig a1).
extern "C" void func_80020514(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t p = arg(ctx, 0);
    const uint32_t c = arg(ctx, 1);
    const StackFrame stack(ctx, kCreationFrame);
    xlate::write(rdram, p, P::bank, 0);
    xlate::write(rdram, p, P::sequence, 0);
    // The synthesizer's address comes from a global word, which must be filled in before a player
    // is created.
    xlate::write(rdram, p, P::synth, xlate::rd_u32(rdram, kSynthesizerWord));
    xlate::write(rdram, p, P::channel_mask, 0xFF);
    xlate::write(rdram, p, P::tick_length, kInitialTickLength);
    xlate::write(rdram, p, P::next_delta, 0);
    xlate::write(rdram, p, P::state, PlayerState::stopped);
    xlate::write(rdram, p, P::volume, kFullPlayerVolume);
    xlate::write(rdram, p, P::debug, xlate::read(rdram, c, SequencePlayerConfig::debug));
    xlate::write(rdram, p, P::keep_alive, kKeepAlivePeriod);
    xlate::write(rdram, p, P::time, 0);
    xlate::write(rdram, p, L::loop_start, 0);
    xlate::write(rdram, p, L::loop_end, 0);
    xlate::write(rdram, p, L::loop_count, 0);
    // The handler is passed as its console address, the same one func_8001FD7C is registered under
    // below.
    player::create_pools(rdram, ctx, stack, p, c, kHandler, "func_80020514");
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80020514, 0x190, func_80020514);

// Handler (player a0): v0 = microseconds to the next call.
extern "C" void func_8001FD7C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const StackFrame stack(ctx, kHandlerFrame);
    const int32_t delta = run_due_events<P>(
        rdram, ctx, player, stack, [&] { run_event(rdram, ctx, player, stack); },
        [&](uint32_t slot, int32_t period) { post_type(rdram, ctx, player, slot, T::keep_alive, period); });
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(delta));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001FD7C, 0x798, func_8001FD7C);

// MIDI message (event a0, player s1): the music player's handling, with no
// note-off of its own for a note-on (a file's events carry no durations).
extern "C" void func_8001F55C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t event = arg(ctx, 0);
    const auto player = static_cast<uint32_t>(xlate::reg(ctx, kRegS1));
    const StackFrame stack(ctx, kPostFrame);
    const uint32_t message = stack.at(0x18);
    // Works on a stack copy, so clearing the duration leaves the caller's event as it was.
    call(func_80026370, rdram, ctx, event, message, AudioEvent::size);
    xlate::write(rdram, message, SequenceEvent::duration, 0);
    // func_800144EC is given the player in s2 and the message in t0, not in the argument
    // registers.
    const RegisterArguments registers(ctx, kRegS2, player, kRegT0, message);
    func_800144EC(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001F55C, 0x820, func_8001F55C);

// Next sequence event (player a0): while playing, a type 0 event after the
// next delta's ticks, through the loop when it is due.
extern "C" void func_8001F1E0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const uint32_t sequence = xlate::read(rdram, player, P::sequence);
    if (xlate::read(rdram, player, P::state) != PlayerState::playing || sequence == 0) {
        return;
    }
    const StackFrame stack(ctx, kPostFrame);
    const uint32_t ticks = stack.at(0x14);
    // The peek returns 0 once the read position reaches the end of the file, and then no reference
    // is posted.
    if (call(func_800261B0, rdram, ctx, sequence, ticks) == 0) {
        return;
    }
    const int32_t count = xlate::read(rdram, player, L::loop_count);
    const uint32_t end = xlate::read(rdram, player, L::loop_end);
    // A loop without its end marker is not followed.
    if (count != 0 && end != 0) {
        // This is the tick the next event would fall on. At tick 1900 with a delta of 20 it is
        // 1920, so an end marker with ticks_reached 1920 makes the loop due before that event is
        // read.
        const auto at = static_cast<int32_t>(static_cast<uint32_t>(xlate::read(rdram, sequence, MidiSequence::ticks)) +
                                             xlate::rd_u32(rdram, ticks));
        if (at >= xlate::read(rdram, end, MidiSequenceMarker::ticks_reached)) {
            // Puts back the start marker's position, ticks and running status. The wait posted
            // below still uses the delta peeked before the jump.
            call(func_80025D5C, rdram, ctx, sequence, xlate::read(rdram, player, L::loop_start));
            // A count of 2 jumps back twice, going to 1 and then 0, so the passage is heard three
            // times; -1 is never lowered.
            if (count != -1) {
                xlate::write(rdram, player, L::loop_count, count - 1);
            }
        }
    }
    const uint32_t event = stack.at(0x18);
    xlate::write(rdram, event, PlayerEvent::type, type_of(T::reference));
    // Ticks times microseconds per tick: 480 ticks at a length of 1041 give 499680.
    const uint32_t delta =
        xlate::rd_u32(rdram, ticks) * static_cast<uint32_t>(xlate::read(rdram, player, P::tick_length));
    post(rdram, ctx, player, event, static_cast<int32_t>(delta));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001F1E0, 0xDC, func_8001F1E0);

// Tempo meta event (event a0, player a1).
extern "C" void func_8001F2BC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t e = arg(ctx, 0);
    const uint32_t player = arg(ctx, 1);
    // Any event other than a tempo meta event leaves the tick length alone.
    if (xlate::read(rdram, e, SequenceEvent::status) != 0xFF || xlate::read(rdram, e, SequenceEvent::data1) != 0x51) {
        return;
    }
    uint32_t tempo = 0;
    for (uint32_t i = 0; i < SequenceEvent::tempo.count; i++) {
        // The bytes come most significant first: 07, A1, 20 build up to 0x07A120, or 500000
        // microseconds per quarter note.
        tempo = (tempo << 8) | xlate::read(rdram, e, SequenceEvent::tempo, i);
    }
    const uint32_t sequence = xlate::read(rdram, player, P::sequence);
    int32_t length = kInitialTickLength;
    if (sequence != 0) {
        // With 480 ticks to the quarter note, 500000 / 480 is 1041.67, cut to 1041. The fraction
        // is dropped on every tick.
        length =
            xlate::trunc_w(static_cast<float>(tempo) * xlate::read(rdram, sequence, MidiSequence::quarters_per_tick));
    }
    xlate::write(rdram, player, P::tick_length, length);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001F2BC, 0x78, func_8001F2BC);
