// The music side of the audio library: the compact sequence a song is read
// through, the sequence player with its channel and voice states, and the
// fields of the events they read and post.
#pragma once

#include <cstdint>

#include "game/audio_library/event_records.h"
#include "game/audio_library/synthesizer_records.h"
#include "xlate/record.h"

namespace brx::audiolib {

inline constexpr uint32_t kSequenceTracks = 16;

// `CompactSequence`: a song's data with one read position per track.
struct CompactSequence {
    static constexpr uint32_t size = 0xF8;
    static constexpr xlate::Field<uint32_t, 0x00> data{};
    static constexpr xlate::Field<uint32_t, 0x04> valid_tracks{}; // bit t: track t has events left
    static constexpr xlate::Field<float, 0x08> quarters_per_tick{};
    static constexpr xlate::Field<uint32_t, 0x0C> tick_count{};
    static constexpr xlate::Field<uint32_t, 0x10> last_delta{};
    static constexpr xlate::Field<uint32_t, 0x14> deltas_pending{};
    static constexpr xlate::ArrayField<uint32_t, 0x18, kSequenceTracks> position{};
    static constexpr xlate::ArrayField<uint32_t, 0x58, kSequenceTracks> copy_position{};
    static constexpr xlate::ArrayField<uint8_t, 0x98, kSequenceTracks> copy_count{};
    static constexpr xlate::ArrayField<uint8_t, 0xA8, kSequenceTracks> running_status{};
    static constexpr xlate::ArrayField<uint32_t, 0xB8, kSequenceTracks> delay{};
};
static_assert(CompactSequence::delay.end == CompactSequence::size);

// The data block's header: track offsets (0 = none) and the division.
struct CompactSequenceHeader {
    static constexpr uint32_t size = 0x44;
    static constexpr xlate::ArrayField<uint32_t, 0x00, kSequenceTracks> track{};
    static constexpr xlate::Field<uint32_t, 0x40> division{}; // ticks per quarter note
};

// `SequenceMarker`: a saved read position of every track.
struct SequenceMarker {
    static constexpr uint32_t size = 0xEC;
    static constexpr xlate::Field<uint32_t, 0x00> valid_tracks{};
    static constexpr xlate::Field<uint32_t, 0x04> tick_count{};
    static constexpr xlate::Field<uint32_t, 0x08> last_delta{};
    static constexpr xlate::ArrayField<uint32_t, 0x0C, kSequenceTracks> position{};
    static constexpr xlate::ArrayField<uint32_t, 0x4C, kSequenceTracks> copy_position{};
    static constexpr xlate::ArrayField<uint8_t, 0x8C, kSequenceTracks> copy_count{};
    static constexpr xlate::ArrayField<uint8_t, 0x9C, kSequenceTracks> running_status{};
    static constexpr xlate::ArrayField<uint32_t, 0xAC, kSequenceTracks> delay{};
};
static_assert(SequenceMarker::delay.end == SequenceMarker::size);

// Types of the events the reader fills and the player runs.
enum class SequenceEventType : int16_t {
    reference = 0,   // read and run the next sequence event
    midi = 1,        // a MIDI channel message
    player_midi = 2, // a MIDI message posted to the player
    tempo = 3,       // meta 0x51
    end = 4,         // the last track ended
    voice_end = 5,   // a released voice finished
    attack_end = 6,  // the envelope's decay begins
    player_meta = 7, // a meta event posted to the player
    keep_alive = 9,  //
    volume = 10,     // player volume
    loop = 11,       // the MIDI-file player's loop: start, end, count
    priority = 12,   // one channel's priority
    sequence = 13,   // set sequence
    bank = 14,       // set bank
    play = 15,       //
    stop_now = 16,   // ends a stop: every voice freed
    stop = 17,       // stop request: voices released
    track_end = 18,  // one track ended, others go on
    loop_start = 19, //
    loop_end = 20,   //
    note_off = 21,   // of a note with a duration
    tremolo = 22,    // oscillator step
    vibrato = 23,    // oscillator step
};

// An `AudioEvent` as the reader and the MIDI handler see it.
struct SequenceEvent {
    static constexpr uint32_t size = AudioEvent::size;
    static constexpr xlate::Field<int16_t, 0x00> type{};
    static constexpr xlate::Field<int32_t, 0x04> delta{}; // ticks since the previous event
    static constexpr xlate::Field<uint8_t, 0x08> status{};
    static constexpr xlate::Field<uint8_t, 0x09> data1{};
    static constexpr xlate::Field<uint8_t, 0x0A> data2{};
    static constexpr xlate::ArrayField<uint8_t, 0x0B, 3> tempo{}; // microseconds per quarter, high byte first
    static constexpr xlate::Field<int32_t, 0x0C> duration{};      // ticks, note-ons read from a song
};
// The player's own events: a voice, a value or two.
struct PlayerEvent {
    static constexpr uint32_t size = AudioEvent::size;
    static constexpr xlate::Field<int16_t, 0x00> type{};
    static constexpr xlate::Field<uint32_t, 0x04> target{}; // SynthVoice, VoiceState or CompactSequence / Bank
    static constexpr xlate::Field<int16_t, 0x04> volume{};
    static constexpr xlate::Field<uint8_t, 0x04> channel{};  // priority event
    static constexpr xlate::Field<uint8_t, 0x05> priority{}; // priority event
    static constexpr xlate::Field<int32_t, 0x08> time{};     // decay time of an attack end
    static constexpr xlate::Field<uint32_t, 0x08> oscillator{};
    static constexpr xlate::Field<uint8_t, 0x0C> decay_volume{};
    static constexpr xlate::Field<uint8_t, 0x0C> vibrato_channel{};
};

// `ChannelState`, one per MIDI channel.
struct ChannelState {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<uint32_t, 0x00> instrument{}; // 0 = none
    static constexpr xlate::Field<int16_t, 0x04> bend_range{};  // cents
    static constexpr xlate::Field<uint8_t, 0x06> effect_id{};
    static constexpr xlate::Field<uint8_t, 0x07> pan{};
    static constexpr xlate::Field<uint8_t, 0x08> priority{};
    static constexpr xlate::Field<uint8_t, 0x09> volume{};
    static constexpr xlate::Field<uint8_t, 0x0A> effect_mix{};
    static constexpr xlate::Field<uint8_t, 0x0B> sustain{};
    static constexpr xlate::Field<float, 0x0C> bend_ratio{};
};
static_assert(ChannelState::bend_ratio.end == ChannelState::size);

enum class EnvelopePhase : uint8_t { attack = 0, decay = 1, release = 3 };
enum class NotePhase : uint8_t { held = 0, sustained = 2, released = 3, released_sustained = 4 };
// `VoiceState::oscillators`: the oscillator events pending for the note.
enum class OscillatorFlags : uint8_t { tremolo = 1, vibrato = 2 };

// `VoiceState`, one per sounding note.
struct VoiceState {
    static constexpr uint32_t size = 56;
    static constexpr xlate::Field<uint32_t, 0x00> next{};
    static constexpr xlate::RecordAt<SynthVoice, 0x04> voice{};
    static constexpr xlate::Field<uint32_t, 0x20> sound{};
    static constexpr xlate::Field<int32_t, 0x24> end_time{}; // of the envelope segment, player time
    static constexpr xlate::Field<float, 0x28> pitch{};
    static constexpr xlate::Field<float, 0x2C> vibrato{};
    static constexpr xlate::Field<uint8_t, 0x30> envelope_gain{};
    static constexpr xlate::Field<uint8_t, 0x31> channel{};
    static constexpr xlate::Field<uint8_t, 0x32> key{};
    static constexpr xlate::Field<uint8_t, 0x33> velocity{};
    static constexpr xlate::Field<EnvelopePhase, 0x34> envelope_phase{};
    static constexpr xlate::Field<NotePhase, 0x35> note_phase{};
    static constexpr xlate::Field<uint8_t, 0x36> tremolo{};
    static constexpr xlate::Field<uint8_t, 0x37> oscillators{}; // OscillatorFlags
};
static_assert(VoiceState::oscillators.end == VoiceState::size);
// The SynthVoice's client data is the VoiceState.
static_assert(VoiceState::voice.offset + SynthVoice::data.offset == 0x14);

enum class PlayerState : int32_t { stopped = 0, playing = 1, stopping = 2 };

// `SequencePlayer`, a client of the synthesizer (the game's at 0x80044F58).
struct SequencePlayer {
    static constexpr uint32_t size = 0x7C;
    static constexpr xlate::RecordAt<SynthClient, 0x00> client{};
    static constexpr xlate::Field<uint32_t, 0x14> synth{};
    static constexpr xlate::Field<uint32_t, 0x18> sequence{};   // CompactSequence, 0 = none
    static constexpr xlate::Field<int32_t, 0x1C> time{};        // microseconds
    static constexpr xlate::Field<uint32_t, 0x20> bank{};       // 0 = none
    static constexpr xlate::Field<int32_t, 0x24> tick_length{}; // microseconds per tick
    static constexpr xlate::Field<int32_t, 0x28> next_delta{};
    static constexpr xlate::Field<PlayerState, 0x2C> state{};
    static constexpr xlate::Field<uint16_t, 0x30> channel_mask{};
    static constexpr xlate::Field<int16_t, 0x32> volume{};
    static constexpr xlate::Field<uint8_t, 0x34> channel_count{};
    static constexpr xlate::Field<uint8_t, 0x35> debug{}; // the config's flags, MIDI-file player only
    static constexpr xlate::RecordAt<AudioEvent, 0x38> next_event{};
    static constexpr xlate::RecordAt<EventQueue, 0x48> queue{};
    static constexpr xlate::Field<int32_t, 0x5C> keep_alive{};
    static constexpr xlate::Field<uint32_t, 0x60> channels{}; // ChannelState array
    static constexpr xlate::Field<uint32_t, 0x64> first_voice{};
    static constexpr xlate::Field<uint32_t, 0x68> last_voice{};
    static constexpr xlate::Field<uint32_t, 0x6C> free_voices{};
    static constexpr xlate::Field<uint32_t, 0x70> oscillator_init{}; // N64 handlers, 0 = none
    static constexpr xlate::Field<uint32_t, 0x74> oscillator_update{};
    static constexpr xlate::Field<uint32_t, 0x78> oscillator_stop{};
};
static_assert(SequencePlayer::oscillator_stop.end == SequencePlayer::size);

// `SequencePlayerConfig`.
struct SequencePlayerConfig {
    static constexpr uint32_t size = 0x1C;
    static constexpr xlate::Field<int32_t, 0x00> voices{};
    static constexpr xlate::Field<int32_t, 0x04> events{};
    static constexpr xlate::Field<uint8_t, 0x08> channels{};
    static constexpr xlate::Field<uint8_t, 0x09> debug{};
    static constexpr xlate::Field<uint32_t, 0x0C> heap{};
    static constexpr xlate::ArrayField<uint32_t, 0x10, 3> oscillators{}; // init, update, stop
};
static_assert(SequencePlayerConfig::oscillators.end == SequencePlayerConfig::size);

// The player's fixed times, microseconds.
inline constexpr int32_t kKeepAlivePeriod = 16000;
inline constexpr int32_t kInitialTickLength = 488;
inline constexpr int32_t kStopRelease = 50000;
inline constexpr int32_t kPastSegmentRamp = 1000;
inline constexpr int16_t kFullPlayerVolume = 0x7FFF;
inline constexpr uint8_t kPercussionChannel = 9;

} // namespace brx::audiolib
