/*
 * Encodes a compact song from lists of track items and separately works out the events those items
 * stand for. CompactTrack gathers the items, encode() turns one track into bytes, and bytes()
 * places the encoded tracks behind a header of offsets. events() plays the items themselves, not
 * the bytes, so its result does not depend on how the song was compressed. Both paths must treat
 * loops and one-byte messages alike, or the bytes and the expected events drift apart.
 */
#include "testsupport/compact_song.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace xlate::test {

namespace {

constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kCopy = 0xFE;
constexpr size_t kShortestCopy = 5; // a copy takes four bytes
// The length has one byte in a copy, and 256 is written there as 0.
constexpr size_t kLongestCopy = 256;
// A marker followed by another 0xFE is an escaped literal, so a distance of 0xFE00 would be read
// as one. The limit keeps the high byte at 0xFD or below.
constexpr uint32_t kFarthestCopy = 0xFDFF; // the high distance byte must not be 0xFE
// A loop end with this count jumps back without counting down.
constexpr uint8_t kForever = 0xFF;

// Overwrites four bytes in place, high byte first; out must already reach at + 4.
void put_u32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
}

// Appends bytes the reader expands: a literal 0xFE is doubled.
void put_escaped(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) {
        out.push_back(b);
        if (b == kCopy) {
            out.push_back(kCopy);
        }
    }
}

// Program change and channel pressure carry one data byte, the other channel messages two.
bool one_data_byte(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0;
}

} // namespace

