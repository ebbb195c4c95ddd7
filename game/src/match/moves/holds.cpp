// The holder's side of a hold: it plays its hold animation, keeps the pair
// apart and collects outcome bits in its own +0x350 until the animation has
// run out or the forced bit ends it; then it plays the follow-up chosen by
// the outcome, marks the word `chosen` for the held one and finishes.
#include "game/match/moves/holds.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/move_selection.h"
#include "game/match/outcomes.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using moves::HoldOutcome;
using R = ParticipantRecord;

namespace {

constexpr int16_t kShortHold = 0x31;
constexpr int32_t kHoldMoves = 190;
constexpr float kApart = 4.0f;
constexpr float kFollowApart = 2.0f;
constexpr uint32_t kBodyPoints = 0xFFFFE;
constexpr uint16_t kReleaseCommand = 0x10;
constexpr uint16_t kForceCommand = 0x2000;
constexpr uint16_t kForcingMode = 0x1;
constexpr int16_t kTurnToSide1 = 0xC33;
constexpr int16_t kTurnToSide3 = 0xC65;
constexpr int16_t kLowHealth = 48;
constexpr int32_t kLowHealthMeter = 3;

// What tells the two holder routines apart.
struct HoldForm {
    bool short_form;      // action 0x31 plays the holder's own animation + k
    bool reads_stick;     // the stick sets or clears `stick` every frame
    int16_t open_mask;    // bits that keep `release` from being taken
    int16_t choice_mask;  // bits of which one ends the hold
    int16_t held_won;     // bits that choose the follow-up k = 4
    uint32_t follow_mode; // play mode of the follow-up
};
constexpr HoldForm kPlainHold{true, false, 0x1E, 0x1F, 0x8, 6};
constexpr HoldForm kDragHold{false, true, 0x21E, 0x21F, 0x208, 0};

int16_t outcome(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::action_scratch);
}
void raise(uint8_t* rdram, uint32_t r, HoldOutcome bit) {
    moves::raise_signal(rdram, r, bit);
}
bool has(int16_t bits, int16_t mask) {
    return (bits & mask) != 0;
}
uint32_t move_flags(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, xlate::address_of(r, R::move), MoveParameters::flags);
}
void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int32_t animation, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, r, static_cast<uint32_t>(animation), mode);
}
int32_t step_animation(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t k) {
    return static_cast<int16_t>(call(func_800A2400, rdram, ctx, r, k));
}
void hold_flag(uint8_t* rdram, uint32_t r) {
    moves::change_flags(rdram, r, 0, moves::flag_a(FlagsA::query_bit_10));
}

void start(uint8_t* rdram, xlate_context* ctx, uint32_t h, const HoldForm& form) {
    hold_flag(rdram, h);
    if (form.short_form && xlate::read(rdram, h, R::action) == kShortHold) {
        play(rdram, ctx, h, moves::animation_of(rdram, h) + 2, 0);
    } else {
        const int32_t move =
            xlate::read(rdram, xlate::address_of(h, R::move), MoveParameters::parameter_c) + kHoldMoves;
        call(func_800A63F8, rdram, ctx, h, static_cast<uint32_t>(xlate::read(rdram, h, R::move_owner)),
             static_cast<uint32_t>(move));
        play(rdram, ctx, h, step_animation(rdram, ctx, h, 0), 1);
    }
    moves::set_step(rdram, h, 1);
}

// The outcome bits of this frame: the held one's state, the forced end and,
// while nothing else has happened, the release.
void collect(uint8_t* rdram, uint32_t h, uint32_t v, const HoldForm& form) {
    const uint16_t pressed = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed);
    if (has_flag(rdram, v, FlagsB::eliminated) && !has_flag(rdram, v, FlagsB::down_eliminated)) {
        raise(rdram, h, HoldOutcome::held_won);
    }
    if ((xlate::read(rdram, kMatchGlobals.address, MatchGlobals::variant_choice) & kForcingMode) != 0 &&
        (pressed & kForceCommand) != 0) {
        raise(rdram, h, HoldOutcome::forced);
    }
    if (!has(outcome(rdram, h), form.open_mask) &&
        ((pressed & kReleaseCommand) != 0 || (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::state) &
                                              xlate::bits(MatchState::winner_phase)) != 0)) {
        raise(rdram, h, HoldOutcome::release);
    }
}

