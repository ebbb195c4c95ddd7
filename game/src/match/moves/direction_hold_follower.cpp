// The follower of the eight-direction hold. It reads what the leader
// decided (the leader's descriptor bits and the edge push its edge routine
// wrote into the follower's own +0x350), plays its half, and ends hurt and
// knocked down, in a short recoil, or, with its counter ready, by taking the
// lead: it becomes the leader at step 3 while the former leader arrives in
// step 3 here.
#include "../participant_state.h"
#include "direction_hold_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/arena_positions.h"
#include "game/match/geometry.h"
#include "game/match/moves/direction_hold.h"
#include "game/match/moves/knock_out.h"
#include "game/match/outcomes.h"
#include "game/match/participant_records.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves::hold;
using R = ParticipantRecord;
using CD = ContactDescriptor;

namespace {

constexpr int16_t kLeaderAction = 0x0A;
constexpr int16_t kRecoilAction = 0x03;
constexpr int16_t kRecoilStep = 2;
constexpr uint32_t kKnockOutAfterHold = 2;
// Bit 0x200000 of the descriptor moved onto 0x4: 0xBA2 becomes 0xBA6.
constexpr uint32_t kCharacterShift = 19;

enum : int16_t {
    kTurned = 0xBA0,
    kLetGo = 0xBA2,
    kReversing = 0xBA3,
    kHurt = 0xBA6,
    kCharacterHit = 0xBA8,
    kInsideSidePushed = 0xBAA,
    kOutsideSidePushed = 0xBAC,
    kFarPushed = 0xBAE,
    kTurnedCorner = 0xBB0,
    kCharacterHitCorner = 0xBB2,
};

void set_up(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    const int16_t edge = xlate::read(rdram, cur, R::action_scratch);
    const bool corner = has_descriptor(rdram, opp, CD::taken_in_action_19);
    if ((edge & kAnyEdgeSignal) == 0) {
        if (has_descriptor(rdram, opp, CD::follower_character)) {
            play(rdram, ctx, cur, corner ? kCharacterHitCorner : kCharacterHit, 2);
            moves::set_step(rdram, cur, 5);
        } else {
            moves::set_step(rdram, cur, 1);
            play(rdram, ctx, cur, corner ? kTurnedCorner : kTurned, 2);
        }
        return;
    }
    int16_t animation = kFarPushed;
    if (moves::has_signal(rdram, cur, EdgeSignal::inside_side)) {
        animation = kInsideSidePushed;
    } else if (moves::has_signal(rdram, cur, EdgeSignal::outside_side)) {
        // Pushed in from outside: it counts as inside from now on.
        moves::change_flags(rdram, cur, moves::flag_b(FlagsB::outside), moves::flag_b(FlagsB::inside));
        animation = kOutsideSidePushed;
    }
    moves::set_step(rdram, cur, 4);
    play(rdram, ctx, cur, animation, 2);
}

// The reversal: the follower takes the lead and the leader's hold, and
// keeps only the corner variant of the leader's descriptor.
void take_over(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    play(rdram, ctx, cur, kReversing, 0);
    moves::change_flags(rdram, opp, moves::flag_b(FlagsB::drives_pair), 0);
    moves::change_flags(rdram, cur, 0, moves::flag_b(FlagsB::drives_pair));
    xlate::write(rdram, opp, R::first_held, moves::kHoldsNobody);
    xlate::write(rdram, cur, R::first_held, static_cast<uint8_t>(moves::opponent_index(rdram)));
    xlate::write(rdram, cur, R::contact_descriptor,
                 xlate::read(rdram, opp, R::contact_descriptor) & xlate::bits(CD::taken_in_action_19));
    call(func_800A54B0, rdram, ctx, cur, widened(kLeaderAction));
    moves::set_step(rdram, cur, 3);
}

// Step 2's end: hurt when the leader let go with its character's
// animation, else the recoil, which starts in this frame at its step 2.
void released(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    moves::change_flags(rdram, cur, moves::flag_b(FlagsB::walking_blocked), 0);
    if (moves::animation_of(rdram, cur) == kHurt) {
        call(func_800A649C, rdram, ctx, cur, 5);
        call(func_8009DF20, rdram, ctx, cur, opp, opp);
        call(func_800A1C98, rdram, ctx, cur);
        call(func_800A7944, rdram, ctx, cur);
        return;
    }
    xlate::write(rdram, kEdgeCrossings.at(moves::current_index(rdram)), HalfEntry::value, int16_t{0});
    call(func_800A2574, rdram, ctx, cur, 0, xlate::bits(StepKind::run));
    const float speed = ctx->f0.fl;
    call(func_8009FA94, rdram, ctx, widened(xlate::read(rdram, cur, R::heading)), float_word(speed),
         xlate::address_of(cur, R::shift_x));
    call(func_800A553C, rdram, ctx, cur, widened(kRecoilAction));
    moves::set_step(rdram, cur, kRecoilStep);
}

// Step 4's end: the common move by the edge push, later bits winning.
void pushed_down(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    int16_t k = 7;
    if (moves::has_signal(rdram, cur, EdgeSignal::outside_side)) {
        k = 8;
    }
    if (moves::has_signal(rdram, cur, EdgeSignal::inside_corner) ||
        moves::has_signal(rdram, cur, EdgeSignal::outside_beyond)) {
        k = 9;
    }
    moves::countered(rdram, ctx, cur, opp, k);
    call(func_800A1C98, rdram, ctx, cur);
    call(func_800A7944, rdram, ctx, cur);
    call(func_800CBC94, rdram, ctx, cur, cur, kKnockOutAfterHold);
}

} // namespace

