// The compact sequence reader: the game's songs are up to sixteen tracks of
// MIDI channel messages whose notes carry their durations, with a few meta
// events and back-references into the track's earlier bytes. Events come
// out in time order over all tracks, the lowest track first on a tie.
#include <cstdio>

#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/rom_data.h"
#include "sequence_common.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::audiolib;

namespace {

using S = CompactSequence;

constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kCopy = 0xFE;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaTrackEnd = 0x2F;
constexpr uint8_t kMetaLoopStart = 0x2E;
constexpr uint8_t kMetaLoopEnd = 0x2D;
constexpr uint8_t kLoopForever = 0xFF;
constexpr uint32_t kLoopEndBytes = 6;
constexpr uint32_t kNoDelay = 0xFFFFFFFF;
constexpr uint32_t kScratchFrame = 0x128; // scratch sequence and event

uint8_t track_byte(uint8_t* rdram, xlate_context* ctx, uint32_t s, uint32_t t) {
    return static_cast<uint8_t>(call(func_80015620, rdram, ctx, s, t));
}
uint32_t track_number(uint8_t* rdram, xlate_context* ctx, uint32_t s, uint32_t t) {
    return call(func_800156E4, rdram, ctx, s, t);
}

// The byte a read position or back-reference names; nothing is read
// outside the console's RDRAM.
uint8_t data_byte(const uint8_t* rdram, uint32_t address) {
    if (!in_console_rdram(address)) {
        return 0;
    }
    return xlate::rd_u8(rdram, address);
}

// Where the track's next byte comes from.
uint32_t next_byte_address(const uint8_t* rdram, uint32_t s, uint32_t t) {
    if (xlate::read(rdram, s, S::copy_count, t) != 0) {
        return xlate::read(rdram, s, S::copy_position, t);
    }
    return xlate::read(rdram, s, S::position, t);
}

// The track's last event: its bit leaves the mask; the sequence ends with
// the last track.
int16_t end_track(uint8_t* rdram, uint32_t s, uint32_t t) {
    const uint32_t mask = xlate::read(rdram, s, S::valid_tracks);
    const uint32_t bit = 1u << t;
    xlate::write(rdram, s, S::valid_tracks, mask & ~bit);
    return static_cast<int16_t>(mask == bit ? SequenceEventType::end : SequenceEventType::track_end);
}

// The per-track delays once the last event's delta is taken off; returns
// the track with the smallest (the lowest on a tie) and that delay.
uint32_t earliest_track(uint8_t* rdram, uint32_t s, uint32_t* delay) {
    const uint32_t mask = xlate::read(rdram, s, S::valid_tracks);
    const bool pending = xlate::read(rdram, s, S::deltas_pending) != 0;
    const uint32_t last = xlate::read(rdram, s, S::last_delta);
    uint32_t best = kNoDelay;
    uint32_t track = 0;
    for (uint32_t t = 0; t < kSequenceTracks; t++) {
        if ((mask & (1u << t)) == 0) {
            continue;
        }
        uint32_t d = xlate::read(rdram, s, S::delay, t);
        if (pending) {
            d -= last;
            xlate::write(rdram, s, S::delay, t, d);
        }
        if (d < best) {
            best = d;
            track = t;
        }
    }
    *delay = best;
    return track;
}

// Loop end: the six bytes after the type are read in place, and the count
// is rewritten in the song itself.
void loop_end(uint8_t* rdram, uint32_t s, uint32_t t) {
    const uint32_t p = xlate::read(rdram, s, S::position, t);
    if (!in_console_rdram(p, kLoopEndBytes)) {
        xlate::write(rdram, s, S::position, t, p + kLoopEndBytes);
        return;
    }
    const uint8_t count = xlate::rd_u8(rdram, p + 1);
    bool jump = true;
    if (count == 0) {
        xlate::wr_u8(rdram, p + 1, xlate::rd_u8(rdram, p));
        jump = false;
    } else if (count != kLoopForever) {
        xlate::wr_u8(rdram, p + 1, static_cast<uint8_t>(count - 1));
    }
    uint32_t back = 0;
    for (uint32_t i = 0; i < 4; i++) {
        back = (back << 8) | xlate::rd_u8(rdram, p + 2 + i);
    }
    xlate::write(rdram, s, S::position, t, p + kLoopEndBytes - (jump ? back : 0));
}

} // namespace

