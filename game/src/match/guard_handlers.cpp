// The guard and the guarded-hit reaction. The guard stays up at least five
// frames and comes down over six; its counter is held at 100 while it is
// up, so the release counts from 100 to 106 whatever the guard lasted, and
// the reaction hands back at 100, past the five-frame minimum.
#include "game/match/guard_handlers.h"

#include "game/code_sections.h"
#include "game/match/dispatcher.h"
#include "moves/move_frame.h"
#include "state_handler_frame.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::handlers;
using namespace brx::match::moves;
using R = ParticipantRecord;

namespace {

constexpr int16_t kStandingAction = 1;
constexpr int16_t kGuardAction = 0x39;
constexpr uint32_t kGuardUp = 2;
constexpr uint32_t kGuardDown = 1;
constexpr int16_t kShortestGuard = 5;
constexpr int16_t kGuardHeld = 100;
constexpr int16_t kReleased = 106;
constexpr uint16_t kGuardButton = 0x10;
constexpr int16_t kGuardBreak = 2;
constexpr int16_t kGuardedHit = 3;
constexpr uint32_t kLightTable = 0xE1;

int16_t count_frame(uint8_t* rdram, uint32_t cur) {
    const auto n = static_cast<int16_t>(xlate::read(rdram, cur, R::step_counter) + 1);
    xlate::write(rdram, cur, R::step_counter, n);
    return n;
}

// A guard frame, up or coming down: tracking, the turn toward the opponent
// and the counter.
int16_t guard_frame(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur) {
    change_flags(rdram, cur, 0, flag_a(FlagsA::tracking));
    turn_toward(rdram, ctx, stack, cur, xlate::read(rdram, kOpponentHeading), kLargestTurn,
                xlate::bits(FlagsB::turn_to_opponent));
    return count_frame(rdram, cur);
}

// The stagger of the guarded hit by its reaction bits, a later bit over an
// earlier one; the light table without any of 0xE1.
uint32_t stagger_kind(uint32_t hit) {
    const uint32_t base = (hit & kLightTable) == 0 ? 6 : 3;
    uint32_t kind = kGuardUp; // none of the three bits: the guard's own animation
    const uint32_t bits[] = {0x800000, 0x1000000, 0x2000000};
    for (uint32_t k = 0; k < 3; k++) {
        if ((hit & bits[k]) != 0) {
            kind = base + k;
        }
    }
    return kind;
}

// Back into the guard, raised, from the reaction.
void resume_guard(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    play_situation(rdram, ctx, cur, kGuardUp, 3);
    call(func_800A553C, rdram, ctx, cur, kGuardAction);
    xlate::write(rdram, cur, R::step_counter, kGuardHeld);
    set_step(rdram, cur, 1);
}

} // namespace

extern "C" void func_800ACF6C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTurnFrame);
    const uint32_t cur = own(rdram);
    separate(rdram, ctx, cur);
    correct_box(rdram, ctx, cur, 1.0f, kRegionPoints);
    switch (step_of(rdram, cur)) {
        case 0:
            play_situation(rdram, ctx, cur, kGuardUp, 3);
            xlate::write(rdram, cur, R::step_counter, int16_t{0});
            set_step(rdram, cur, 1);
            return;
        case 1: {
            const int16_t n = guard_frame(rdram, ctx, stack, cur);
            if (n < kShortestGuard) {
                return;
            }
            if (n >= kGuardHeld) {
                xlate::write(rdram, cur, R::step_counter, kGuardHeld);
            }
            if ((held(rdram) & kGuardButton) != 0) {
                return;
            }
            play_situation(rdram, ctx, cur, kGuardDown, 3, float_word(xlate::read(rdram, kOpponentDistance)));
            xlate::write(rdram, cur, R::step_counter, kGuardHeld);
            set_step(rdram, cur, 2);
            return;
        }
        case 2:
            if (guard_frame(rdram, ctx, stack, cur) == kReleased) {
                call(func_800A553C, rdram, ctx, cur, kStandingAction);
            }
            return;
        case 3:
            play(rdram, ctx, cur, 0xB96, 3);
            set_step(rdram, cur, 4);
            return;
        case 4:
            if (run_out(rdram, cur)) {
                call(func_800A649C, rdram, ctx, cur, kGuardBreak);
                call(func_8009DF20, rdram, ctx, cur, cur, cur);
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800ACF6C, 0x380, func_800ACF6C);

extern "C" void func_800AD2EC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            play_situation(rdram, ctx, cur, stagger_kind(xlate::read(rdram, cur, R::hit_descriptor)), 1);
            set_step(rdram, cur, 1);
            return;
        case 1:
            correct_box(rdram, ctx, cur, 1.0f, kRegionPoints);
            if (run_out(rdram, cur)) {
                call(func_800A649C, rdram, ctx, cur, kGuardedHit);
                call(func_8009DF20, rdram, ctx, cur, cur, cur);
                resume_guard(rdram, ctx, cur);
            }
            return;
        case 2:
            play_situation(rdram, ctx, cur, 3, 1);
            set_step(rdram, cur, 3);
            return;
        case 3:
            correct_box(rdram, ctx, cur, 1.0f, kRegionPoints);
            if (run_out(rdram, cur)) {
                resume_guard(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AD2EC, 0x3E8, func_800AD2EC);
