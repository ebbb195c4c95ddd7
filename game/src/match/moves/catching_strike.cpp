// The catching strike: during its active window the first participant the
// contact test admits is linked to the mover and put into action 0x50, or,
// already in a paired action, only marked. With a carried object (action
// 0x23) the move comes from the common set; otherwise it is one of the
// participant's own moves 154..156, the first two learned on the way.
#include "game/match/moves/catching_strike.h"

#include "game/code_sections.h"
#include "game/match/moves/strike_learning.h"
#include "game/match/moves/strikes.h"
#include "strike_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves;
using R = ParticipantRecord;

namespace {

constexpr int16_t kCarryingAction = 0x23;
constexpr int16_t kCaughtAction = 0x50;
constexpr int16_t kFinalAction = 0x4F;
constexpr int16_t kFirstMove = 154, kSecondMove = 155, kFinalMove = 156;
constexpr int16_t kCaughtMark = 0x10; // in the paired move's +0x350

struct CarriedCatch {
    int16_t animation, common_move;
};
constexpr CarriedCatch kLightCatch{3259, 25}; // the carried object is of kind 0 or 1
constexpr CarriedCatch kHeavyCatch{3251, 22};

void select_and_learn(uint8_t* rdram, xlate_context* ctx, uint32_t cur, int16_t k) {
    select_own(rdram, ctx, cur, k);
    play_first_step(rdram, ctx, cur, 3);
    call(func_800CD894, rdram, ctx, cur);
}

void set_up(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    const int16_t action = xlate::read(rdram, cur, R::action);
    if (action == kCarryingAction) {
        const CarriedCatch& c = has_flag(rdram, cur, FlagsA::light_object) ? kLightCatch : kHeavyCatch;
        play(rdram, ctx, cur, c.animation, 3);
        call(func_800A649C, rdram, ctx, cur, c.common_move);
        return;
    }
    select_and_learn(rdram, ctx, cur, kFirstMove);
    select_and_learn(rdram, ctx, cur, kSecondMove);
    int16_t k = kFirstMove;
    if (action == kFinalAction) {
        k = kFinalMove;
    } else if (face_down(rdram, opp)) {
        k = kSecondMove;
    }
    select_own(rdram, ctx, cur, k);
    play_first_step(rdram, ctx, cur, 3);
    hud_code(rdram, ctx, cur);
}

void mark(uint8_t* rdram, uint32_t record) {
    xlate::write(rdram, record, R::action_scratch,
                 static_cast<int16_t>(xlate::read(rdram, record, R::action_scratch) | kCaughtMark));
}

// A participant in a paired action is only marked: the holding side of the
// pair itself, or, for the held side, the one whose index it keeps.
void catch_participant(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t caught) {
    const int16_t action = xlate::read(rdram, caught, R::action);
    if (one_of(action, {0x31, 0x35, 0x37})) {
        mark(rdram, caught);
    } else if (one_of(action, {0x32, 0x36, 0x38})) {
        mark(rdram, record_of(static_cast<uint8_t>(xlate::read(rdram, caught, R::opponent))));
    } else {
        const uint8_t i = current_index(rdram);
        xlate::write(rdram, caught, R::first_link, i);
        xlate::write(rdram, caught, R::opponent, static_cast<int8_t>(i));
        call(func_800A553C, rdram, ctx, caught, kCaughtAction);
    }
}

void tail(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    call(func_800CC204, rdram, ctx, cur);
    if (run_out(rdram, cur)) {
        end_move(rdram, ctx, cur);
    }
}

} // namespace

extern "C" void func_800CDD70(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = current(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            set_up(rdram, ctx, cur, opponent(rdram));
            advance(rdram, cur);
            return;
        case 1: { // the window: one catch per move
            const bool carrying = xlate::read(rdram, cur, R::action) == kCarryingAction;
            const int32_t n = touched(rdram, ctx, cur, carrying ? 4 : 2);
            if (n != kNobody) {
                if (!carrying) {
                    call(func_800A6F54, rdram, ctx, cur);
                }
                catch_participant(rdram, ctx, cur, record_of(static_cast<uint32_t>(n)));
                xlate::write(rdram, cur, R::hit_streak, uint8_t{0});
                advance(rdram, cur);
            }
            tail(rdram, ctx, cur);
            return;
        }
        case 2:
            tail(rdram, ctx, cur);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CDD70, 0x510, func_800CDD70);
