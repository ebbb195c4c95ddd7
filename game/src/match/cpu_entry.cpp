// The CPU participant's context: its set-up at match start, the per-frame
// entry that refreshes what the CPU sees and runs its state's routine, and
// the state changes every routine makes through the work words.
#include "angle_calls.h"
#include "cpu_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/vector_records.h"
#include "game/match/cpu.h"
#include "game/match/cpu_records.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using C = CpuContext;
using R = ParticipantRecord;
using W = CpuWorkWords;

namespace {

constexpr int16_t kDefaultLevel = 1;
constexpr int16_t kHighestLevel = 2;
// The skill spreads over 60 values around the level's base.
constexpr int32_t kSkillSpread = 60;
constexpr int32_t kSkillBelowBase = 30;
constexpr uint32_t kCorners = 4;
// The corner point the planar distance is taken to: x and z, y unread.
constexpr uint32_t kCornerLocal = kCallFrame;
constexpr uint32_t kEntryFrame = kCornerLocal + engine::Vec3f::size + 4;

// The reaction states the own situation forces, on every frame of it.
constexpr int16_t kNoReaction = -1;
int16_t forced_state(int16_t situation) {
    switch (situation) {
        case 3:
            return 16;
        case 4:
        case 8:
        case 14:
            return 18;
        case 5:
            return 17;
        case 9:
            return 37;
        default:
            return kNoReaction;
    }
}

void set_work_words(uint8_t* rdram) {
    const auto own = static_cast<uint8_t>(xlate::read(rdram, kCurrentIndex.address, CurrentIndex::index));
    const auto opponent = static_cast<uint8_t>(xlate::read(rdram, kMatchGlobals.address, MatchGlobals::opponent_index));
    xlate::write(rdram, kCpuWorkWords.address, W::own, record_of(own));
    xlate::write(rdram, kCpuWorkWords.address, W::opponent, record_of(opponent));
    xlate::write(rdram, kCpuWorkWords.address, W::context, kCpuContexts.at(own));
}

void clear_commands(uint8_t* rdram, uint32_t c) {
    xlate::write(rdram, c, C::held, uint16_t{0});
    xlate::write(rdram, c, C::pressed, uint16_t{0});
    xlate::write(rdram, c, C::stick, uint8_t{0});
}

int16_t situation(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t s) {
    return static_cast<int16_t>(call(func_800DEEF0, rdram, ctx, p, s));
}

void relate_to_corners(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t own_point, uint32_t c) {
    for (uint32_t k = 0; k < kCorners; k++) {
        const uint32_t corner = rom::kCornerPoints.address + CornerPoint::size * k;
        const uint32_t point = planar_point_on_stack(rdram, stack, kCornerLocal, corner);
        call(func_8009FB94, rdram, ctx, own_point, point, 0);
        xlate::write(rdram, c, C::corner_distance, k, ctx->f0.fl);
    }
}

void run_state_routine(uint8_t* rdram, xlate_context* ctx, uint32_t c) {
    const auto state = static_cast<uint32_t>(xlate::read(rdram, c, C::state));
    const uint32_t routine = xlate::read(rdram, kCpuRoutineTable.at(state), CpuRoutineEntry::function);
    xlate::get_function(routine)(rdram, ctx);
}

} // namespace

// The context of participant i at match start: level, skill, state 0.
extern "C" void func_800B5590(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t i = arg(ctx, 0);
    const uint32_t rules = engine::kMatchRules.address;
    int16_t level = xlate::read(rdram, rules, engine::MatchRules::cpu_level, i);
    if (level < 0 || level > kHighestLevel) {
        level = kDefaultLevel;
        xlate::write(rdram, rules, engine::MatchRules::cpu_level, i, level);
    }
    const uint32_t c = kCpuContexts.at(i);
    xlate::write(rdram, c, C::flags, 0u);
    xlate::write(rdram, c, C::level, level);
    xlate::write(rdram, c, C::mode_mark, int16_t{0});
    xlate::write(rdram, c, C::state, int16_t{0});
    const int16_t base = xlate::rd_s16(rdram, rom::kCpuBaseSkill.address + rom::kCpuBaseSkill.element_size * level);
    const auto r = static_cast<int16_t>(call(func_800A039C, rdram, ctx));
    const int32_t skill = base + r % kSkillSpread - kSkillBelowBase;
    xlate::write(rdram, c, C::skill, static_cast<int16_t>(skill < 0 ? 0 : skill));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B5590, 0x1F0, func_800B5590);

// One frame of the current CPU participant against the current opponent.
extern "C" void func_800B5780(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kEntryFrame);
    set_work_words(rdram);
    const cpu::Cpu c = cpu::current(rdram, ctx);
    clear_commands(rdram, c.context);
    xlate::write(rdram, c.context, C::own_situation, situation(rdram, ctx, c.own, c.own));
    xlate::write(rdram, c.context, C::opponent_situation, situation(rdram, ctx, c.opp, c.own));
    func_800DF548(rdram, ctx);
    const uint32_t own_point = cpu::body_point(c.own);
    call(func_8009FB94, rdram, ctx, own_point, cpu::body_point(c.opp), xlate::address_of(c.context, C::dx));
    relate_to_corners(rdram, ctx, stack, own_point, c.context);
    if (const int16_t s = forced_state(c.own_situation()); s != kNoReaction) {
        c.set_state(s);
    }
    change_flags_b(rdram, c.own, xlate::bits(FlagsB::run_again), 0);
    if (!has_flag(rdram, c.own, FlagsA::cpu_paused)) {
        run_state_routine(rdram, ctx, c.context);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B5780, 0x30C, func_800B5780);

// Sets the state: phase 0, the opponent's action noted, the state flags off.
extern "C" void func_800DF1D4(uint8_t* rdram, xlate_context* ctx) {
    const cpu::Cpu c = cpu::current(rdram, ctx);
    xlate::write(rdram, c.context, C::state, static_cast<int16_t>(arg(ctx, 0)));
    c.set_phase(0);
    xlate::write(rdram, c.context, C::opponent_action, c.opponent_action());
    xlate::write(rdram, c.context, C::flags, c.flags() & ~kCpuStateFlags);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DF1D4, 0x70, func_800DF1D4);

// Sets the state and has the control step run the entry again this frame,
// so the new state's routine produces this frame's commands.
extern "C" void func_800DF244(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    func_800DF1D4(rdram, ctx);
    change_flags_b(rdram, cpu::current(rdram, ctx).own, 0, xlate::bits(FlagsB::run_again));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DF244, 0x54, func_800DF244);

// State 0: the decision.
extern "C" void func_800DF9E8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    func_800B5A8C(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DF9E8, 0x28, func_800DF9E8);