// Track byte (sequence a0, track a1).
extern "C" void func_80015620(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t t = arg(ctx, 1) & (kSequenceTracks - 1);
    auto copied = [&]() {
        const uint32_t at = xlate::read(rdram, s, S::copy_position, t);
        xlate::write(rdram, s, S::copy_position, t, at + 1);
        xlate::write(rdram, s, S::copy_count, t, static_cast<uint8_t>(xlate::read(rdram, s, S::copy_count, t) - 1));
        return data_byte(rdram, at);
    };
    uint8_t b = 0;
    if (xlate::read(rdram, s, S::copy_count, t) != 0) {
        b = copied();
    } else {
        uint32_t p = xlate::read(rdram, s, S::position, t);
        b = data_byte(rdram, p++);
        if (b == kCopy) {
            const uint8_t hi = data_byte(rdram, p++);
            if (hi == kCopy) {
                xlate::write(rdram, s, S::position, t, p);
            } else {
                const uint8_t lo = data_byte(rdram, p);
                const uint8_t n = data_byte(rdram, p + 1);
                p += 2;
                xlate::write(rdram, s, S::position, t, p);
                xlate::write(rdram, s, S::copy_position, t, p - ((uint32_t{hi} << 8) | lo) - 4);
                xlate::write(rdram, s, S::copy_count, t, n);
                b = copied();
            }
        } else {
            xlate::write(rdram, s, S::position, t, p);
        }
    }
    ctx->r2 = xlate::n64_reg(b);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015620, 0xC4, func_80015620);

// Variable-length number (sequence a0, track a1): seven bits a byte, most
// significant first.
extern "C" void func_800156E4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t t = arg(ctx, 1);
    uint8_t b = track_byte(rdram, ctx, s, t);
    uint32_t v = b & 0x7F;
    // Five bytes fill the word; song data cannot make the loop run on.
    for (int i = 0; (b & 0x80) != 0 && i < 8; i++) {
        b = track_byte(rdram, ctx, s, t);
        v = (v << 7) | (b & 0x7F);
    }
    ctx->r2 = xlate::n64_reg(v);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800156E4, 0x60, func_800156E4);

