// What the CPU participant sees of the match: a situation code for itself
// and its opponent, noisy copies of health, meter, situation value and
// distance whose noise narrows as the skill grows, and the group bit of
// where the two stand.
#include "cpu_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/cpu.h"
#include "game/match/cpu_records.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using C = CpuContext;
using R = ParticipantRecord;

namespace {

constexpr int16_t kNoSituation = 0;
constexpr uint32_t kHitBit4000 = 0x4000;

// Action 3, whose code depends on who is looking.
int16_t action_3(const uint8_t* rdram, uint32_t p, uint32_t s) {
    if (!has_flag(rdram, p, MovementIntent::corner_window)) {
        return 2;
    }
    if (index_of(rdram, p) == index_of(rdram, s)) {
        return 5;
    }
    return has_flag(rdram, p, MovementIntent::to_corner) ? 14 : 5;
}

int16_t by_step(const uint8_t* rdram, uint32_t p, int16_t action) {
    const int16_t step = xlate::read(rdram, p, R::step);
    switch (action) {
        case 9:
            return step == 3 || step == 4 || step == 7 ? 17 : kNoSituation;
        case 29:
            return step >= 2 ? 6 : kNoSituation;
        case 40:
            return step <= 3 ? 8 : step == 4 ? 13 : kNoSituation;
        case 61:
            return step >= 3 ? 10 : kNoSituation;
        case 63:
            return step == 2 ? 3 : kNoSituation;
        default:
            return kNoSituation;
    }
}

int16_t situation_of(const uint8_t* rdram, uint32_t p, uint32_t s) {
    const int16_t a = xlate::read(rdram, p, R::action);
    switch (a) {
        case 1:
        case 22:
        case 23:
            return 1;
        case 3:
            return action_3(rdram, p, s);
        case 4:
            return has_flag(rdram, p, MovementIntent::corner_window) ? 5 : kNoSituation;
        case 7:
        case 21:
        case 26:
        case 27:
        case 28:
        case 30:
        case 31:
        case 32:
        case 33:
        case 34:
            return 6;
        case 9:
        case 29:
        case 40:
        case 61:
        case 63:
            return by_step(rdram, p, a);
        case 11:
            return 19;
        case 19:
            return 14;
        case 36:
            return (xlate::read(rdram, p, R::hit_descriptor) & kHitBit4000) != 0 ? 11 : kNoSituation;
        case 37:
        case 50:
        case 54:
        case 56:
        case 64:
        case 65:
            return 4;
        case 41:
            return 9;
        case 42:
            return 12;
        case 57:
            return 18;
        case 60:
            return 15;
        case 62:
            return 16;
        case 69:
            return 3;
        case 80:
            return 8;
        case 83:
            return 7;
        case 93:
        case 94:
        case 95:
        case 96:
        case 97:
            return 17;
        default:
            return kNoSituation;
    }
}

float fraction(const uint8_t* rdram, uint32_t k) {
    return xlate::rd_f32(rdram, rom::kCpuSpreadFractions.address + rom::kCpuSpreadFractions.element_size * k);
}

float perceived(uint8_t* rdram, xlate_context* ctx, float value, uint32_t k) {
    ctx->f12.fl = value;
    ctx->f14.fl = fraction(rdram, k);
    func_800DF360(rdram, ctx);
    return ctx->f0.fl;
}

// One perceived halfword of a record's halfword, with spread fraction k.
template <typename To, typename From>
void perceive(uint8_t* rdram, xlate_context* ctx, uint32_t c, To to, uint32_t record, From from, uint32_t k) {
    const auto value = static_cast<float>(xlate::read(rdram, record, from));
    xlate::write(rdram, c, to, static_cast<int16_t>(xlate::trunc_w(perceived(rdram, ctx, value, k))));
}

// 0 inside, 1 on the edge zone, 2 neither; inside is asked first.
uint32_t zone_of(const uint8_t* rdram, uint32_t record) {
    if (has_flag(rdram, record, FlagsB::inside)) {
        return 0;
    }
    return has_flag(rdram, record, FlagsB::edge_zone) ? 1 : 2;
}
constexpr uint32_t kZones = 3;

void set_group(uint8_t* rdram, uint32_t c, uint32_t own, uint32_t opponent) {
    const uint32_t group = xlate::bits(CpuFlags::group_first)
                           << (kZones * zone_of(rdram, own) + zone_of(rdram, opponent));
    const uint32_t flags = xlate::read(rdram, c, C::flags) & ~xlate::bits(CpuFlags::group_mask);
    xlate::write(rdram, c, C::flags, flags | group);
}

} // namespace

// The situation code 0..19 of participant P, seen by the CPU participant S.
extern "C" void func_800DEEF0(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(widened(situation_of(rdram, arg(ctx, 0), arg(ctx, 1)))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DEEF0, 0x2E4, func_800DEEF0);

// A value as the CPU perceives it: the true value plus a noise whose spread
// is the smaller of the skill's and the value's fraction, never below 0.
extern "C" void func_800DF360(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const float a = ctx->f12.fl;
    const float b = ctx->f14.fl;
    const auto s = static_cast<double>(cpu::current(rdram, ctx).skill());
    const double k1 = xlate::rd_f64(rdram, rom::kCpuSkillScale.address);
    float spread = a * static_cast<float>(1.0 - s / k1);
    if (spread > a * b) {
        spread = a * b;
    }
    const auto r = static_cast<int16_t>(call(func_800A039C, rdram, ctx));
    const double k2 = xlate::rd_f64(rdram, rom::kCpuRollScale.address);
    const double wide = static_cast<double>(spread);
    const auto v = static_cast<float>(static_cast<double>(a) + static_cast<double>(r) / k2 * wide - wide / 2.0);
    ctx->f0.fl = v < 0.0f ? 0.0f : v;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DF360, 0x1E8, func_800DF360);

// The perceived values of both participants, in the order of their seven
// draws, and the group bit of their zones.
extern "C" void func_800DF548(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const cpu::Cpu w = cpu::current(rdram, ctx);
    const uint32_t c = w.context;
    perceive(rdram, ctx, c, C::own_health, w.own, R::health, 0);
    perceive(rdram, ctx, c, C::opponent_health, w.opp, R::health, 1);
    perceive(rdram, ctx, c, C::own_meter, w.own, R::meter, 2);
    perceive(rdram, ctx, c, C::opponent_meter, w.opp, R::meter, 3);
    perceive(rdram, ctx, c, C::own_struggle, w.own, R::struggle_countdown, 4);
    perceive(rdram, ctx, c, C::opponent_struggle, w.opp, R::struggle_countdown, 5);
    call(func_8009FC64, rdram, ctx, cpu::body_point(w.own), cpu::body_point(w.opp), 0);
    xlate::write(rdram, c, C::perceived_distance, perceived(rdram, ctx, ctx->f0.fl, 6));
    set_group(rdram, c, w.own, w.opp);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DF548, 0x400, func_800DF548);
