// The flying attack from the high corner. The flyer aims at its opponent,
// turns to the launch heading (about, for a move that flies backwards),
// jumps along the aimed path and tests contact while in the air. An attack
// its downed target may counter lands by what it touched: a hit, a miss,
// the counter, or for action 0x5F a hold of the opponent; the others land
// at rest after a hit and fall after a miss.
#include "game/match/moves/flying_attack.h"

#include "../angle_calls.h"
#include "../participant_state.h"
#include "../pending_routines.h"
#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/dispatcher.h"
#include "game/match/health_meter.h"
#include "game/match/move_records.h"
#include "game/match/moves/contact_test.h"
#include "game/match/moves/flight.h"
#include "game/match/moves/hold_outcome.h"
#include "game/match/outcomes.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

constexpr int32_t kNobody = -1;
constexpr int32_t kHalfTurn = 2048;
constexpr uint32_t kTurnStep = 136;
constexpr int16_t kTurning = 0xBCB;
constexpr uint32_t kOnce = 1;
constexpr uint32_t kGoingOn = 3;
constexpr int16_t kTouchedPush = 30;
constexpr float kBoxDivisor = 4.0f;
constexpr int16_t kCounterMove = 36;

// Contact selectors: a counterable attack, the high jumps' and the others'.
constexpr int16_t kCounterableContact = 12;
constexpr int16_t kHighContact = 13;
constexpr int16_t kPlainContact = 11;

constexpr int16_t kHolding = 0x31;
constexpr int16_t kHeld = 0x32;
constexpr int16_t kDowned = 0x28;
constexpr int16_t kDownedWaiting = 5; // the down state's step that gets up after a counter
constexpr int16_t kShoved = 0x50;
constexpr int16_t kHoldAttack = 0x5F;
constexpr int16_t kHoldStep = 3;

int16_t action_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::action);
}

// The move's animation of step `k`.
void play_step(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t k, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, r, call(func_800A2400, rdram, ctx, r, k), mode);
}

uint32_t touched_record(const uint8_t* rdram, uint8_t i) {
    return record_of(static_cast<uint32_t>(int32_t{xlate::read(rdram, kFlightTouched.at(i), TouchedEntry::index)}));
}

// The flyer becomes the touched one's attacker, unless it is that one's
// partner under the teams rule; it is the touched one's first link always.
void link(uint8_t* rdram, uint32_t touched, uint8_t i) {
    if (!rule_a(rdram, engine::MatchTypeA::teams) || xlate::read(rdram, touched, R::partner) != i) {
        xlate::write(rdram, touched, R::opponent, static_cast<int8_t>(i));
    }
    xlate::write(rdram, touched, R::first_link, i);
}

// The participant touched by `selector` this frame, remembered for the
// landing; kNobody when nobody was.
int32_t test_contact(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint8_t i, int16_t selector) {
    const auto t = static_cast<int8_t>(call(func_800C98B8, rdram, ctx, cur, widened(selector)));
    xlate::write(rdram, kFlightTouched.at(i), TouchedEntry::index, t);
    return t;
}

// A counterable attack that touches somebody who can be taken in a paired
// move leaves the reaction to the landing; a hold's holder is told instead.
void touch_takeable(uint8_t* rdram, uint32_t cur, uint32_t t) {
    const int16_t a = action_of(rdram, t);
    if (one_of(a, {0x31, 0x35, 0x37})) {
        moves::raise_signal(rdram, t, moves::HoldOutcome::forced);
        moves::add_flight(rdram, cur, FlightBits::holder_told);
    } else if (one_of(a, {0x32, 0x36, 0x38})) {
        const auto holder = static_cast<uint32_t>(int32_t{xlate::read(rdram, t, R::opponent)});
        moves::raise_signal(rdram, record_of(holder), moves::HoldOutcome::forced);
        moves::add_flight(rdram, cur, FlightBits::holder_told);
    } else {
        xlate::write(rdram, t, R::step_counter,
                     static_cast<int16_t>(xlate::read(rdram, t, R::step_counter) + kTouchedPush));
    }
}

