// The reader of standard MIDI files (format 0, one track) behind the
// MIDI-file player: the header check, one event at a time with running
// status, saved positions and the two time conversions. Nothing in the
// game sets one up.
#include "game/audio_library/midi_sequence_records.h"
#include "game/audio_library/sequence_records.h"
#include "game/audio_library/sequences.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/rom_data.h"
#include "sequence_common.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::audiolib;

namespace {

using S = MidiSequence;
using M = MidiSequenceMarker;
using E = SequenceEvent;

constexpr uint8_t kMeta = 0xFF;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaEnd = 0x2F;
constexpr uint32_t kScratchFrame = 0x18 + AudioEvent::size + 0x10;

// The byte at the read pointer, which moves on; nothing is read outside
// the console's RDRAM (a file's own lengths may lead there).
uint8_t next_byte(uint8_t* rdram, uint32_t s) {
    const uint32_t p = xlate::read(rdram, s, S::position);
    xlate::write(rdram, s, S::position, p + 1);
    return in_console_rdram(p) ? xlate::rd_u8(rdram, p) : uint8_t{0};
}

uint32_t number(uint8_t* rdram, xlate_context* ctx, xlate_func_t* f, uint32_t s) {
    return call(f, rdram, ctx, s);
}

int16_t type_of(SequenceEventType t) {
    return static_cast<int16_t>(t);
}

} // namespace

// Set-up (sequence a0, file a1, length a2): a file that fails a check
// leaves no track start.
extern "C" void func_80026288(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t file = arg(ctx, 1);
    xlate::write(rdram, s, S::base, file);
    xlate::write(rdram, s, S::position, file);
    xlate::write(rdram, s, S::length, static_cast<int32_t>(arg(ctx, 2)));
    xlate::write(rdram, s, S::running_status, int16_t{0});
    xlate::write(rdram, s, S::ticks, 0);
    if (number(rdram, ctx, func_80026208, s) != kMidiHeaderId) {
        return;
    }
    number(rdram, ctx, func_80026208, s); // header length
    if (number(rdram, ctx, func_80026258, s) != 0 || number(rdram, ctx, func_80026258, s) != 1) {
        return; // format 0 with its one track only
    }
    const auto division = static_cast<int16_t>(number(rdram, ctx, func_80026258, s));
    xlate::write(rdram, s, S::division, division);
    if (division < 0) {
        return; // time-code division
    }
    xlate::write(rdram, s, S::quarters_per_tick, 1.0f / static_cast<float>(division));
    if (number(rdram, ctx, func_80026208, s) == kMidiTrackId) {
        number(rdram, ctx, func_80026208, s); // chunk length
        xlate::write(rdram, s, S::track_start, xlate::read(rdram, s, S::position));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026288, 0xD8, func_80026288);

// Next event (sequence a0, AudioEvent a1).
extern "C" void func_80025DD4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t e = arg(ctx, 1);
    uint32_t delta = 0;
    for (;;) {
        const uint32_t step = number(rdram, ctx, func_80025D88, s);
        delta += step;
        xlate::write(rdram, s, S::ticks,
                     static_cast<int32_t>(static_cast<uint32_t>(xlate::read(rdram, s, S::ticks)) + step));
        const uint8_t status = next_byte(rdram, s);
        if (status != kMeta) {
            xlate::write(rdram, e, E::type, type_of(SequenceEventType::midi));
            xlate::write(rdram, e, E::delta, static_cast<int32_t>(delta));
            uint8_t effective = status;
            if ((status & 0x80) != 0) {
                xlate::write(rdram, e, E::status, status);
                xlate::write(rdram, e, E::data1, next_byte(rdram, s));
                xlate::write(rdram, s, S::running_status, int16_t{status});
            } else {
                effective = static_cast<uint8_t>(xlate::read(rdram, s, S::running_status));
                xlate::write(rdram, e, E::status, effective);
                xlate::write(rdram, e, E::data1, status);
            }
            const uint8_t kind = effective & 0xF0;
            xlate::write(rdram, e, E::data2, kind == 0xC0 || kind == 0xD0 ? uint8_t{0} : next_byte(rdram, s));
            return;
        }
        const uint8_t meta = next_byte(rdram, s);
        xlate::write(rdram, s, S::running_status, int16_t{0});
        if (meta == kMetaTempo || meta == kMetaEnd) {
            xlate::write(rdram, e, E::type,
                         type_of(meta == kMetaTempo ? SequenceEventType::tempo : SequenceEventType::end));
            xlate::write(rdram, e, E::delta, static_cast<int32_t>(delta));
            xlate::write(rdram, e, E::status, kMeta);
            xlate::write(rdram, e, E::data1, meta);
            xlate::write(rdram, e, E::data2, next_byte(rdram, s));
            if (meta == kMetaTempo) {
                for (uint32_t i = 0; i < E::tempo.count; i++) {
                    xlate::write(rdram, e, E::tempo, i, next_byte(rdram, s));
                }
            }
            return;
        }
        // Another meta event (a name, a time signature): the game's reader
        // neither writes an event nor skips its data, so its length byte
        // and text would be read as the next events. Skipped here, and the
        // event after it read in its place, its delta counted in.
        const uint32_t skip = number(rdram, ctx, func_80025D88, s);
        xlate::write(rdram, s, S::position, xlate::read(rdram, s, S::position) + skip);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025DD4, 0x184, func_80025DD4);

// Peek (sequence a0, delta address a1): the next delta without moving.
extern "C" void func_800261B0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t p = xlate::read(rdram, s, S::position);
    const uint32_t end = xlate::read(rdram, s, S::base) + static_cast<uint32_t>(xlate::read(rdram, s, S::length));
    if (p >= end) {
        ctx->r2 = xlate::n64_reg(0u);
        return;
    }
    xlate::wr_u32(rdram, arg(ctx, 1), number(rdram, ctx, func_80025D88, s));
    xlate::write(rdram, s, S::position, p);
    ctx->r2 = xlate::n64_reg(1u);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800261B0, 0x58, func_800261B0);

