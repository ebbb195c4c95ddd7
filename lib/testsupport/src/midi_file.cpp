/*
 * Builds a one-track MIDI file in memory. Each call appends a delta time and an event to the
 * track, and bytes() puts the headers in front. The events must be added in playing order, with
 * end() last, since bytes() adds no end-of-track event itself.
 */
#include "testsupport/midi_file.h"

#include <stdexcept>

#include "testsupport/compact_song.h"

namespace xlate::test {

namespace {

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        out.push_back(static_cast<uint8_t>(v >> (24 - 8 * i)));
    }
}
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

} // namespace

void MidiFileWriter::put_delta(uint32_t delta) {
    const std::vector<uint8_t> d = variable_length(delta);
    track_.insert(track_.end(), d.begin(), d.end());
}

MidiFileWriter& MidiFileWriter::message(uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2) {
    if (status < 0x80 || status >= 0xF0) {
        throw std::invalid_argument("a channel message's status is 0x80..0xEF");
    }
    put_delta(delta);
    // With running status on, a repeated status byte is left out: two 0x90 messages in a row store
    // 0x90 once.
    if (!running_status_ || status != running_) {
        track_.push_back(status);
    }
    running_ = status;
    track_.push_back(data1);
    const uint8_t kind = status & 0xF0;
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte, so data2 is dropped.
    if (kind != 0xC0 && kind != 0xD0) {
        track_.push_back(data2);
    }
    return *this;
}

MidiFileWriter& MidiFileWriter::tempo(uint32_t delta, uint32_t microseconds_per_quarter) {
    put_delta(delta);
    // The tempo is three bytes, high byte first: 500000 becomes 07 A1 20. Bits above the 24th are
    // lost.
    track_.insert(track_.end(), {0xFF, 0x51, 0x03, static_cast<uint8_t>(microseconds_per_quarter >> 16),
                                 static_cast<uint8_t>(microseconds_per_quarter >> 8),
                                 static_cast<uint8_t>(microseconds_per_quarter)});
    running_ = 0; // a meta event ends the running status
    return *this;
}

MidiFileWriter& MidiFileWriter::end(uint32_t delta) {
    put_delta(delta);
    track_.insert(track_.end(), {0xFF, 0x2F, 0x00});
    running_ = 0;
    return *this;
}

std::vector<uint8_t> MidiFileWriter::bytes() const {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    // The header's body is the three 16-bit fields below.
    put_u32(out, 6);
    put_u16(out, 0); // format 0
    put_u16(out, 1); // one track
    put_u16(out, division_);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    put_u32(out, static_cast<uint32_t>(track_.size()));
    out.insert(out.end(), track_.begin(), track_.end());
    return out;
}

} // namespace xlate::test