// In the air: the contact test of the attack's kind. A contact moves the
// flyer to step 3; a caught attack keeps it in step 2.
void in_the_air(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint8_t i) {
    if (moves::has_flight(rdram, cur, FlightBits::counterable)) {
        const int32_t t = test_contact(rdram, ctx, cur, i, kCounterableContact);
        if (t == kNobody) {
            return;
        }
        const uint32_t touched = record_of(static_cast<uint32_t>(t));
        moves::add_flight(rdram, cur, FlightBits::contact);
        if (has_flag(rdram, touched, FlagsB::can_be_taken)) {
            touch_takeable(rdram, cur, touched);
        } else {
            moves::add_flight(rdram, cur, FlightBits::reaction_applied);
            call(func_800BD810, rdram, ctx, cur, touched);
        }
        moves::set_step(rdram, cur, 3);
        return;
    }
    const bool high = one_of(action_of(rdram, cur), {0x60, 0x61});
    const int32_t t = test_contact(rdram, ctx, cur, i, high ? kHighContact : kPlainContact);
    if (t == kNobody) {
        return;
    }
    const uint32_t touched = record_of(static_cast<uint32_t>(t));
    if (!high && call(func_800BD684, rdram, ctx, touched, cur) != 0) {
        return;
    }
    moves::add_flight(rdram, cur, FlightBits::contact);
    call(func_800BD810, rdram, ctx, cur, touched);
    moves::set_step(rdram, cur, 3);
}

void form_hold(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    play_step(rdram, ctx, cur, 1, kOnce);
    moves::change_flags(rdram, cur, 0,
                        moves::flag_a(FlagsA::guard) | moves::flag_b(FlagsB::stepped_this_frame) |
                            moves::flag_b(FlagsB::drives_pair));
    moves::change_flags(rdram, opp, 0, moves::flag_a(FlagsA::guard) | moves::flag_b(FlagsB::stepped_this_frame));
    xlate::write(rdram, cur, R::first_held, moves::opponent_index(rdram));
    call(func_800A54B0, rdram, ctx, cur, kHolding);
    call(func_800A54B0, rdram, ctx, opp, kHeld);
    moves::set_step(rdram, cur, kHoldStep);
    moves::set_step(rdram, opp, kHoldStep);
}

// Action 0x5F's landing on a touched one that took no reaction: a hold of
// the opponent, unless the jump was cut short or touched somebody else.
void land_hold_attack(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp, uint8_t i) {
    call(func_800A6F54, rdram, ctx, cur);
    if (moves::has_flight(rdram, cur, FlightBits::holder_told)) {
        play_step(rdram, ctx, cur, 4, kOnce);
        moves::set_step(rdram, cur, 4);
        return;
    }
    const uint32_t touched = touched_record(rdram, i);
    link(rdram, touched, i);
    const int8_t t = xlate::read(rdram, kFlightTouched.at(i), TouchedEntry::index);
    if (moves::has_flight(rdram, cur, FlightBits::reach_cut) || t != moves::opponent_index(rdram)) {
        call(func_800A553C, rdram, ctx, touched, kShoved);
        play_step(rdram, ctx, cur, 4, kOnce);
        moves::set_step(rdram, cur, 4);
        return;
    }
    form_hold(rdram, ctx, cur, opp);
}

// The landing of a counterable attack, by what it touched.
void land_counterable(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp, uint8_t i) {
    if (!moves::has_flight(rdram, cur, FlightBits::contact)) {
        play_step(rdram, ctx, cur, 3, kOnce);
        moves::set_step(rdram, cur, 5);
        return;
    }
    if (moves::has_flight(rdram, cur, FlightBits::reaction_applied)) {
        play_step(rdram, ctx, cur, 1, kOnce);
        call(func_800A6F54, rdram, ctx, cur);
        moves::set_step(rdram, cur, 4);
        return;
    }
    if (moves::has_flight(rdram, cur, FlightBits::countered)) {
        const uint32_t touched = touched_record(rdram, i);
        call(func_800A553C, rdram, ctx, touched, kDowned);
        moves::set_step(rdram, touched, kDownedWaiting);
        xlate::write(rdram, touched, R::opponent, static_cast<int8_t>(i));
        const bool suffers = moves::move_has(rdram, cur, MoveFlags::flying_20);
        play_step(rdram, ctx, cur, suffers ? 2 : 3, kOnce);
        moves::set_step(rdram, cur, suffers ? int16_t{6} : int16_t{5});
        return;
    }
    if (action_of(rdram, cur) == kHoldAttack) {
        land_hold_attack(rdram, ctx, cur, opp, i);
        return;
    }
    play_step(rdram, ctx, cur, 1, kOnce);
    call(func_800A6F54, rdram, ctx, cur);
    if (!moves::has_flight(rdram, cur, FlightBits::holder_told)) {
        const uint32_t touched = touched_record(rdram, i);
        call(func_800A553C, rdram, ctx, touched, kShoved);
        link(rdram, touched, i);
    }
    moves::set_step(rdram, cur, 4);
}