extern "C" void func_80025D88(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    uint32_t value = 0;
    uint8_t b = 0;
    do {
        b = next_byte(rdram, s);
        value = (value << 7) | (b & 0x7Fu);
    } while ((b & 0x80) != 0);
    ctx->r2 = xlate::n64_reg(value);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025D88, 0x4C, func_80025D88);

extern "C" void func_80026208(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    uint32_t value = 0;
    for (int i = 0; i < 4; i++) {
        value = (value << 8) | next_byte(rdram, s);
    }
    ctx->r2 = xlate::n64_reg(value);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026208, 0x50, func_80026208);

extern "C" void func_80026258(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t high = next_byte(rdram, s);
    ctx->r2 = xlate::n64_reg((high << 8) | next_byte(rdram, s));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026258, 0x30, func_80026258);

extern "C" void func_80025D40(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t m = arg(ctx, 1);
    xlate::write(rdram, m, M::position, xlate::read(rdram, s, S::position));
    xlate::write(rdram, m, M::ticks, xlate::read(rdram, s, S::ticks));
    xlate::write(rdram, m, M::running_status, xlate::read(rdram, s, S::running_status));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025D40, 0x1C, func_80025D40);

extern "C" void func_80025D5C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t m = arg(ctx, 1);
    xlate::write(rdram, s, S::position, xlate::read(rdram, m, M::position));
    xlate::write(rdram, s, S::ticks, xlate::read(rdram, m, M::ticks));
    xlate::write(rdram, s, S::running_status, xlate::read(rdram, m, M::running_status));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025D5C, 0x1C, func_80025D5C);

extern "C" void func_80025D78(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(xlate::read(rdram, arg(ctx, 0), S::ticks)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025D78, 0x8, func_80025D78);

extern "C" void func_80025D80(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025D80, 0x8, func_80025D80);

// Marker at a tick (sequence a0, marker a1, ticks a2): read from the track
// start, the position before the event that reaches the tick (after the
// end of the track when none does); the sequence's own position kept. The
// game's search reads on until an end-of-track event; ours also stops where
// the file ends, as the peek does, so a file without one ends the search.
extern "C" void func_80025F58(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint32_t m = arg(ctx, 1);
    const auto ticks = static_cast<int32_t>(arg(ctx, 2));
    const uint32_t start = xlate::read(rdram, s, S::track_start);
    if (ticks == 0) {
        xlate::write(rdram, m, M::position, start);
        xlate::write(rdram, m, M::ticks, 0);
        xlate::write(rdram, m, M::ticks_reached, 0);
        xlate::write(rdram, m, M::running_status, int16_t{0});
        return;
    }
    const StackFrame stack(ctx, kScratchFrame);
    const uint32_t saved = stack.at(0x18 + AudioEvent::size);
    const uint32_t event = stack.at(0x18);
    call(func_80025D40, rdram, ctx, s, saved);
    xlate::write(rdram, s, S::position, start);
    xlate::write(rdram, s, S::ticks, 0);
    xlate::write(rdram, s, S::running_status, int16_t{0});
    const uint32_t end = xlate::read(rdram, s, S::base) + static_cast<uint32_t>(xlate::read(rdram, s, S::length));
    uint32_t position = start;
    int32_t last = 0;
    int16_t status = 0;
    for (;;) {
        position = xlate::read(rdram, s, S::position);
        last = xlate::read(rdram, s, S::ticks);
        status = xlate::read(rdram, s, S::running_status);
        if (position >= end) {
            break;
        }
        call(func_80025DD4, rdram, ctx, s, event);
        if (xlate::read(rdram, event, E::type) == type_of(SequenceEventType::end)) {
            position = xlate::read(rdram, s, S::position);
            last = xlate::read(rdram, s, S::ticks);
            status = xlate::read(rdram, s, S::running_status);
            break;
        }
        if (xlate::read(rdram, s, S::ticks) >= ticks) {
            break;
        }
    }
    xlate::write(rdram, m, M::position, position);
    xlate::write(rdram, m, M::ticks, last);
    xlate::write(rdram, m, M::running_status, status);
    xlate::write(rdram, m, M::ticks_reached, xlate::read(rdram, s, S::ticks));
    call(func_80025D5C, rdram, ctx, s, saved);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025F58, 0x120, func_80025F58);

// Ticks to seconds (sequence a0, ticks a1, tempo a2): f0.
extern "C" void func_8002615C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const auto ticks = static_cast<int32_t>(arg(ctx, 1));
    const uint32_t tempo = arg(ctx, 2);
    const double k = xlate::rd_f64(rdram, rom::kMidiSecondsScale.address);
    const float product = static_cast<float>(ticks) * static_cast<float>(tempo);
    const double division = static_cast<double>(xlate::read(rdram, s, S::division));
    ctx->f0.fl = static_cast<float>(static_cast<double>(product) / (k * division));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002615C, 0x54, func_8002615C);

// Seconds to ticks (sequence a0, seconds as f32 bits a1, tempo a2).
extern "C" void func_80026078(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const float seconds = arg_float(ctx, 1);
    const uint32_t tempo = arg(ctx, 2);
    const double k = xlate::rd_f64(rdram, rom::kMidiTicksScale.address);
    const double division = static_cast<double>(xlate::read(rdram, s, S::division));
    ctx->r2 = xlate::n64_reg(unsigned_trunc(static_cast<double>(seconds) * k * division / static_cast<double>(tempo)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026078, 0xE4, func_80026078);