void follow_up(uint8_t* rdram, xlate_context* ctx, uint32_t h, const HoldForm& form) {
    const int16_t bits = outcome(rdram, h);
    raise(rdram, h, HoldOutcome::chosen);
    uint32_t k = 2;
    if (has(bits, xlate::bits(HoldOutcome::forced))) {
        k = 6;
    } else if (has(bits, form.held_won)) {
        k = 4;
    }
    const int32_t animation = form.short_form && xlate::read(rdram, h, R::action) == kShortHold
                                  ? moves::animation_of(rdram, h) + static_cast<int32_t>(k)
                                  : step_animation(rdram, ctx, h, k);
    play(rdram, ctx, h, animation, form.follow_mode);
    moves::set_step(rdram, h, 2);
}

void hold(uint8_t* rdram, xlate_context* ctx, uint32_t h, uint32_t v, const HoldForm& form) {
    hold_flag(rdram, h);
    if (form.reads_stick) {
        const int16_t bits = outcome(rdram, h);
        const auto stick = static_cast<int16_t>(xlate::bits(HoldOutcome::stick));
        const bool pushed = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_stick) != 0;
        xlate::write(rdram, h, R::action_scratch, static_cast<int16_t>(pushed ? bits | stick : bits & ~stick));
    }
    if (!form.reads_stick || (move_flags(rdram, h) & xlate::bits(MoveFlags::hold_apart_off)) == 0) {
        call(func_800A4760, rdram, ctx, h, v, float_word(kApart), kBodyPoints);
    }
    collect(rdram, h, v, form);
    const bool ended = moves::run_out(rdram, h) || moves::has_signal(rdram, h, HoldOutcome::forced);
    if (ended && has(outcome(rdram, h), form.choice_mask)) {
        follow_up(rdram, ctx, h, form);
    }
}

// The follow-up keeps the bodies touching; once it has run out the holder
// lets go.
bool follow_ran_out(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t h, uint32_t v) {
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, kBodyPoints);
    call(func_800A483C, rdram, ctx, h, v, 0, float_word(kFollowApart));
    if (!moves::run_out(rdram, h)) {
        return false;
    }
    moves::change_flags(rdram, h, moves::flag_b(FlagsB::drives_pair), 0);
    xlate::write(rdram, h, R::first_held, moves::kHoldsNobody);
    call(func_800A1C98, rdram, ctx, h);
    return true;
}

// Step 3, entered only when another routine sets it: back into the hold
// turned to the side the held one faces.
void turn_back(uint8_t* rdram, xlate_context* ctx, uint32_t h, uint32_t v) {
    if (!moves::run_out(rdram, h)) {
        return;
    }
    call(func_800A1C98, rdram, ctx, h);
    const auto d =
        static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, v, R::heading)),
                                  static_cast<uint32_t>(xlate::read(rdram, h, R::heading))));
    const int16_t side = d < 0 ? 1 : 3;
    xlate::write(rdram, h, R::target_side, side);
    play(rdram, ctx, h, side == 1 ? kTurnToSide1 : kTurnToSide3, 1);
    moves::set_step(rdram, h, 1);
    moves::run_again(rdram, h);
}

} // namespace

// Writes its own +0x350; the held one's routine raises its bits there too.
extern "C" void func_800CF860(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t h = moves::current(rdram);
    const uint32_t v = moves::opponent(rdram);
    switch (moves::step_of(rdram, h)) {
        case 0:
            start(rdram, ctx, h, kPlainHold);
            return;
        case 1:
            hold(rdram, ctx, h, v, kPlainHold);
            return;
        case 2:
            if (follow_ran_out(rdram, ctx, stack, h, v)) {
                call(func_800A553C, rdram, ctx, h, moves::kRestAction);
            }
            return;
        case 3:
            turn_back(rdram, ctx, h, v);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CF860, 0x5E4, func_800CF860);

// Writes its own +0x350; the held one's routine raises its bits there too.
extern "C" void func_800D1DF0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t h = moves::current(rdram);
    const uint32_t v = moves::opponent(rdram);
    switch (moves::step_of(rdram, h)) {
        case 0:
            start(rdram, ctx, h, kDragHold);
            return;
        case 1:
            hold(rdram, ctx, h, v, kDragHold);
            return;
        case 2:
            if (follow_ran_out(rdram, ctx, stack, h, v)) {
                if (static_cast<int16_t>(call(func_800A0594, rdram, ctx, h)) <= kLowHealth) {
                    call(func_800A0860, rdram, ctx, h, kLowHealthMeter);
                }
                if ((move_flags(rdram, h) & xlate::bits(MoveFlags::holder_knocked_down)) != 0) {
                    call(func_800A7944, rdram, ctx, h);
                } else {
                    call(func_800A553C, rdram, ctx, h, moves::kRestAction);
                }
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D1DF0, 0x548, func_800D1DF0);