void fly_and_land(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp, uint8_t i) {
    call(func_800BD244, rdram, ctx, cur, opp);
    if (!moves::run_out(rdram, cur)) {
        return;
    }
    // The high jumps land on the edge zone's height or the floor's, before
    // any landing branch.
    if (one_of(action_of(rdram, cur), {0x5E, 0x61})) {
        const bool raised = has_flag(rdram, cur, FlagsB::inside) || has_flag(rdram, cur, FlagsB::edge_zone);
        xlate::write(rdram, cur, R::y, raised ? 90.0f : 0.0f);
    }
    if (moves::has_flight(rdram, cur, FlightBits::counterable)) {
        land_counterable(rdram, ctx, cur, opp, i);
        return;
    }
    if (moves::has_flight(rdram, cur, FlightBits::contact)) {
        moves::end_move(rdram, ctx, cur);
    } else {
        call(func_800A1C98, rdram, ctx, cur);
        call(func_800BD484, rdram, ctx, cur);
    }
}

// Steps 4..6: the landing animation, then rest (4), the miss (5) or the
// opponent's counter (6).
void landing(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp, uint16_t step) {
    handlers::correct_box(rdram, ctx, cur, kBoxDivisor, handlers::kAllPoints);
    if (!moves::run_out(rdram, cur)) {
        return;
    }
    if (step == 4) {
        moves::end_move(rdram, ctx, cur);
        return;
    }
    if (step == 5) {
        call(func_800A1C98, rdram, ctx, cur);
        call(func_800BD484, rdram, ctx, cur);
        return;
    }
    moves::countered(rdram, ctx, cur, opp, kCounterMove);
    if (call(func_800A1E30, rdram, ctx, cur) != 0) {
        call(func_800A0860, rdram, ctx, cur, widened(xlate::read(rdram, R::move.at(cur), MoveParameters::parameter_a)));
    }
    moves::knock_down(rdram, ctx, cur);
}

} // namespace

extern "C" void func_800BFD00(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    const uint8_t i = moves::current_index(rdram);
    moves::change_flags(rdram, cur, 0, moves::flag_a(FlagsA::attacking));
    const uint16_t step = moves::step_of(rdram, cur);
    switch (step) {
        case 0: {
            // The jump's animation loads its flight window for the aim; the
            // turn plays in its place until the flyer faces the launch heading.
            play_step(rdram, ctx, cur, 0, kOnce);
            auto heading = static_cast<int32_t>(call(func_800BC888, rdram, ctx, cur, opp));
            if (moves::move_has(rdram, cur, MoveFlags::flying_10)) {
                heading = wrapped_sum(rdram, ctx, heading, kHalfTurn);
            }
            xlate::write(rdram, kLaunchHeading.at(i), WordEntry::value, heading);
            play_animation(rdram, ctx, cur, kTurning, kOnce);
            moves::set_step(rdram, cur, 1);
            [[fallthrough]];
        }
        case 1: {
            stack.set_argument(rdram, 0, 0);
            stack.set_argument(rdram, 1, 0);
            const auto heading = static_cast<uint32_t>(xlate::read(rdram, kLaunchHeading.at(i), WordEntry::value));
            if (call(func_800A56E0, rdram, ctx, cur, heading, kTurnStep) != 0) {
                play_step(rdram, ctx, cur, 0, kGoingOn);
                call(func_800A6808, rdram, ctx, cur, 0, 0);
                moves::set_step(rdram, cur, 2);
            }
            return;
        }
        case 2:
            in_the_air(rdram, ctx, cur, i);
            [[fallthrough]];
        case 3:
            fly_and_land(rdram, ctx, cur, opp, i);
            return;
        case 4:
        case 5:
        case 6:
            landing(rdram, ctx, cur, opp, step);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BFD00, 0x1110, func_800BFD00);
