// A writer of compact songs: up to sixteen tracks of MIDI channel messages
// whose note-ons carry their durations, tempo and loop meta events, running
// status and byte back-references, with the event list a reader of the
// format must give for them. Written from the format alone, apart from any
// reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xlate::test {

// Event types as a reader reports them.
enum class CompactEventType : int16_t {
    midi = 1,
    tempo = 3,
    end = 4, // the last track's end
    track_end = 18,
    loop_start = 19,
    loop_end = 20,
};

// One event as read: the fields its type has, the others 0.
struct CompactEvent {
    CompactEventType type = CompactEventType::midi;
    uint32_t delta = 0; // ticks since the previous event of the song
    uint8_t status = 0, data1 = 0, data2 = 0;
    uint32_t duration = 0; // note-ons
    uint32_t tempo = 0;    // microseconds per quarter note
    bool operator==(const CompactEvent&) const = default;
};

class CompactTrack {
public:
    // Deltas are ticks since the track's previous item.
    CompactTrack& message(uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2 = 0);
    CompactTrack& note(uint32_t delta, uint8_t channel, uint8_t key, uint8_t velocity, uint32_t duration);
    CompactTrack& tempo(uint32_t delta, uint32_t microseconds_per_quarter);
    // A loop end jumps back to just after the last loop start; `count` 0xFF
    // loops for ever, otherwise it jumps `count` times and then restores
    // `restore` for the next pass.
    CompactTrack& loop_start(uint32_t delta);
    CompactTrack& loop_end(uint32_t delta, uint8_t restore, uint8_t count);
    CompactTrack& end(uint32_t delta);

private:
    friend class CompactSongWriter;
    enum class Kind : uint8_t { message, tempo, loop_start, loop_end, end };
    struct Item {
        Kind kind;
        uint32_t delta;
        uint8_t status = 0, data1 = 0, data2 = 0;
        uint32_t value = 0; // duration or tempo
        uint8_t restore = 0, count = 0;
    };
    std::vector<Item> items_;
};

class CompactSongWriter {
public:
    explicit CompactSongWriter(uint32_t division) : division_(division) {}

    CompactTrack& track(uint32_t index); // 0..15
    // Status bytes left out when a message repeats its track's running
    // status (on by default).
    void set_running_status(bool on) { running_status_ = on; }
    // Repeated runs of five or more bytes written as back-references to an
    // earlier copy in the same track (off by default; tracks with loops are
    // written without, as their loop counts change in place).
    void set_back_references(bool on) { back_references_ = on; }

    // The data block: sixteen track offsets, the division, the tracks.
    std::vector<uint8_t> bytes() const;
    // The events in the order a reader gives them, loops unrolled, at most
    // `limit` of them.
    std::vector<CompactEvent> events(size_t limit = 100000) const;

private:
    std::vector<uint8_t> encode(const CompactTrack& track) const;

    uint32_t division_;
    bool running_status_ = true;
    bool back_references_ = false;
    CompactTrack tracks_[16];
    bool used_[16] = {};
};

// The bytes of a variable-length number: seven bits a byte, high first.
std::vector<uint8_t> variable_length(uint32_t value);

} // namespace xlate::test
