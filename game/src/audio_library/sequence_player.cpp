// The sequence player that plays the game's music: a client of the
// synthesizer whose handler runs the events of its queue as they fall due.
// The game's music calls post control events; the player posts itself the
// next sequence event, note-offs of notes with durations, envelope and
// oscillator steps, voice ends and a keep-alive every 16 ms.
#include <vector>

#include "game/audio_library/addresses.h"
#include "game/audio_library/event_queue.h"
#include "game/audio_library/heap.h"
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
#include "xlate/os_wrappers.h"
#include "xlate/traps.h"

using namespace brx;
using namespace brx::audiolib;

namespace {

using namespace brx::audiolib::player;
using P = SequencePlayer;
using V = VoiceState;
using T = SequenceEventType;

// Turns control calls and song data into timed events on one queue. The control calls queue an
// event and return; the player changes when its handler runs that event. A song advances by a
// chain: a reference event reads one song event, performs it and has func_80014270 post the next
// reference after that event's ticks. The tick length links the song's ticks to the queue's
// microseconds, so a tempo change must also re-time note-offs already queued. The state goes from
// stopped to playing to stopping and back, and a sequence has to be set before play, because play
// is what starts the chain.
constexpr uint32_t kHandler = 0x80014D1C;
// The address given to do_break when the tempo routine's division traps.
constexpr uint32_t kTempoRoutine = 0x8001431C;
constexpr uint32_t kInterruptsOff = 1;

constexpr uint32_t kPostFrame = 0x28;    // an event at sp+0x18
constexpr uint32_t kHandlerFrame = 0x40; // an event at sp+0x18, a float at sp+0x28
constexpr uint32_t kCreationFrame = 0x20;

// A control call: the event built in the caller's frame, due at the
// player's next handler call.
template <typename Fill>
void post_control(uint8_t* rdram, xlate_context* ctx, T type, Fill fill) {
    const uint32_t player = arg(ctx, 0);
    const StackFrame stack(ctx, kPostFrame);
    const uint32_t event = stack.at(0x18);
    xlate::write(rdram, event, PlayerEvent::type, type_of(type));
    // Runs after the type is written and adds the payload; play and stop have none.
    fill(event);
    post(rdram, ctx, player, event, 0);
}

// Serves messages from the song and those from the queue alike. The register guard must live
// across the call, as s2 and t0 get their former values back when it goes out of scope.
void run_midi(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t event) {
    const RegisterArguments registers(ctx, kRegS2, player, kRegT0, event);
    func_800144EC(rdram, ctx);
}
// Takes a meta event of any kind, since the tempo routine itself ignores those that are not tempo
// changes. Register 5 is a1.
void run_tempo(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t event) {
    const RegisterArguments registers(ctx, kRegS7, player, 5, event);
    func_8001431C(rdram, ctx);
}

// Queued behind what is already pending, so that the voices' releases can run out before the
// player counts as stopped.
void post_stop_now(uint8_t* rdram, xlate_context* ctx, uint32_t player, uint32_t slot) {
    xlate::write(rdram, slot, PlayerEvent::type, type_of(T::stop_now));
    post(rdram, ctx, player, slot, kPostAtEnd);
}

// Runs the player's next event (+0x38).
void run_event(uint8_t* rdram, xlate_context* ctx, uint32_t player, const StackFrame& stack) {
    const uint32_t event = P::next_event.at(player);
    // Scratch for events read or built here. It is kept apart from the event being run, whose
    // fields are still needed while the next one is made up.
    const uint32_t slot = stack.at(0x18);
    const uint32_t value_slot = stack.at(0x28);
    const uint32_t synth = synth_of(rdram, player);
    // Read once, before the event acts, so the play and stop cases test the state the event found.
    const auto state = xlate::read(rdram, player, P::state);
    switch (static_cast<T>(xlate::read(rdram, event, AudioEvent::type))) {
        case T::reference: {
            const uint32_t sequence = xlate::read(rdram, player, P::sequence);
            // Without a sequence nothing is posted, and the chain of references ends here.
            if (sequence == 0) {
                break;
            }
            call(func_80015744, rdram, ctx, sequence, slot);
            switch (static_cast<T>(xlate::read(rdram, slot, AudioEvent::type))) {
                case T::midi:
                    run_midi(rdram, ctx, player, slot);
                    call(func_80014270, rdram, ctx, player);
                    break;
                case T::tempo:
                    run_tempo(rdram, ctx, player, slot);
                    // Must follow the tempo change: the wait for the next song event is then
                    // worked out with the new tick length.
                    call(func_80014270, rdram, ctx, player);
                    break;
                case T::end:
                    // The state is set first because stop_now acts only on a stopping player. No
                    // further reference is posted, so the song reads no more data.
                    xlate::write(rdram, player, P::state, PlayerState::stopping);
                    post_stop_now(rdram, ctx, player, slot);
                    break;
                // These call for no action of the player's own; the chain just goes on to the next
                // event.
                case T::track_end:
                case T::loop_start:
                case T::loop_end:
                    call(func_80014270, rdram, ctx, player);
                    break;
                default:
                    break;
            }
            break;
        }
        case T::player_midi:
        case T::note_off:
            run_midi(rdram, ctx, player, event);
            break;
        case T::voice_end:
            end_voice(rdram, ctx, player, xlate::read(rdram, event, PlayerEvent::target));
            break;
        case T::attack_end: {
            const uint32_t voice = xlate::read(rdram, event, PlayerEvent::target);
            // The synthesizer voice's data word leads back to the player's own state for that
            // voice.
            const uint32_t vs = xlate::read(rdram, voice, SynthVoice::data);
            const int32_t decay = xlate::read(rdram, event, PlayerEvent::time);
            // A voice that has left the attack, for instance through a note-off, keeps its phase.
            if (xlate::read(rdram, vs, V::envelope_phase) == EnvelopePhase::attack) {
                xlate::write(rdram, vs, V::envelope_phase, EnvelopePhase::decay);
            }
            // An absolute time on the player's clock; the sum is made unsigned so that a wrap of
            // the clock is well defined.
            xlate::write(
                rdram, vs, V::end_time,
                static_cast<int32_t>(static_cast<uint32_t>(decay) + static_cast<uint32_t>(player_time(rdram, player))));
            // Stored before the volume is worked out from vs, so that the ramp below aims at the
            // decay level.
            xlate::write(rdram, vs, V::envelope_gain, xlate::read(rdram, event, PlayerEvent::decay_volume));
            const uint32_t volume = call(func_8001EF14, rdram, ctx, vs, player);
            call(func_80020B60, rdram, ctx, synth, voice, volume, static_cast<uint32_t>(decay));
            break;
        }
        case T::player_meta:
            run_tempo(rdram, ctx, player, event);
            break;
        case T::keep_alive:
            // Each keep-alive posts its successor, which keeps an idle player's queue from running
            // empty.
            xlate::write(rdram, slot, PlayerEvent::type, type_of(T::keep_alive));
            post(rdram, ctx, player, slot, xlate::read(rdram, player, P::keep_alive));
            break;
        case T::volume:
            set_volume(rdram, ctx, player, event);
            break;
        case T::priority:
            set_channel_priority(rdram, player, event);
            break;
        case T::sequence: {
            // Stored before the tick length is worked out, because func_800142E0 reads the tick
            // resolution from the current sequence. The song starts at the default tempo until its
            // own tempo event arrives.
            xlate::write(rdram, player, P::sequence, xlate::read(rdram, event, PlayerEvent::target));
            ctx->f12.fl = xlate::rd_f32(rdram, rom::kDefaultTempo.address);
            call(func_800142E0, rdram, ctx, player);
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
            // A second play is ignored, since it would start a second chain of references and read
            // the song at double pace. A play while stopping is accepted, and the stop_now still
            // queued then finds the player playing and does nothing.
            if (state != PlayerState::playing) {
                xlate::write(rdram, player, P::state, PlayerState::playing);
                call(func_80014270, rdram, ctx, player);
            }
            break;
        case T::stop_now:
            // Does nothing if a play has come since this event was posted.
            if (state == PlayerState::stopping) {
                end_all_voices(rdram, ctx, player);
                xlate::write(rdram, player, P::state, PlayerState::stopped);
            }
            break;
        case T::stop:
            if (state == PlayerState::playing) {
                const uint32_t queue = queue_of(player);
                // Takes out the events that would read on in the song or act on its notes before
                // all voices are released; the player is then stopped by the stop_now at the end.
                call(func_800206A0, rdram, ctx, queue, widened(type_of(T::reference)));
                call(func_800206A0, rdram, ctx, queue, widened(type_of(T::note_off)));
                call(func_800206A0, rdram, ctx, queue, widened(type_of(T::player_midi)));
                release_all_voices(rdram, ctx, player);
                xlate::write(rdram, player, P::state, PlayerState::stopping);
                post_stop_now(rdram, ctx, player, slot);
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

// Re-posts a collected note-off by its delta, as the post does, the node
// being one the queue already holds.
void insert_pending(uint8_t* rdram, xlate_context* ctx, uint32_t queue, uint32_t node, uint32_t delta) {
    // The queue must not change while it is walked and relinked. The former mask is put back at
    // the end, so a caller that had interrupts off keeps them off.
    const uint32_t mask = call(xlate::os::osSetIntMask, rdram, ctx, kInterruptsOff);
    // Starting at the list head rather than at the first node lets an insertion at the front work
    // like the others.
    uint32_t cursor = EventQueue::pending.at(queue);
    for (;;) {
        const uint32_t next = next_node(rdram, cursor);
        if (next == 0) {
            xlate::write(rdram, node, EventNode::delta, static_cast<int32_t>(delta));
            break;
        }
        const int32_t next_delta = xlate::read(rdram, next, EventNode::delta);
        // With pending deltas 100 and 50, a new delta of 120 passes the first node, leaving 20. As
        // 20 is below 50, the node gets 20 and its follower 30, so the due times are 100, 120 and
        // 150. An equal delta is not smaller, so the node goes behind events due at the same
        // moment.
        if (static_cast<int32_t>(delta) < next_delta) {
            xlate::write(rdram, node, EventNode::delta, static_cast<int32_t>(delta));
            xlate::write(rdram, next, EventNode::delta,
                         static_cast<int32_t>(static_cast<uint32_t>(next_delta) - delta));
            break;
        }
        delta -= static_cast<uint32_t>(next_delta);
        cursor = next;
    }
    call(func_80013F30, rdram, ctx, node, cursor);
    call(xlate::os::osSetIntMask, rdram, ctx, mask);
}

} // namespace

// Creation (player a0, config a1): the pools come from the config's heap;
// the preset keep-alive is the first event the handler runs.
extern "C" void func_80015330(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t p = arg(ctx, 0);
    const uint32_t c = arg(ctx, 1);
    const StackFrame stack(ctx, kCreationFrame);
    // Zero stands for none, for the bank and the sequence alike, and is what the handler tests
    // for.
    xlate::write(rdram, p, P::bank, 0);
    xlate::write(rdram, p, P::sequence, 0);
    xlate::write(rdram, p, P::channel_mask, 0xFF);
    xlate::write(rdram, p, P::tick_length, kInitialTickLength);
    xlate::write(rdram, p, P::next_delta, 0);
    xlate::write(rdram, p, P::state, PlayerState::stopped);
    xlate::write(rdram, p, P::volume, kFullPlayerVolume);
    xlate::write(rdram, p, P::keep_alive, kKeepAlivePeriod);
    xlate::write(rdram, p, P::time, 0);
    // Taken once, so the synthesizer's address must be in this word before a player is created.
    xlate::write(rdram, p, P::synth, xlate::rd_u32(rdram, kSynthesizerWord));
    player::create_pools(rdram, ctx, stack, p, c, kHandler, "func_80015330");
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015330, 0x170, func_80015330);

// Queues a change of bank (player a0, bank a1).
extern "C" void func_800154A0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t bank = arg(ctx, 1);
    post_control(rdram, ctx, T::bank, [&](uint32_t e) { xlate::write(rdram, e, PlayerEvent::target, bank); });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800154A0, 0x40, func_800154A0);

// Queues a change of sequence (player a0, sequence a1). It does not start the song; a play must
// follow.
extern "C" void func_80015FA0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t sequence = arg(ctx, 1);
    post_control(rdram, ctx, T::sequence, [&](uint32_t e) { xlate::write(rdram, e, PlayerEvent::target, sequence); });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015FA0, 0x40, func_80015FA0);

// Queues the start (player a0); without a sequence the state changes, but no song event is posted.
extern "C" void func_80015FE0(uint8_t* rdram, xlate_context* ctx) {
    post_control(rdram, ctx, T::play, [](uint32_t) {});
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015FE0, 0x30, func_80015FE0);

// Returns the state directly (player a0). It does not pass through the queue, so just after a play
// or stop call it still gives the old state.
extern "C" void func_80016010(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(xlate::read(rdram, arg(ctx, 0), P::state)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016010, 0x10, func_80016010);

// Queues a stop (player a0), which has no effect unless the player is playing when the event runs.
extern "C" void func_80016020(uint8_t* rdram, xlate_context* ctx) {
    post_control(rdram, ctx, T::stop, [](uint32_t) {});
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016020, 0x30, func_80016020);

// Queues the player's volume (player a0, volume a1), taken from the low 16 bits with their sign.
extern "C" void func_80016050(uint8_t* rdram, xlate_context* ctx) {
    const auto volume = static_cast<int16_t>(arg(ctx, 1));
    post_control(rdram, ctx, T::volume, [&](uint32_t e) { xlate::write(rdram, e, PlayerEvent::volume, volume); });
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80016050, 0x40, func_80016050);

// Handler (player a0): runs every event due now; v0 = microseconds to the
// next.
extern "C" void func_80014D1C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const StackFrame stack(ctx, kHandlerFrame);
    // The loop runs the event already held in the player before it takes another, so creation must
    // have left a valid one there.
    const int32_t delta = run_due_events<P>(
        rdram, ctx, player, stack, [&] { run_event(rdram, ctx, player, stack); },
        [&](uint32_t slot, int32_t period) {
            xlate::write(rdram, slot, PlayerEvent::type, type_of(T::keep_alive));
            post(rdram, ctx, player, slot, period);
        });
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(delta));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80014D1C, 0x614, func_80014D1C);

// Next sequence reference (player a0): while playing, a type 0 event after
// the next event's ticks.
extern "C" void func_80014270(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const uint32_t sequence = xlate::read(rdram, player, P::sequence);
    // Also reached when a song event has just run, so a player that is no longer playing, or has
    // no sequence, ends the chain here.
    if (xlate::read(rdram, player, P::state) != PlayerState::playing || sequence == 0) {
        return;
    }
    const StackFrame stack(ctx, kPostFrame);
    const uint32_t ticks = stack.at(0x14);
    // The ticks come back through the word at sp+0x14; a zero result means there is no next event
    // to wait for.
    if (call(func_80015E2C, rdram, ctx, sequence, ticks) == 0) {
        return;
    }
    const uint32_t event = stack.at(0x18);
    xlate::write(rdram, event, PlayerEvent::type, type_of(T::reference));
    // At a tick length of 5208, 24 ticks give a delay of 124992 microseconds.
    const uint32_t delta =
        xlate::rd_u32(rdram, ticks) * static_cast<uint32_t>(xlate::read(rdram, player, P::tick_length));
    post(rdram, ctx, player, event, static_cast<int32_t>(delta));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80014270, 0x70, func_80014270);

// Tick length (player a0, tempo in f12, microseconds per quarter note).
extern "C" void func_800142E0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t player = arg(ctx, 0);
    const float tempo = ctx->f12.fl;
    const uint32_t sequence = xlate::read(rdram, player, P::sequence);
    // Kept when no sequence is set, as there is then no tick resolution to scale by.
    int32_t length = kInitialTickLength;
    if (sequence != 0) {
        // A tempo of 500000 with 1/96 quarter per tick gives 5208.33, cut to 5208 microseconds.
        length = xlate::trunc_w(tempo * xlate::read(rdram, sequence, CompactSequence::quarters_per_tick));
    }
    xlate::write(rdram, player, P::tick_length, length);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800142E0, 0x3C, func_800142E0);