extern "C" void func_800D4514(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::guard));
    switch (moves::step_of(rdram, cur)) {
        case 0:
            set_up(rdram, ctx, cur, opp);
            return;
        case 1:
            if (!has_descriptor(rdram, opp, CD::taken_in_action_19)) {
                keep_apart(rdram, ctx, cur, opp);
            }
            if (moves::run_out(rdram, cur)) {
                if (has_flag(rdram, cur, FlagsB::counter_ready)) {
                    take_over(rdram, ctx, cur, opp);
                } else {
                    play(rdram, ctx, cur, has_descriptor(rdram, opp, CD::leader_character) ? kHurt : kLetGo, 0);
                    moves::set_step(rdram, cur, 2);
                }
            }
            return;
        case 2:
            if (!has_descriptor(rdram, opp, CD::taken_in_action_19)) {
                keep_apart(rdram, ctx, cur, opp);
            }
            if (moves::run_out(rdram, cur)) {
                released(rdram, ctx, cur, opp);
            }
            return;
        case 3:
            if (!has_descriptor(rdram, cur, CD::taken_in_action_19)) {
                keep_apart(rdram, ctx, cur, opp);
            }
            if (moves::run_out(rdram, cur)) {
                const uint32_t character =
                    xlate::read(rdram, cur, R::contact_descriptor) & xlate::bits(CD::leader_character);
                play(rdram, ctx, cur, static_cast<int16_t>(kLetGo | (character >> kCharacterShift)), 0);
                moves::set_step(rdram, cur, 2);
            }
            return;
        case 4:
            if (!moves::has_signal(rdram, cur, EdgeSignal::inside_corner)) {
                push(rdram, ctx, stack, cur, opp, 2.0f, push_edges(rdram, cur));
            }
            if (moves::run_out(rdram, cur)) {
                pushed_down(rdram, ctx, cur, opp);
            }
            return;
        case 5:
            push(rdram, ctx, stack, cur, opp, 1.0f, 0);
            if (moves::run_out(rdram, cur)) {
                moves::end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D4514, 0x838, func_800D4514);
