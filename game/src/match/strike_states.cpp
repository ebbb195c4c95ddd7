// The strike states. The hit lands once, on the frame with one frame left
// (or, for the strike chosen from the paired-move code, when its animation
// runs out); then the paired hit resolution decides what both do next, or
// the attacker ends its move and gives up the lead of the pair.
#include "game/match/strike_states.h"

#include "game/code_sections.h"
#include "game/match/geometry.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/outcomes.h"
#include "game/match/placement.h"
#include "game/rom_data.h"
#include "moves/move_frame.h"
#include "state_handler_frame.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::handlers;
using namespace brx::match::moves;
using R = ParticipantRecord;

namespace {

constexpr float kPairDivisor = 4.0f;
constexpr uint32_t kOnce = 2;
constexpr int32_t kQuarterTurn = 1024;
constexpr int16_t kFacingSide = 103;
constexpr int16_t kAwayFromSide = 104;

// The paired-move code's bits that take the move from the opponent's set,
// each bit's move number in the order tested: a later bit wins.
constexpr uint16_t kOpponentsMoves = 0x17C;
struct CodeMove {
    uint16_t bit;
    int16_t move;
};
constexpr CodeMove kCodeMoves[] = {{0x4, 140},  {0x8, 141}, {0x10, 142}, {0x20, 143},
                                   {0x40, 144}, {0x100, 7}, {0x200, 8}};
// Without them, the own set's moves 136..139.
constexpr int16_t kOwnMoves = 136;
constexpr uint16_t kOwnPlusTwo = 0x1;
constexpr uint16_t kOwnPlusOne = 0x2;

void play_step_0(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    play_animation(rdram, ctx, cur, static_cast<int16_t>(call(func_800A2400, rdram, ctx, cur, 0)), kOnce);
}

// The set and the move number of the strike the paired-move code names.
void select_by_code(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    const auto code = static_cast<uint16_t>(xlate::read(rdram, cur, R::paired_move_code));
    if ((code & kOpponentsMoves) != 0) {
        int16_t k = 0;
        for (const CodeMove& m : kCodeMoves) {
            if ((code & m.bit) != 0) {
                k = m.move;
            }
        }
        call(func_800A63F8, rdram, ctx, cur, opponent_index(rdram), widened(k));
        return;
    }
    const int16_t k =
        static_cast<int16_t>(kOwnMoves + ((code & kOwnPlusTwo) != 0 ? 2 : 0) + ((code & kOwnPlusOne) != 0 ? 1 : 0));
    call(func_800A63F8, rdram, ctx, cur, current_index(rdram), widened(k));
}

// Move 103 while the opponent faces within a quarter turn of its side's
// heading, else 104.
int16_t flying_move(uint8_t* rdram, xlate_context* ctx, uint32_t opp) {
    // The side is not checked, as in the game's code.
    const int16_t side = xlate::read(rdram, opp, R::target_side);
    const int32_t side_heading = heading_of(rdram, rom::kThrowTurns, side);
    const auto difference = call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, opp, R::heading)),
                                 static_cast<uint32_t>(side_heading));
    const auto d = static_cast<int32_t>(call(func_8009F650, rdram, ctx, difference));
    return d < kQuarterTurn ? kFacingSide : kAwayFromSide;
}

} // namespace

extern "C" void func_800AE400(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    correct_pair(rdram, ctx, stack, cur, opp, kPairDivisor);
    if (last_frame(rdram, cur)) {
        hit_opponent(rdram, ctx, cur, opp);
    }
    if (run_out(rdram, cur)) {
        resolve_or_end(rdram, ctx, cur, opp);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AE400, 0x124, func_800AE400);

extern "C" void func_800AE7E8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            select_by_code(rdram, ctx, cur);
            play_step_0(rdram, ctx, cur);
            call(func_800A581C, rdram, ctx, cur);
            xlate::write(rdram, cur, R::heading, xlate::read(rdram, kOpponentHeading));
            set_step(rdram, cur, 1);
            return;
        case 1:
            correct_pair(rdram, ctx, stack, cur, opp, kPairDivisor);
            if (run_out(rdram, cur)) {
                hit_opponent(rdram, ctx, cur, opp);
                resolve_or_end(rdram, ctx, cur, opp);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AE7E8, 0x348, func_800AE7E8);

extern "C" void func_800AFEFC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            call(func_800A63F8, rdram, ctx, cur, current_index(rdram), widened(flying_move(rdram, ctx, opp)));
            play_step_0(rdram, ctx, cur);
            call(func_800A6808, rdram, ctx, cur, 0, 0);
            xlate::write(rdram, cur, R::target_side, xlate::read(rdram, opp, R::target_side));
            call(func_800D6EA0, rdram, ctx, cur, 0);
            set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            call(func_800D7CD4, rdram, ctx, cur, 0);
            if (last_frame(rdram, cur)) {
                hit_opponent(rdram, ctx, cur, opp);
            }
            if (run_out(rdram, cur)) {
                call(func_800A6F54, rdram, ctx, cur);
                resolve_or_end(rdram, ctx, cur, opp);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AFEFC, 0x26C, func_800AFEFC);