// Tempo meta event (player s7, event a1): the new tick length, and the
// pending note-offs re-timed to keep their ticks; every other event keeps
// its time.
extern "C" void func_8001431C(uint8_t* rdram, xlate_context* ctx) {
    const auto player = static_cast<uint32_t>(xlate::reg(ctx, kRegS7));
    const uint32_t e = arg(ctx, 1);
    // Status 0xFF with type 0x51 is MIDI's set-tempo event; other meta events leave here with
    // nothing changed.
    if (xlate::read(rdram, e, SequenceEvent::status) != 0xFF || xlate::read(rdram, e, SequenceEvent::data1) != 0x51) {
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    // Read before func_800142E0 overwrites it, since the waiting note-offs were timed with this
    // length.
    const int32_t old = xlate::read(rdram, player, P::tick_length);
    uint32_t tempo = 0;
    for (uint32_t i = 0; i < SequenceEvent::tempo.count; i++) {
        // The most significant byte comes first: 07 A1 20 gives 0x07A120, which is 500000.
        tempo = (tempo << 8) | xlate::read(rdram, e, SequenceEvent::tempo, i);
    }
    ctx->f12.fl = static_cast<float>(static_cast<int32_t>(tempo));
    call(func_800142E0, rdram, ctx, player);
    const int32_t length = xlate::read(rdram, player, P::tick_length);

    // Collected behind the first found, so they run: first found, then the
    // last found back to the second.
    const uint32_t queue = queue_of(player);
    uint32_t first = 0;
    uint32_t due = 0;
    for (uint32_t node = first_pending(rdram, queue); node != 0;) {
        // Fetched before the node is unlinked, as its links are rewritten below.
        const uint32_t successor = next_node(rdram, node);
        const auto delta = static_cast<uint32_t>(xlate::read(rdram, node, EventNode::delta));
        // The time from now to this node. With a note-off at delta 100 before an event at delta
        // 50, the note-off is kept as 100, its follower grows to 150 and due falls back to 0, so
        // the follower again comes out at 150.
        due += delta;
        if (node_type(rdram, node) == type_of(T::note_off)) {
            call(func_80013F00, rdram, ctx, node);
            if (first == 0) {
                first = node;
                xlate::write(rdram, node, ListLink::next, 0);
                xlate::write(rdram, node, ListLink::previous, 0);
            } else {
                call(func_80013F30, rdram, ctx, node, first);
            }
            if (successor != 0) {
                xlate::write(rdram, successor, EventNode::delta,
                             static_cast<int32_t>(
                                 static_cast<uint32_t>(xlate::read(rdram, successor, EventNode::delta)) + delta));
            }
            // While a node is collected, its delta field holds the full time from now, not the gap
            // to its neighbour.
            xlate::write(rdram, node, EventNode::delta, static_cast<int32_t>(due));
            due -= delta;
        }
        node = successor;
    }
    // Gathered in full first, because putting a node back into the queue overwrites the link that
    // leads to the next.
    std::vector<uint32_t> collected;
    for (uint32_t node = first; node != 0; node = next_node(rdram, node)) {
        collected.push_back(node);
    }
    for (const uint32_t node : collected) {
        const int32_t at = xlate::read(rdram, node, EventNode::delta);
        // The two cases a signed division cannot handle, a zero divisor and an overflowing
        // quotient, raise a trap instead.
        if (old == 0 || (at == INT32_MIN && old == -1)) {
            xlate::do_break(kTempoRoutine);
        }
        // Whole ticks only: 100000 at 5208 per tick is 19, and at a new length of 2604 the
        // note-off falls due after 49476 microseconds. The part of a tick left over is lost.
        const int32_t ticks = at / old;
        insert_pending(rdram, ctx, queue, node, static_cast<uint32_t>(ticks) * static_cast<uint32_t>(length));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001431C, 0x1D0, func_8001431C);