// Seven bits per byte, highest group first, with the top bit set on each byte but the last: 200
// gives 81 48. Zero still gives one byte.
std::vector<uint8_t> variable_length(uint32_t value) {
    std::vector<uint8_t> out{static_cast<uint8_t>(value & 0x7F)};
    for (value >>= 7; value != 0; value >>= 7) {
        out.insert(out.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    }
    return out;
}

// Statuses from 0xF0 up are refused because 0xFF marks the meta events that the other methods add.
CompactTrack& CompactTrack::message(uint32_t delta, uint8_t status, uint8_t data1, uint8_t data2) {
    if (status < 0x80 || status >= 0xF0) {
        throw std::invalid_argument("a channel message's status is 0x80..0xEF");
    }
    items_.push_back({.kind = Kind::message, .delta = delta, .status = status, .data1 = data1, .data2 = data2});
    return *this;
}

// The duration belongs to the item that message() has just appended. encode() writes it behind the
// velocity, so a note needs no separate note-off.
CompactTrack& CompactTrack::note(uint32_t delta, uint8_t channel, uint8_t key, uint8_t velocity, uint32_t duration) {
    message(delta, static_cast<uint8_t>(0x90 | (channel & 0x0F)), key, velocity);
    items_.back().value = duration;
    return *this;
}

CompactTrack& CompactTrack::tempo(uint32_t delta, uint32_t microseconds_per_quarter) {
    // The event has room for three bytes, so higher bits are dropped here and events() reports the
    // value that is written.
    items_.push_back({.kind = Kind::tempo, .delta = delta, .value = microseconds_per_quarter & 0xFFFFFF});
    return *this;
}

CompactTrack& CompactTrack::loop_start(uint32_t delta) {
    items_.push_back({.kind = Kind::loop_start, .delta = delta});
    return *this;
}

// count is the number of jumps back, so a count of 2 plays the body three times. Once it is used
// up, restore becomes the count for the next time this loop end is reached.
CompactTrack& CompactTrack::loop_end(uint32_t delta, uint8_t restore, uint8_t count) {
    items_.push_back({.kind = Kind::loop_end, .delta = delta, .restore = restore, .count = count});
    return *this;
}

CompactTrack& CompactTrack::end(uint32_t delta) {
    items_.push_back({.kind = Kind::end, .delta = delta});
    return *this;
}

// Asking for a track marks it as used, so even one left without items gets an offset in the
// header.
CompactTrack& CompactSongWriter::track(uint32_t index) {
    if (index >= 16) {
        throw std::out_of_range("a compact song has tracks 0..15");
    }
    used_[index] = true;
    return tracks_[index];
}

std::vector<uint8_t> CompactSongWriter::encode(const CompactTrack& track) const {
    using Kind = CompactTrack::Kind;
    // A loop end stores a distance in written bytes, which copies would disturb, so a track with
    // loops is written without them.
    const bool has_loops = std::any_of(track.items_.begin(), track.items_.end(), [](const CompactTrack::Item& i) {
        return i.kind == Kind::loop_start || i.kind == Kind::loop_end;
    });

    // The bytes as the reader sees them, then written with or without copies.
    std::vector<uint8_t> plain;
    std::vector<uint8_t> out;
    // Zero is no channel status, so the first message writes its status in full.
    uint8_t running = 0;
    size_t loop_target = 0;
    for (const CompactTrack::Item& item : track.items_) {
        std::vector<uint8_t> bytes = variable_length(item.delta);
        switch (item.kind) {
            case Kind::message:
                // With running status, a message whose status equals the one before leaves it out
                // and starts with its data.
                if (!running_status_ || item.status != running) {
                    bytes.push_back(item.status);
                }
                running = item.status;
                bytes.push_back(item.data1);
                if (!one_data_byte(item.status)) {
                    bytes.push_back(item.data2);
                    if ((item.status & 0xF0) == 0x90) {
                        const std::vector<uint8_t> d = variable_length(item.value);
                        bytes.insert(bytes.end(), d.begin(), d.end());
                    }
                }
                break;
            case Kind::tempo:
                bytes.insert(bytes.end(), {kMeta, 0x51, static_cast<uint8_t>(item.value >> 16),
                                           static_cast<uint8_t>(item.value >> 8), static_cast<uint8_t>(item.value)});
                // A meta event ends running status, so the next message writes its status again
                // even when it is the same.
                running = 0;
                break;
            case Kind::loop_start:
                bytes.insert(bytes.end(), {kMeta, 0x2E, 0, 0});
                running = 0;
                break;
            case Kind::loop_end: {
                // Read in place: written unescaped, the offset counted back from
                // just after its six bytes to the loop start's end.
                put_escaped(out, bytes);
                out.insert(out.end(), {kMeta, 0x2D});
                const size_t at = out.size();
                out.insert(out.end(), {item.restore, item.count, 0, 0, 0, 0});
                // Both ends are positions in out: a loop start ending at 10, 20 bytes of body, a
                // one-byte delta, two marker bytes and these six give 39 - 10 = 29. Without a loop
                // start the target stays 0, the track's first byte, which matches loop_next in
                // events().
                put_u32(out, at + 2, static_cast<uint32_t>(out.size() - loop_target));
                running = 0;
                continue;
            }
            case Kind::end:
                bytes.insert(bytes.end(), {kMeta, 0x2F});
                break;
        }
        if (has_loops || !back_references_) {
            put_escaped(out, bytes);
            // Taken after the bytes are written, so it points just behind the loop start, with any
            // doubled 0xFE already counted.
            if (item.kind == Kind::loop_start) {
                loop_target = out.size();
            }
        } else {
            plain.insert(plain.end(), bytes.begin(), bytes.end());
        }
    }
    if (has_loops || !back_references_) {
        return out;
    }

    // Greedy copies: the longest earlier run of written bytes equal to what
    // comes next, taken literally by the reader.
    size_t i = 0;
    // Matches are looked for in out, which already holds markers and doubled bytes, because
    // distances count back through the written data. Searching plain would give distances that are
    // off after the first copy.
    while (i < plain.size()) {
        size_t best = 0;
        size_t from = 0;
        const size_t window = std::min<size_t>(out.size(), kFarthestCopy);
        for (size_t j = out.size() - window; j < out.size(); j++) {
            size_t n = 0;
            // The run must end before out does, so a copy refers just to bytes that exist before
            // its own marker.
            while (n < kLongestCopy && i + n < plain.size() && j + n < out.size() && out[j + n] == plain[i + n]) {
                n++;
            }
            // A strict comparison keeps the first of several equally long runs, which is the
            // farthest back.
            if (n > best) {
                best = n;
                from = j;
            }
        }
        if (best >= kShortestCopy) {
            // Counted back from the marker's own position: with 100 bytes written and a run
            // starting at 40 the distance is 60, written FE 00 3C and then the length.
            const uint32_t distance = static_cast<uint32_t>(out.size() - from);
            out.insert(out.end(), {kCopy, static_cast<uint8_t>(distance >> 8), static_cast<uint8_t>(distance),
                                   static_cast<uint8_t>(best)}); // 256 wraps to 0
            i += best;
        } else {
            put_escaped(out, {plain[i]});
            i++;
        }
    }
    return out;
}

std::vector<uint8_t> CompactSongWriter::bytes() const {
    // Sixteen 4-byte track offsets fill 0x00 to 0x3F, and the division follows at 0x40.
    std::vector<uint8_t> out(0x44, 0);
    put_u32(out, 0x40, division_);
    for (uint32_t t = 0; t < 16; t++) {
        // An unused track keeps offset 0, which no real track can have because the header lies
        // there.
        if (!used_[t]) {
            continue;
        }
        put_u32(out, 4 * t, static_cast<uint32_t>(out.size()));
        const std::vector<uint8_t> data = encode(tracks_[t]);
        out.insert(out.end(), data.begin(), data.end());
    }
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
    return out;
}

// Plays each used track on its own in absolute ticks, then merges them. The limit applies to each
// track as well as to the result, since a track that loops forever would never finish. That loses
// nothing: ticks within a track never go back, so the first limit merged events need at most limit
// from each track.
std::vector<CompactEvent> CompactSongWriter::events(size_t limit) const {
    using Kind = CompactTrack::Kind;
    struct Timed {
        uint64_t tick;
        uint32_t track;
        size_t order;
        CompactEvent event;
    };
    std::vector<Timed> all;
    for (uint32_t t = 0; t < 16; t++) {
        if (!used_[t]) {
            continue;
        }
        const auto& items = tracks_[t].items_;
        // Loop counts change during play, so they are counted down in a copy and the track itself
        // stays as it was.
        std::vector<uint8_t> counts(items.size());
        for (size_t i = 0; i < items.size(); i++) {
            counts[i] = items[i].count;
        }
        uint64_t tick = 0;
        size_t loop_next = 0;
        size_t produced = 0;
        for (size_t i = 0; i < items.size() && produced < limit; produced++) {
            const CompactTrack::Item& item = items[i];
            tick += item.delta;
            CompactEvent e;
            size_t next = i + 1;
            switch (item.kind) {
                case Kind::message:
                    e.type = CompactEventType::midi;
                    e.status = item.status;
                    e.data1 = item.data1;
                    e.data2 = one_data_byte(item.status) ? 0 : item.data2;
                    e.duration = (item.status & 0xF0) == 0x90 ? item.value : 0;
                    break;
                case Kind::tempo:
                    e.type = CompactEventType::tempo;
                    e.status = kMeta;
                    e.data1 = 0x51;
                    e.tempo = item.value;
                    break;
                case Kind::loop_start:
                    e.type = CompactEventType::loop_start;
                    // There is one target, so a loop end returns to the latest loop start played,
                    // as in encode().
                    loop_next = i + 1;
                    break;
                case Kind::loop_end:
                    e.type = CompactEventType::loop_end;
                    if (counts[i] == kForever) {
                        next = loop_next;
                    } else if (counts[i] == 0) {
                        // The loop is spent: play goes on behind it, with the count set again for
                        // another pass.
                        counts[i] = item.restore;
                    } else {
                        counts[i]--;
                        next = loop_next;
                    }
                    break;
                case Kind::end:
                    e.type = CompactEventType::track_end;
                    next = items.size();
                    break;
            }
            all.push_back({tick, t, all.size(), e});
            i = next;
        }
    }
    // Events on the same tick come in track order, and within a track in the order played.
    std::stable_sort(all.begin(), all.end(), [](const Timed& a, const Timed& b) {
        return std::tie(a.tick, a.track, a.order) < std::tie(b.tick, b.track, b.order);
    });
    std::vector<CompactEvent> out;
    uint64_t previous = 0;
    for (const Timed& timed : all) {
        CompactEvent e = timed.event;
        // Deltas become relative to the previous event of the merged song: ticks 0, 96, 96 give 0,
        // 96, 0.
        e.delta = static_cast<uint32_t>(timed.tick - previous);
        previous = timed.tick;
        out.push_back(e);
        if (out.size() == limit) {
            break;
        }
    }
    // The last track's end ends the song.
    for (auto it = out.rbegin(); it != out.rend(); ++it) {
        if (it->type == CompactEventType::track_end) {
            bool every_track_ended = true;
            for (uint32_t t = 0; t < 16; t++) {
                if (used_[t] && (tracks_[t].items_.empty() || tracks_[t].items_.back().kind != Kind::end)) {
                    every_track_ended = false;
                }
            }
            // An output filled to the limit may have been cut short, so its last track end is then
            // left as a track end.
            if (every_track_ended && out.size() < limit) {
                it->type = CompactEventType::end;
            }
            break;
        }
    }
    return out;
}

} // namespace xlate::test
