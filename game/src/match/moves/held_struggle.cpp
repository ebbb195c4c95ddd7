// The held one's side of a plain hold: it counts a struggle counter down,
// faster with presses, and breaks free when it runs out; in action 0x38 the
// holder wears it down with a hit every 31 frames. Once the holder has
// chosen its follow-up it plays its own, one step after the holder's, and
// ends down or in action 0x27. Steps 3 and 4 are a third participant's hit
// and the way back into the struggle.
#include "game/match/moves/held_struggle.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/contest_ratings.h"
#include "game/match/counters.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/hud.h"
#include "game/match/moves/holds.h"
#include "game/match/moves/knock_out.h"
#include "game/match/outcomes.h"
#include "game/match/placement.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::MatchTypeA;
using engine::MatchTypeB;
using moves::HoldOutcome;
using R = ParticipantRecord;

namespace {

constexpr int16_t kHeldAction = 0x32;
constexpr int16_t kWearDownAction = 0x38;
constexpr int16_t kPlainCountdown = 5;
constexpr int16_t kOutsideCountdown = 30;
// The cap applies while the second contest counter is below 2. A rating of 120 is cut to 87 for
// the first two counted escapes and stays 120 from then on.
constexpr int16_t kRatingCap = 87;
constexpr int16_t kEscapesBeforeNoCap = 2;
constexpr int16_t kWearDownEvery = 30; // frames past which the hit lands
constexpr int16_t kBreakFreeMove = 19;
constexpr uint32_t kStruggleRating = 1;
constexpr float kApart = 4.0f;
constexpr float kFollowApart = 2.0f;
constexpr uint32_t kBodyPoints = 0xFFFFE;
constexpr uint16_t kForceCommand = 0x2000;
constexpr uint16_t kForcingMode = 0x1;
// The six low bits of the holder's word. While they are all clear the struggle is undecided, and
// whoever raises one of them first closes it to the other side.
constexpr int16_t kAnyOutcome = 0x3F;
constexpr int16_t kThirdsHit = 0xC70;
constexpr int32_t kQuarterTurn = 1024;
constexpr uint32_t kRecoverTurn = 22;
constexpr uint32_t kFollowLying = 2;

int16_t outcome(const uint8_t* rdram, uint32_t holder) {
    return xlate::read(rdram, holder, R::action_scratch);
}
bool open(const uint8_t* rdram, uint32_t holder) {
    return (outcome(rdram, holder) & kAnyOutcome) == 0;
}
void add_one(uint8_t* rdram, uint32_t entry) {
    xlate::write(rdram, entry, HalfEntry::value, static_cast<int16_t>(xlate::read(rdram, entry, HalfEntry::value) + 1));
}
void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int32_t animation, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, r, static_cast<uint32_t>(animation), mode);
}
int32_t step_animation(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t k) {
    return static_cast<int16_t>(call(func_800A2400, rdram, ctx, r, k));
}
bool in_action(const uint8_t* rdram, uint32_t r, int16_t action) {
    return xlate::read(rdram, r, R::action) == action;
}
bool winner_phase(const uint8_t* rdram) {
    return (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::state) & xlate::bits(MatchState::winner_phase)) !=
           0;
}
uint32_t keep_apart(uint8_t* rdram, xlate_context* ctx, uint32_t self, uint32_t holder) {
    return call(func_800A4760, rdram, ctx, self, holder, float_word(kApart), kBodyPoints);
}

int16_t countdown(uint8_t* rdram, xlate_context* ctx, uint32_t self, uint32_t holder, uint32_t i) {
    // The result is the number of frames to last, and a larger one keeps the participant held
    // longer. The two early returns skip the contest counter, the rating and the pinned flag, so
    // none of these apply without option_2 or outside.
    if (!rule_b(rdram, MatchTypeB::option_2)) {
        return kPlainCountdown;
    }
    if (has_flag(rdram, self, FlagsB::outside)) {
        return kOutsideCountdown;
    }
    add_one(rdram, kContestCounters0.at(i));
    auto c = static_cast<int16_t>(call(func_8009E6C4, rdram, ctx, self, holder, kStruggleRating));
    if (xlate::read(rdram, kContestCounters1.at(i), HalfEntry::value) < kEscapesBeforeNoCap && c > kRatingCap) {
        c = kRatingCap;
    }
    const bool both_active = has_flag(rdram, self, FlagsB::active) && has_flag(rdram, holder, FlagsB::active);
    // In a team match both participants must be active for the flag to change; in other matches
    // that is not asked. An eliminated participant is left out either way.
    if ((!rule_a(rdram, MatchTypeA::teams) || both_active) && !has_flag(rdram, self, FlagsB::eliminated)) {
        moves::change_flags(rdram, self, 0, moves::flag_b(FlagsB::pinned));
    }
    return c;
}

