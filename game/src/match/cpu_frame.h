// What every CPU routine reads and does: the three records of the work
// words, the own and the opponent's action, what the context perceives, the
// draws and chances, and the state change. The entry writes the work words;
// every other routine reaches the records only through them.
#pragma once

#include <cstdint>

#include "game/calling.h"
#include "game/match/cpu.h"
#include "game/match/cpu_records.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "participant_state.h"
#include "pending_routines.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

namespace brx::match::cpu {

// The command bits the routines write, by the pad button of the default
// assignment.
inline constexpr uint16_t kA = 0x8000;
inline constexpr uint16_t kB = 0x4000;
inline constexpr uint16_t kL = 0x0020;
inline constexpr uint16_t kR = 0x0010;
inline constexpr uint16_t kCUp = 0x0008;
inline constexpr uint16_t kCDown = 0x0004;
inline constexpr uint16_t kUp = 0x0800;
inline constexpr uint16_t kDown = 0x0400;
inline constexpr uint16_t kLeft = 0x0200;
inline constexpr uint16_t kRight = 0x0100;
inline constexpr uint16_t kAllDirections = kUp | kDown | kLeft | kRight;

struct Cpu {
    uint8_t* rdram;
    xlate_context* ctx;
    uint32_t own, opp, context;

    int16_t phase() const { return xlate::read(rdram, context, CpuContext::phase); }
    void set_phase(int16_t p) const { xlate::write(rdram, context, CpuContext::phase, p); }
    void advance() const { set_phase(static_cast<int16_t>(phase() + 1)); }

    int16_t action() const { return xlate::read(rdram, own, ParticipantRecord::action); }
    int16_t opponent_action() const { return xlate::read(rdram, opp, ParticipantRecord::action); }
    int16_t step() const { return xlate::read(rdram, own, ParticipantRecord::step); }
    int16_t skill() const { return xlate::read(rdram, context, CpuContext::skill); }
    int16_t own_situation() const { return xlate::read(rdram, context, CpuContext::own_situation); }
    int16_t opponent_situation() const { return xlate::read(rdram, context, CpuContext::opponent_situation); }
    float distance() const { return xlate::read(rdram, context, CpuContext::perceived_distance); }
    float true_distance() const { return xlate::read(rdram, context, CpuContext::planar_distance); }
    int16_t own_health() const { return xlate::read(rdram, context, CpuContext::own_health); }
    int16_t opponent_health() const { return xlate::read(rdram, context, CpuContext::opponent_health); }
    int16_t opponent_struggle() const { return xlate::read(rdram, context, CpuContext::opponent_struggle); }
    uint32_t flags() const { return xlate::read(rdram, context, CpuContext::flags); }
    bool has_flag(CpuFlags f) const { return (flags() & xlate::bits(f)) != 0; }
    void add_flags(uint32_t bits) const { xlate::write(rdram, context, CpuContext::flags, flags() | bits); }
    bool own_flag(FlagsB f) const { return match::has_flag(rdram, own, f); }
    bool opponent_flag(FlagsB f) const { return match::has_flag(rdram, opp, f); }
    int16_t countdown() const { return xlate::read(rdram, context, CpuContext::countdown); }
    // The countdown after one more frame.
    int16_t count_down() const {
        const auto v = static_cast<int16_t>(countdown() - 1);
        xlate::write(rdram, context, CpuContext::countdown, v);
        return v;
    }

    void hold(uint16_t bits) const { xlate::write(rdram, context, CpuContext::held, bits); }
    void hold_also(uint16_t bits) const {
        xlate::write(rdram, context, CpuContext::held, static_cast<uint16_t>(held() | bits));
    }
    uint16_t held() const { return xlate::read(rdram, context, CpuContext::held); }
    void press(uint16_t bits) const { xlate::write(rdram, context, CpuContext::pressed, bits); }
    uint16_t pressed() const { return xlate::read(rdram, context, CpuContext::pressed); }
    void push_stick() const { xlate::write(rdram, context, CpuContext::stick, kPushedStick); }

    // The shuffled value 0..999.
    int16_t draw() const {
        func_800A039C(rdram, ctx);
        return static_cast<int16_t>(ctx->r2);
    }
    // The per-mille chance: true when the next draw is at most n.
    bool roll(int32_t n) const { return call(func_800A0410, rdram, ctx, static_cast<uint32_t>(n)) != 0; }
    bool roll_skill() const { return roll(skill()); }
    // trunc(skill x factor), in double.
    int32_t skill_share(double factor) const { return xlate::trunc_w(static_cast<double>(skill()) * factor); }

    void set_state(int16_t s) const { call(func_800DF1D4, rdram, ctx, static_cast<uint32_t>(s)); }
    void set_state_and_run_again(int16_t s) const { call(func_800DF244, rdram, ctx, static_cast<uint32_t>(s)); }

    static constexpr uint8_t kPushedStick = 0x50;
};

// The point a participant's headings, sectors and distances are measured from.
inline uint32_t body_point(uint32_t record) {
    return ParticipantRecord::body_points.at(record, kReferencePoint);
}

inline Cpu current(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t w = kCpuWorkWords.address;
    return {rdram, ctx, xlate::read(rdram, w, CpuWorkWords::own), xlate::read(rdram, w, CpuWorkWords::opponent),
            xlate::read(rdram, w, CpuWorkWords::context)};
}

inline double rom_double(const uint8_t* rdram, uint32_t address) {
    return xlate::rd_f64(rdram, address);
}
inline float rom_float(const uint8_t* rdram, uint32_t address) {
    return xlate::rd_f32(rdram, address);
}

} // namespace brx::match::cpu
