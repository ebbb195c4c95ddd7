// The standard MIDI file reader of the audio library (format 0, one track)
// and its saved positions.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::audiolib {

// `MidiSequence`.
struct MidiSequence {
    static constexpr uint32_t size = 28;
    static constexpr xlate::Field<uint32_t, 0x00> base{};
    static constexpr xlate::Field<uint32_t, 0x04> track_start{}; // first event of the "MTrk" chunk
    static constexpr xlate::Field<uint32_t, 0x08> position{};
    static constexpr xlate::Field<int32_t, 0x0C> ticks{}; // of the last event read
    static constexpr xlate::Field<int32_t, 0x10> length{};
    static constexpr xlate::Field<float, 0x14> quarters_per_tick{};
    static constexpr xlate::Field<int16_t, 0x18> division{};
    static constexpr xlate::Field<int16_t, 0x1A> running_status{}; // 0 after a meta event
};
static_assert(MidiSequence::running_status.end == MidiSequence::size);

// `MidiSequenceMarker`.
struct MidiSequenceMarker {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<uint32_t, 0x00> position{};
    static constexpr xlate::Field<int32_t, 0x04> ticks{};
    static constexpr xlate::Field<int32_t, 0x08> ticks_reached{};
    static constexpr xlate::Field<int16_t, 0x0C> running_status{};
};

// `MidiSequencePlayer`: the SequencePlayer's fields up to +0x7B (its
// sequence a MidiSequence), then the loop.
struct MidiSequencePlayer {
    static constexpr uint32_t size = 0x88;
    static constexpr xlate::Field<uint32_t, 0x7C> loop_start{}; // MidiSequenceMarker
    static constexpr xlate::Field<uint32_t, 0x80> loop_end{};   // MidiSequenceMarker, its ticks reached
    static constexpr xlate::Field<int32_t, 0x84> loop_count{};  // 0 none, -1 for ever
};

// The file's chunk ids.
inline constexpr uint32_t kMidiHeaderId = 0x4D546864; // "MThd"
inline constexpr uint32_t kMidiTrackId = 0x4D54726B;  // "MTrk"

} // namespace brx::audiolib