void start(uint8_t* rdram, xlate_context* ctx, uint32_t self, uint32_t holder, uint32_t i) {
    moves::change_flags(rdram, self, 0, moves::flag_a(FlagsA::query_bit_10));
    int32_t animation = 0;
    // In action 0x32 the held half is the number after the holder's current animation. In other
    // actions it comes from the holder's move set at index 1.
    if (in_action(rdram, self, kHeldAction)) {
        animation = moves::animation_of(rdram, holder) + 1;
        xlate::write(rdram, self, R::received_move_code, int16_t{-1});
    } else {
        animation = step_animation(rdram, ctx, holder, 1);
    }
    play(rdram, ctx, self, animation, 1);
    // Everything the struggle counts is started afresh here. Step 4 returns to step 0, so coming
    // back after a third participant's hit gives a new countdown and not the rest of the old one.
    xlate::write(rdram, kWearDownFrames.at(i), HalfEntry::value, int16_t{0});
    xlate::write(rdram, kStruggleRunOuts.at(i), HalfEntry::value, int16_t{0});
    xlate::write(rdram, self, R::struggle_countdown, countdown(rdram, ctx, self, holder, i));
    call(func_800A3B40, rdram, ctx, self, 0, xlate::bits(PressMode::reset));
    moves::set_step(rdram, self, 1);
}

// Presses speed the count up; the stick, or the forcing mode's command,
// holds it at 1.
void count_down(uint8_t* rdram, xlate_context* ctx, uint32_t self) {
    const uint16_t pressed = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed);
    const auto r = call(func_800A3B40, rdram, ctx, self, pressed, xlate::bits(PressMode::toward_target));
    int16_t c = xlate::read(rdram, self, R::struggle_countdown);
    // A frame without a useful press takes 1 off, target_reached takes 2 and target_zero takes 3.
    // From 10 that leaves 9, 8 or 7. With no presses a countdown of 5 falls below zero on the
    // sixth frame.
    if (r == xlate::bits(PressResult::target_reached) || r == xlate::bits(PressResult::target_zero)) {
        c--;
    }
    if (r == xlate::bits(PressResult::target_zero)) {
        c--;
    }
    c--;
    // This comes after the subtraction, so a held stick cuts a long count to 1 but also keeps it
    // from ever going below zero. After letting go, two frames without presses are enough to break
    // free, or one with a press that counts.
    if (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_stick) != 0) {
        c = 1;
    }
    if ((xlate::read(rdram, kMatchGlobals.address, MatchGlobals::variant_choice) & kForcingMode) != 0 &&
        (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held) & kForceCommand) != 0) {
        c = 1;
    }
    xlate::write(rdram, self, R::struggle_countdown, c);
}

void follow_up(uint8_t* rdram, xlate_context* ctx, uint32_t self, uint32_t holder, uint32_t i) {
    // This counter is what lifts the rating cap in countdown, so an escape counts toward that only
    // when made inside.
    if (has_flag(rdram, self, FlagsB::inside) && moves::has_signal(rdram, holder, HoldOutcome::broke_free)) {
        add_one(rdram, kContestCounters1.at(i));
    }
    int32_t animation = 0;
    if (in_action(rdram, self, kHeldAction)) {
        animation = moves::animation_of(rdram, holder) + 1;
    } else {
        uint32_t k = 3;
        // Forced is checked before held_won and wins if both are raised: index 7, then 5, and 3
        // for other outcomes. All three are read from the holder's set.
        if (moves::has_signal(rdram, holder, HoldOutcome::forced)) {
            k = 7;
        } else if (moves::has_signal(rdram, holder, HoldOutcome::held_won)) {
            k = 5;
        }
        animation = step_animation(rdram, ctx, holder, k);
    }
    play(rdram, ctx, self, animation, 6);
    moves::set_step(rdram, self, 2);
}

void struggle(uint8_t* rdram, xlate_context* ctx, uint32_t self, uint32_t holder, uint32_t i) {
    moves::change_flags(rdram, self, 0, moves::flag_a(FlagsA::query_bit_10));
    count_down(rdram, ctx, self);
    // Breaking free needs a count below zero and a holder without an outcome. If the holder
    // decided first, the count goes on falling without effect.
    if (xlate::read(rdram, self, R::struggle_countdown) < 0 && open(rdram, holder)) {
        moves::raise_signal(rdram, holder, HoldOutcome::broke_free);
        call(func_800A649C, rdram, ctx, self, kBreakFreeMove);
        moves::hit_opponent(rdram, ctx, self, holder);
    }
    if (in_action(rdram, self, kWearDownAction)) {
        const uint32_t frames = kWearDownFrames.at(i);
        add_one(rdram, frames);
        // The hit lands when the counter reaches 31, and it then starts again from 0. An outcome
        // does not stop it; the hits end when the step changes.
        if (xlate::read(rdram, frames, HalfEntry::value) > kWearDownEvery) {
            moves::hurt_by_opponent(rdram, ctx, self, holder);
            xlate::write(rdram, frames, HalfEntry::value, int16_t{0});
        }
    }
    // Keeping the bodies apart must stay the first condition, because the call does its work in
    // every frame of the struggle. Behind another condition it would be skipped whenever that one
    // failed.
    if (keep_apart(rdram, ctx, self, holder) != 0 && open(rdram, holder) && rule_b(rdram, MatchTypeB::option_5) &&
        !has_flag(rdram, self, FlagsB::outside)) {
        moves::raise_signal(rdram, holder, HoldOutcome::noticed);
        call(func_80098AD4, rdram, ctx);
    }
    // The holder's word is read again here, after the two places above that can raise an outcome,
    // so the pinned flag goes in the same frame in which the struggle is settled.
    if (!open(rdram, holder)) {
        moves::change_flags(rdram, self, moves::flag_b(FlagsB::pinned), 0);
    }
    // An outcome alone does not end step 1. The held one keeps struggling in place until the
    // holder has also raised chosen, so that the holder's follow-up is there to be matched.
    if (moves::has_signal(rdram, holder, HoldOutcome::chosen)) {
        follow_up(rdram, ctx, self, holder, i);
    }
    if (moves::run_out(rdram, self)) {
        add_one(rdram, kStruggleRunOuts.at(i));
    }
}