// Set-up (sequence a0, data a1): the audio manager's, for each song.
extern "C" void func_80015A3C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t d = arg(ctx, 1);
    xlate::write(rdram, s, S::data, d);
    xlate::write(rdram, s, S::valid_tracks, 0);
    xlate::write(rdram, s, S::last_delta, 0);
    xlate::write(rdram, s, S::tick_count, 0);
    xlate::write(rdram, s, S::deltas_pending, 1);
    for (uint32_t t = 0; t < kSequenceTracks; t++) {
        xlate::write(rdram, s, S::running_status, t, 0);
        xlate::write(rdram, s, S::copy_count, t, 0);
        xlate::write(rdram, s, S::copy_position, t, 0);
        const uint32_t offset = xlate::read(rdram, d, CompactSequenceHeader::track, t);
        if (offset == 0) {
            xlate::write(rdram, s, S::position, t, 0);
            continue;
        }
        if (!in_console_rdram(d + offset)) {
            std::fprintf(stderr, "[brx] Track %u of the song at 0x%08X starts outside RDRAM; it is left out\n", t, d);
            xlate::write(rdram, s, S::position, t, 0);
            continue;
        }
        xlate::write(rdram, s, S::valid_tracks, xlate::read(rdram, s, S::valid_tracks) | (1u << t));
        xlate::write(rdram, s, S::position, t, d + offset);
        xlate::write(rdram, s, S::delay, t, track_number(rdram, ctx, s, t));
    }
    const uint32_t division = xlate::read(rdram, d, CompactSequenceHeader::division);
    xlate::write(rdram, s, S::quarters_per_tick,
                 static_cast<float>(1.0 / static_cast<double>(static_cast<float>(division))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015A3C, 0x114, func_80015A3C);

// Next delta (sequence a0, out a1): v0 = 0 once no track is left.
extern "C" void func_80015E2C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t out = arg(ctx, 1);
    if (xlate::read(rdram, s, S::valid_tracks) == 0) {
        ctx->r2 = xlate::n64_reg(0);
        return;
    }
    uint32_t delay = 0;
    earliest_track(rdram, s, &delay);
    xlate::write(rdram, s, S::deltas_pending, 0);
    xlate::wr_u32(rdram, out, delay);
    ctx->r2 = xlate::n64_reg(1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015E2C, 0x174, func_80015E2C);

// Next event (sequence a0, event a1): only the fields of its type are
// written.
extern "C" void func_80015744(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t e = arg(ctx, 1);
    using E = SequenceEvent;
    uint32_t delay = 0;
    const uint32_t t = earliest_track(rdram, s, &delay);
    int16_t type = xlate::read(rdram, e, E::type);
    bool ended = false;

    if (!in_console_rdram(next_byte_address(rdram, s, t))) {
        // A position led outside RDRAM by the song's own offsets: the track
        // ends there.
        std::fprintf(stderr, "[brx] Track %u of the song at 0x%08X reads outside RDRAM; the track ends\n", t,
                     xlate::read(rdram, s, S::data));
        type = end_track(rdram, s, t);
        ended = true;
    } else if (const uint8_t b = track_byte(rdram, ctx, s, t); b == kMeta) {
        const uint8_t meta = track_byte(rdram, ctx, s, t);
        switch (meta) {
            case kMetaTempo:
                type = static_cast<int16_t>(SequenceEventType::tempo);
                xlate::write(rdram, e, E::status, kMeta);
                xlate::write(rdram, e, E::data1, kMetaTempo);
                for (uint32_t i = 0; i < E::tempo.count; i++) {
                    xlate::write(rdram, e, E::tempo, i, track_byte(rdram, ctx, s, t));
                }
                xlate::write(rdram, s, S::running_status, t, 0);
                break;
            case kMetaTrackEnd:
                type = end_track(rdram, s, t);
                ended = true;
                break;
            case kMetaLoopStart:
                track_byte(rdram, ctx, s, t);
                track_byte(rdram, ctx, s, t);
                type = static_cast<int16_t>(SequenceEventType::loop_start);
                xlate::write(rdram, s, S::running_status, t, 0);
                break;
            case kMetaLoopEnd:
                loop_end(rdram, s, t);
                type = static_cast<int16_t>(SequenceEventType::loop_end);
                xlate::write(rdram, s, S::running_status, t, 0);
                break;
            default:
                break;
        }
    } else {
        type = static_cast<int16_t>(SequenceEventType::midi);
        uint8_t status = 0;
        if ((b & 0x80) != 0) {
            status = b;
            xlate::write(rdram, s, S::running_status, t, b);
            xlate::write(rdram, e, E::data1, track_byte(rdram, ctx, s, t));
        } else {
            status = xlate::read(rdram, s, S::running_status, t);
            xlate::write(rdram, e, E::data1, b);
        }
        xlate::write(rdram, e, E::status, status);
        const uint8_t kind = status & 0xF0;
        if (kind == 0xC0 || kind == 0xD0) {
            xlate::write(rdram, e, E::data2, 0);
        } else {
            xlate::write(rdram, e, E::data2, track_byte(rdram, ctx, s, t));
            if (kind == 0x90) {
                xlate::write(rdram, e, E::duration, static_cast<int32_t>(track_number(rdram, ctx, s, t)));
            }
        }
    }
    xlate::write(rdram, e, E::type, type);
    xlate::write(rdram, e, E::delta, static_cast<int32_t>(delay));
    xlate::write(rdram, s, S::last_delta, delay);
    xlate::write(rdram, s, S::tick_count, xlate::read(rdram, s, S::tick_count) + delay);
    if (!ended) {
        xlate::write(rdram, s, S::delay, t, xlate::read(rdram, s, S::delay, t) + track_number(rdram, ctx, s, t));
    }
    xlate::write(rdram, s, S::deltas_pending, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015744, 0x2F8, func_80015744);

// Save (sequence a0, marker a1) and restore: the marker holds everything
// but the data, the tick scale and the deltas-pending flag.
namespace {
template <bool kSave>
void transfer_marker(uint8_t* rdram, uint32_t s, uint32_t k) {
    using M = SequenceMarker;
    auto move = [&](auto sequence_field, auto marker_field) {
        if constexpr (kSave) {
            xlate::write(rdram, k, marker_field, xlate::read(rdram, s, sequence_field));
        } else {
            xlate::write(rdram, s, sequence_field, xlate::read(rdram, k, marker_field));
        }
    };
    move(S::valid_tracks, M::valid_tracks);
    move(S::tick_count, M::tick_count);
    move(S::last_delta, M::last_delta);
    for (uint32_t t = 0; t < kSequenceTracks; t++) {
        move(S::position[t], M::position[t]);
        move(S::copy_position[t], M::copy_position[t]);
        move(S::copy_count[t], M::copy_count[t]);
        move(S::running_status[t], M::running_status[t]);
        move(S::delay[t], M::delay[t]);
    }
}
} // namespace

extern "C" void func_800154E0(uint8_t* rdram, xlate_context* ctx) {
    transfer_marker<true>(rdram, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800154E0, 0xA0, func_800154E0);

extern "C" void func_80015580(uint8_t* rdram, xlate_context* ctx) {
    transfer_marker<false>(rdram, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015580, 0xA0, func_80015580);

// Marker at a tick (sequence a0, marker a1, ticks a2): read from the start
// in a scratch sequence; the loop counts in the data change as it reads.
extern "C" void func_80015B50(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t k = arg(ctx, 1);
    const uint32_t ticks = arg(ctx, 2);
    const StackFrame stack(ctx, kScratchFrame);
    const uint32_t scratch = stack.at(0x18);
    const uint32_t event = stack.at(0x18 + S::size);
    call(func_80015A3C, rdram, ctx, scratch, xlate::read(rdram, s, S::data));
    for (;;) {
        call(func_800154E0, rdram, ctx, scratch, k);
        if (xlate::read(rdram, scratch, S::valid_tracks) == 0) {
            break; // nothing left to read: the marker is the end
        }
        call(func_80015744, rdram, ctx, scratch, event);
        if (xlate::read(rdram, event, SequenceEvent::type) == static_cast<int16_t>(SequenceEventType::end) ||
            xlate::read(rdram, scratch, S::tick_count) >= ticks) {
            break;
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015B50, 0x16C, func_80015B50);

extern "C" void func_80015CBC(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(xlate::read(rdram, arg(ctx, 0), S::tick_count));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015CBC, 0x8, func_80015CBC);

// Seconds to ticks (sequence a0, seconds as f32 bits a1, tempo a2).
extern "C" void func_80015CC4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const float seconds = arg_float(ctx, 1);
    const uint32_t tempo = arg(ctx, 2);
    const uint32_t division = xlate::read(rdram, xlate::read(rdram, s, S::data), CompactSequenceHeader::division);
    const double k = xlate::rd_f64(rdram, rom::kSequenceTicksScale.address);
    const double ticks =
        static_cast<double>(division) * (static_cast<double>(seconds) * k) / static_cast<double>(tempo);
    ctx->r2 = xlate::n64_reg(unsigned_trunc(ticks));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015CC4, 0xFC, func_80015CC4);

// Ticks to seconds (sequence a0, ticks a1, tempo a2): f0.
extern "C" void func_80015DC0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const auto ticks = static_cast<int32_t>(arg(ctx, 1));
    const uint32_t tempo = arg(ctx, 2);
    const uint32_t division = xlate::read(rdram, xlate::read(rdram, s, S::data), CompactSequenceHeader::division);
    const double k = xlate::rd_f64(rdram, rom::kSequenceSecondsScale.address);
    const float product = static_cast<float>(ticks) * static_cast<float>(tempo);
    ctx->f0.fl =
        static_cast<float>(static_cast<double>(product) / (k * static_cast<double>(static_cast<float>(division))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80015DC0, 0x6C, func_80015DC0);
