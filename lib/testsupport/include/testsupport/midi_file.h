// A writer of standard MIDI files of format 0: one track of channel
// messages, tempo and end-of-track meta events with variable-length deltas,
// and running status where a message repeats the last status.
#pragma once

#include <cstdint>
#include <vector>

namespace xlate::test {

class MidiFileWriter {
public:
    explicit MidiFileWriter(uint16_t division) : division_(division) {}

    // Deltas are ticks since the previous event.
    MidiFileWriter& message(uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2 = 0);
    MidiFileWriter& tempo(uint32_t delta, uint32_t microseconds_per_quarter);
    MidiFileWriter& end(uint32_t delta);
    // Status bytes left out when a message repeats the last one (on by default).
    void set_running_status(bool on) { running_status_ = on; }

    // "MThd" (format 0, one track, the division), then the "MTrk" chunk.
    std::vector<uint8_t> bytes() const;

private:
    void put_delta(uint32_t delta);

    std::vector<uint8_t> track_;
    uint16_t division_;
    uint8_t running_ = 0;
    bool running_status_ = true;
};

} // namespace xlate::test