void rest(uint8_t* rdram, xlate_context* ctx, uint32_t self) {
    moves::change_flags(rdram, self, 0, moves::flag_b(FlagsB::walking_blocked));
    call(func_800A553C, rdram, ctx, self, moves::kRestAction);
}

// Step 2: the follow-up keeps the bodies touching until it has run out.
void finish(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t self, uint32_t holder) {
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, kBodyPoints);
    call(func_800A483C, rdram, ctx, self, holder, 0, float_word(kFollowApart));
    if (!moves::run_out(rdram, self)) {
        return;
    }
    call(func_800A1C98, rdram, ctx, self);
    // Being eliminated matters here only during the winner phase. It then rules out the rest
    // action in both branches below.
    const bool eliminated_in_win = winner_phase(rdram) && has_flag(rdram, self, FlagsB::eliminated);
    // The plain hold ends here, without looking at the holder's move and without the last call of
    // this function.
    if (in_action(rdram, self, kHeldAction)) {
        if (eliminated_in_win) {
            call(func_800A7944, rdram, ctx, self);
        } else {
            rest(rdram, ctx, self);
        }
        return;
    }
    const uint32_t holder_move = xlate::read(rdram, xlate::address_of(holder, R::move), MoveParameters::flags);
    // Outside, a move flagged held_knocked_down, or elimination in the winner phase each lead away
    // from rest. The flags are the holder's, since it is the holder's move that was just received.
    if (has_flag(rdram, self, FlagsB::outside) || (holder_move & xlate::bits(MoveFlags::held_knocked_down)) != 0 ||
        eliminated_in_win) {
        call(func_800A7944, rdram, ctx, self);
    } else {
        rest(rdram, ctx, self);
    }
    call(func_800CBC94, rdram, ctx, holder, self, kFollowLying);
}

// Step 4: back on its feet turned a quarter from the holder's heading, and
// into the struggle again once the holder is out of its own step 3.
void recover(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t self, uint32_t holder) {
    keep_apart(rdram, ctx, self, holder);
    const auto holder_heading = static_cast<uint32_t>(xlate::read(rdram, holder, R::heading));
    // The sign of the difference picks the side, and zero goes to the positive one. With the
    // holder at 3000 the target is 1976 or 4024; at 3500 the positive side gives 4524, which wraps
    // to 428 on a scale of 4096.
    const auto d = static_cast<int32_t>(
        call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, self, R::heading)), holder_heading));
    const uint32_t target =
        call(func_8009F6FC, rdram, ctx, holder_heading, static_cast<uint32_t>(d < 0 ? -kQuarterTurn : kQuarterTurn));
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, 0);
    call(func_800A56E0, rdram, ctx, self, target, kRecoverTurn);
    // Both conditions are needed. If the holder is still in its step 3 when this animation has run
    // out, the held one stays here and keeps turning toward the target.
    if (moves::run_out(rdram, self) && moves::step_of(rdram, holder) != 3) {
        moves::set_step(rdram, self, 0);
        moves::run_again(rdram, self);
    }
}

} // namespace

// Writes the holder's +0x350 (broke_free, notice).
extern "C" void func_800CFE44(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t self = moves::current(rdram);
    const uint32_t holder = moves::opponent(rdram);
    // The mask keeps the index between 0 and 3 for the counters, so each participant counts its
    // own struggles.
    const uint32_t i = moves::current_index(rdram) & 3u;
    switch (moves::step_of(rdram, self)) {
        case 0:
            start(rdram, ctx, self, holder, i);
            return;
        case 1:
            struggle(rdram, ctx, self, holder, i);
            return;
        case 2:
            finish(rdram, ctx, stack, self, holder);
            return;
        case 3: {
            // The third participant is taken from the current words, as the opponent field still
            // names the holder. This step lasts a single call: the animation, the hit, and on to
            // the recovery.
            const uint32_t third = xlate::read(rdram, kCurrentWords.address, CurrentWords::first_link);
            play(rdram, ctx, self, kThirdsHit, 1);
            call(func_8009DF20, rdram, ctx, third, third, self);
            moves::set_step(rdram, self, 4);
            return;
        }
        case 4:
            recover(rdram, ctx, stack, self, holder);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CFE44, 0xB78, func_800CFE44);
