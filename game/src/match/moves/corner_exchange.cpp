// Partners taking turns: the active member of a side meets its waiting
// partner at the side's corner, both play their exchange actions, and at the
// end of its animation the one coming in takes the active flag, the pad of a
// player and the links of the other side. A partner already waiting in the
// corner starts the late forms at step 2.
#include "game/match/moves/corner_exchange.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/moves/permission.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/placement.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::MatchTypeA;
using R = ParticipantRecord;

namespace {

constexpr int16_t kStandingAction = 1;
constexpr int16_t kCornerWaitAction = 9;
constexpr int16_t kCornerAction = 0x73;
constexpr int16_t kSideCornerAction = 0x55;
constexpr int16_t kComingIn = 0x71;
constexpr int16_t kGoingOut = 0x72;
// Steps 0 and 1 are the early form of the exchange and corner actions, and 2 and 3 the late form.
// The same value splits the partner's corner action: below 2 partner_comes may accept it, from 2
// on partner_waits does.
constexpr int16_t kLateStep = 2;
// The step at which the corner wait counts as waiting. wait_in_corner writes it and partner_waits
// looks for it, so the two must change together.
constexpr int16_t kWaitingStep = 4;
// Both limits are doubles because the coordinates and distances compared with them are widened
// from float first.
constexpr double kQuadrant = 20.0;
constexpr double kAcross = 80.0;
constexpr uint32_t kCornerMode = 3;

// Animations of the exchange and the corner wait.
constexpr int16_t kHandOverAnimation = 0xD12;
constexpr int16_t kPathAnimation = 0xD13;
constexpr int16_t kWaitAnimation = 0xD26;
constexpr int16_t kWaitOutOfPlace = 0xD27;
constexpr int16_t kHandOverTurns[2] = {0xD2A, 0xD2B};
constexpr int16_t kWaitTurns[2] = {0xD28, 0xD29};
constexpr int16_t kCornerPose = 0xBCC;
constexpr uint32_t kOnce = 2;
constexpr uint32_t kHeld = 1;
constexpr int32_t kQuarterTurn = 1024;
// A bit mask, 0x10, tested against the pressed commands, not the number ten.
constexpr uint16_t kCommandTen = 0x10;

// Actions of a partner that holds someone, and of one held.
constexpr int16_t kHolding[] = {0x31, 0x35, 0x37, 0x64, 0x66};
// Each entry is one more than the holding action in the same place, as with 0x31 and 0x32 or 0x66
// and 0x67. The lookups only ask for membership, so the order has no effect.
constexpr int16_t kHeldActions[] = {0x32, 0x36, 0x38, 0x65, 0x67};

// The parameter binds only to arrays of exactly five entries, so adding an action to either list
// also means changing the length here.
bool one_of(int16_t action, const int16_t (&set)[5]) {
    for (const int16_t a : set) {
        if (a == action) {
            return true;
        }
    }
    return false;
}

int16_t action_of(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::action);
}
int16_t step(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::step);
}
int16_t direction(const uint8_t* rdram, uint32_t r) {
    return xlate::read(rdram, r, R::target_side);
}
bool active(const uint8_t* rdram, uint32_t r) {
    return has_flag(rdram, r, FlagsB::active);
}
// The partner field holds a participant index. In a participant without a partner it is the
// participant's own index, which would make this return r itself; func_800DDF9C rules that case
// out before an exchange starts.
uint32_t partner_of(const uint8_t* rdram, uint32_t r) {
    return record_of(xlate::read(rdram, r, R::partner));
}

// The corner of the side: 0 with the corner sign, 2 without.
int16_t own_corner(const uint8_t* rdram, uint32_t r) {
    return has_flag(rdram, r, FlagsB::first_side) ? 0 : 2;
}

double point_x(const uint8_t* rdram, uint32_t r) {
    return static_cast<double>(xlate::read(rdram, R::body_points.at(r, kReferencePoint), BodyPoint::x));
}
double point_z(const uint8_t* rdram, uint32_t r) {
    return static_cast<double>(xlate::read(rdram, R::body_points.at(r, kReferencePoint), BodyPoint::z));
}

bool in_quadrant(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    return call(func_800DDE78, rdram, ctx, r) != 0;
}
// The side passes through an unsigned halfword, and func_800DE418 narrows it back to a signed one,
// so -1 travels as 0xFFFF and arrives as -1 again.
bool close_along(uint8_t* rdram, xlate_context* ctx, int16_t side, uint32_t a, uint32_t b) {
    return call(func_800DE418, rdram, ctx, static_cast<uint32_t>(static_cast<uint16_t>(side)), a, b) != 0;
}
// Narrowed to a signed halfword so that the answer compares directly with a target side.
int16_t corner_in_reach(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    return static_cast<int16_t>(call(func_800A52D8, rdram, ctx, r, 0, kCornerMode));
}
// The order of a and b matters: a's active flag decides both roles, and only b is marked as having
// stepped this frame. The callers here pass the participant being decided for as a and its partner
// as b.
void exchange(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b, bool late) {
    call(func_800DE564, rdram, ctx, a, b, late ? 1 : 0);
}

// Case 2: the partner, standing or early in its corner action, is in the
// quadrant and along the side the active one faces.
bool partner_comes(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t p) {
    const int16_t a = action_of(rdram, p);
    // The cheap action and step tests come first, so the position calls run only for a partner
    // that could come at all.
    return (a == kStandingAction || (a == kCornerAction && step(rdram, p) < kLateStep)) && in_quadrant(rdram, ctx, p) &&
           direction(rdram, r) == xlate::read(rdram, p, R::arena_side) &&
           close_along(rdram, ctx, direction(rdram, r), r, p);
}

// Case 3: the partner already waits in the corner the active one reaches.
bool partner_waits(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t p) {
    const int16_t a = action_of(rdram, p);
    const bool waiting = (a == kCornerWaitAction && step(rdram, p) == kWaitingStep) ||
                         (a == kCornerAction && step(rdram, p) >= kLateStep);
    // Three values must agree: the corner the partner waits at, the corner that belongs to the
    // active one's side, and the corner the active one reaches. For a member of the first side all
    // three are 0, for the other side 2.
    return waiting && direction(rdram, p) == own_corner(rdram, r) &&
           corner_in_reach(rdram, ctx, r) == direction(rdram, p);
}

// Tries the meetings in a fixed order and starts at most one exchange. The first two need r active
// and inside, the last two need r inactive, so the same meeting can be found from either partner's
// turn. True means both partners have already been given their new actions.
bool starts(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t p) {
    const bool inside_active = has_flag(rdram, r, FlagsB::inside) && active(rdram, r);
    if (inside_active && partner_comes(rdram, ctx, r, p)) {
        exchange(rdram, ctx, r, p, false);
        return true;
    }
    if (inside_active && partner_waits(rdram, ctx, r, p)) {
        exchange(rdram, ctx, r, p, true);
        return true;
    }
    const bool partner_ready = action_of(rdram, p) == kStandingAction && has_flag(rdram, p, FlagsB::inside);
    // An inactive participant in the corner wait is settled inside this block: if the partner does
    // not reach the corner the answer is false, and the edge case below is not tried.
    if (action_of(rdram, r) == kCornerWaitAction && !active(rdram, r)) {
        // Case 4: this one waits in its corner and the partner reaches it.
        if (partner_ready && direction(rdram, r) == own_corner(rdram, r) &&
            corner_in_reach(rdram, ctx, p) == direction(rdram, r)) {
            exchange(rdram, ctx, r, p, true);
            return true;
        }
        return false;
    }
    // Case 5: this one, waiting on the edge in the quadrant, is met by the partner.
    if (has_flag(rdram, r, FlagsB::edge_zone) && !active(rdram, r) && partner_ready && in_quadrant(rdram, ctx, r) &&
        close_along(rdram, ctx, xlate::read(rdram, r, R::arena_side), r, p)) {
        exchange(rdram, ctx, r, p, false);
        return true;
    }
    return false;
}

// The first of the other side's two members that is present and whose active
// flag is as asked.
int first_of_other_side(const uint8_t* rdram, uint32_t i, bool want_active) {
    // Sides are the index pairs 0, 1 and 2, 3. Flipping bit 1 gives the member in the same place
    // on the other side, and flipping bits 0 and 1 gives its partner: for i = 1 the order is 3,
    // then 2.
    for (const uint32_t k : {i ^ 2u, i ^ 3u}) {
        if (present(rdram, k) && active(rdram, record_of(k)) == want_active) {
            return static_cast<int>(k);
        }
    }
    // No member matched; choose_link then leaves the present link as it is.
    return -1;
}

// A waiting participant whose partner holds or is held links to the member
// of the other side that takes part in that hold.
void choose_link(uint8_t* rdram, uint32_t r) {
    // The partner is found here as the other index of the pair, i ^ 1, and not through the partner
    // field. A holding partner leads to the inactive member of the other side, a held one to the
    // active member, and with any other action k stays -1 and nothing is written.
    const uint32_t i = index_of(rdram, r);
    if (!present(rdram, i ^ 1u)) {
        return;
    }
    const int16_t a = action_of(rdram, record_of(i ^ 1u));
    int k = -1;
    if (one_of(a, kHolding)) {
        k = first_of_other_side(rdram, i, false);
    } else if (one_of(a, kHeldActions)) {
        k = first_of_other_side(rdram, i, true);
    }
    if (k >= 0) {
        xlate::write(rdram, r, R::opponent, static_cast<int8_t>(k));
    }
}

// Starts one of two corner actions and returns true if it did. The func_800DD200 test comes first,
// so when it and the quadrant test would both pass, the side corner action is the one started.
bool corner_from_standing(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    if (call(func_800DD200, rdram, ctx, r) == 1) {
        call(func_800A553C, rdram, ctx, r, kSideCornerAction);
        if (teams_rule(rdram) && !active(rdram, r) &&
            (xlate::read(rdram, r, R::partner_flags_a) & xlate::bits(FlagsA::query_bit_10)) != 0) {
            choose_link(rdram, r);
        }
        return true;
    }
    if (in_quadrant(rdram, ctx, r)) {
        call(func_800A553C, rdram, ctx, r, kCornerAction);
        return true;
    }
    return false;
}

} // namespace

// Returns 1 when a corner action was started. A standing participant goes through
// corner_from_standing. From another action only an inactive team member already directed at its
// own corner qualifies, and it enters the corner action at step 2, where partner_waits accepts it
// at once.
extern "C" void func_800DD970(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t r = arg(ctx, 0);
    if (action_of(rdram, r) == kStandingAction) {
        ctx->r2 = corner_from_standing(rdram, ctx, r) ? 1 : 0;
        return;
    }
    if (!rule_a(rdram, MatchTypeA::teams) || active(rdram, r) || direction(rdram, r) != own_corner(rdram, r)) {
        ctx->r2 = 0;
        return;
    }
    call(func_800A553C, rdram, ctx, r, kCornerAction);
    // The step is written after the action change, the same order as in wait_in_corner and the
    // late exchange.
    moves::set_step(rdram, r, kLateStep);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DD970, 0x508, func_800DD970);

// Returns 1 for a participant on the edge zone whose reference point lies beyond 20 on both axes,
// positive for the first side and negative for the other. The limits are strict: on the first side
// x = 21, z = 25 passes and x = 21, z = 20 does not.
extern "C" void func_800DDE78(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    const double x = point_x(rdram, r);
    const double z = point_z(rdram, r);
    bool inside = false;
    if (has_flag(rdram, r, FlagsB::edge_zone)) {
        inside = has_flag(rdram, r, FlagsB::first_side) ? (x > kQuadrant && z > kQuadrant)
                                                        : (x < -kQuadrant && z < -kQuadrant);
    }
    ctx->r2 = inside ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DDE78, 0x124, func_800DDE78);

// Entry to the exchange decision. It needs the team rule and a real partner, since a partner field
// equal to the participant's own index would have it exchange with itself.
extern "C" void func_800DDF9C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t r = arg(ctx, 0);
    if (!teams_rule(rdram) || xlate::read(rdram, r, R::partner) == index_of(rdram, r)) {
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = starts(rdram, ctx, r, partner_of(rdram, r)) ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DDF9C, 0x47C, func_800DDF9C);

// Returns 1 when two participants are near each other as measured along one side. Sides 0 and 2
// run along x, any other value along z. With side 0 and points at x 100, z 5 and x 70, z 90, the
// distance across is 85, so the answer is 0 whatever the limit along the side.
extern "C" void func_800DE418(uint8_t* rdram, xlate_context* ctx) {
    const auto side = static_cast<int16_t>(arg(ctx, 0));
    const uint32_t a = arg(ctx, 1);
    const uint32_t b = arg(ctx, 2);
    // The subtraction is done in float and only its result is widened. Widening the operands first
    // would skip the float rounding and could change the answer for distances right at a limit.
    const auto difference = [](float u, float v) {
        const float d = u - v;
        return static_cast<double>(d < 0.0f ? -d : d);
    };
    const auto x = [rdram](uint32_t r) {
        return xlate::read(rdram, R::body_points.at(r, kReferencePoint), BodyPoint::x);
    };
    const auto z = [rdram](uint32_t r) {
        return xlate::read(rdram, R::body_points.at(r, kReferencePoint), BodyPoint::z);
    };
    const double dx = difference(x(a), x(b));
    const double dz = difference(z(a), z(b));
    const bool along_x = side == 0 || side == 2;
    const double along = along_x ? dx : dz;
    const double across = along_x ? dz : dx;
    ctx->r2 = along < xlate::rd_f64(rdram, rom::kAlongSideLimit.address) && across < kAcross ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DE418, 0x14C, func_800DE418);

// Gives the two partners opposite exchange actions and puts both on guard. An active a goes out
// and b comes in; otherwise a comes in and b goes out. The active flag itself does not move here
// but in func_800DEC6C, once the animation has run out.
extern "C" void func_800DE564(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const bool late = static_cast<uint16_t>(arg(ctx, 2)) != 0;
    // Read once, before either action changes, so that both choices below rest on the same answer
    // and the roles stay opposite.
    const bool a_goes_out = active(rdram, a);
    call(func_800A54B0, rdram, ctx, a, a_goes_out ? kGoingOut : kComingIn);
    change_flags_a(rdram, a, 0, xlate::bits(FlagsA::guard));
    call(func_800A54B0, rdram, ctx, b, a_goes_out ? kComingIn : kGoingOut);
    change_flags_a(rdram, b, 0, xlate::bits(FlagsA::guard));
    change_flags_b(rdram, b, 0, xlate::bits(FlagsB::stepped_this_frame));
    // Both partners must move to step 2 together, after their actions are set, so that neither
    // plays the early form against the other's late one.
    if (late) {
        moves::set_step(rdram, a, kLateStep);
        moves::set_step(rdram, b, kLateStep);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DE564, 0x11C, func_800DE564);

namespace {

void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int16_t animation, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, r, static_cast<uint32_t>(animation), mode);
}

// The first animation of a pair for a turn to the corner below a quarter, the
// second from a quarter on.
int16_t turn_animation(uint8_t* rdram, xlate_context* ctx, uint32_t r, const int16_t (&pair)[2]) {
    // Indexed as the game's code does, unchecked; the thrown path's tables
    // keep any halfword index inside RDRAM.
    const uint32_t entry =
        rom::kThrowTurns.address + rom::kThrowTurns.element_size * static_cast<uint32_t>(int32_t{direction(rdram, r)});
    const int32_t heading = xlate::rd_s32(rdram, entry);
    // The signed difference between the heading stored for the participant's target side and its
    // present heading.
    const auto d = static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(heading),
                                             static_cast<uint32_t>(xlate::read(rdram, r, R::heading))));
    // The comparison needs a size: a negative difference, however large, would otherwise count as
    // below a quarter turn.
    const auto size = static_cast<int32_t>(call(func_8009F650, rdram, ctx, static_cast<uint32_t>(d)));
    // With kWaitTurns a size of 1023 picks 0xD28 and a size of 1024 picks 0xD29.
    return pair[size < kQuarterTurn ? 0 : 1];
}

// The corner pose and the corner wait's action at its counted step.
void wait_in_corner(uint8_t* rdram, xlate_context* ctx, uint32_t r) {
    play(rdram, ctx, r, kCornerPose, kHeld);
    call(func_800A553C, rdram, ctx, r, kCornerWaitAction);
    // At step 4 the participant counts as waiting for partner_waits, so a later exchange can find
    // it here.
    moves::set_step(rdram, r, kWaitingStep);
}

} // namespace

// Runs the exchange for the participant that becomes active. Even steps start an animation and
// advance, so it is started once; odd steps wait for it to run out and then hand over through
// func_800DEC6C. The early form then ends the move, while the late form goes on into the corner
// wait.
extern "C" void func_800DE938(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            play(rdram, ctx, cur, kHandOverAnimation, kOnce);
            moves::advance(rdram, cur);
            return;
        case 1:
            if (moves::run_out(rdram, cur)) {
                // The hand-over comes before the move ends, so the active flag and the links are
                // already the new ones when end_move runs.
                call(func_800DEC6C, rdram, ctx, cur);
                moves::end_move(rdram, ctx, cur);
            }
            return;
        case 2:
            play(rdram, ctx, cur, turn_animation(rdram, ctx, cur, kHandOverTurns), kHeld);
            moves::advance(rdram, cur);
            return;
        case 3:
            if (moves::run_out(rdram, cur)) {
                call(func_800DEC6C, rdram, ctx, cur);
                wait_in_corner(rdram, ctx, cur);
                // Cleared after the corner wait is entered, so the wait counts from zero.
                // func_800DE680 has no such write and carries on the count it made during its
                // turn.
                xlate::write(rdram, cur, R::step_counter, int16_t{0});
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DE938, 0x208, func_800DE938);

// Plays the path animation, set up with the partner's record, and ends the move when it runs out.
// The early and late forms are identical here, but steps 2 and 3 are still needed: a start at step
// 2 would otherwise reach the default case and never finish.
extern "C" void func_800DEB40(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0:
        case 2:
            play(rdram, ctx, cur, kPathAnimation, kOnce);
            call(func_800D6EA0, rdram, ctx, cur, partner_of(rdram, cur));
            moves::advance(rdram, cur);
            return;
        case 1:
        case 3:
            // Called on every frame of the animation, including the one on which it runs out,
            // because the end test comes after it.
            call(func_800D7CD4, rdram, ctx, cur, 0);
            if (moves::run_out(rdram, cur)) {
                moves::end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DEB40, 0x12C, func_800DEB40);

// Steps 0 and 1 play one animation and end the move; steps 2 and 3 turn toward the corner and then
// enter the corner wait. No active flag, pad or link changes hands in either form.
extern "C" void func_800DE680(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0: {
            // The choice depends on a flag of the partner, not of the current participant, and is
            // made once, when the animation starts.
            const bool partner_out_of_place = has_flag(rdram, partner_of(rdram, cur), FlagsA::count_steps);
            play(rdram, ctx, cur, partner_out_of_place ? kWaitOutOfPlace : kWaitAnimation, kOnce);
            moves::advance(rdram, cur);
            return;
        }
        case 1:
            if (moves::run_out(rdram, cur)) {
                moves::end_move(rdram, ctx, cur);
            }
            return;
        case 2:
            play(rdram, ctx, cur, turn_animation(rdram, ctx, cur, kWaitTurns), kHeld);
            moves::advance(rdram, cur);
            return;
        // Repeated each frame until the turn runs out. The count and the command test come before
        // the end test, so a press on the last frame still sets walking_blocked, and nothing in
        // this step clears it once set.
        case 3: {
            change_flags_a(rdram, cur, 0, xlate::bits(FlagsA::above_corner));
            xlate::write(rdram, cur, R::step_counter,
                         static_cast<int16_t>(xlate::read(rdram, cur, R::step_counter) + 1));
            if ((xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed) & kCommandTen) != 0) {
                change_flags_b(rdram, cur, 0, xlate::bits(FlagsB::walking_blocked));
            }
            if (moves::run_out(rdram, cur)) {
                wait_in_corner(rdram, ctx, cur);
            }
            return;
        }
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DE680, 0x2B8, func_800DE680);

namespace {

// Points participant k at i, passing over an index that is not present.
void set_link(uint8_t* rdram, uint32_t k, uint32_t i) {
    if (present(rdram, k)) {
        xlate::write(rdram, record_of(k), R::opponent, static_cast<int8_t>(i));
    }
}

} // namespace

// Makes r the active member in place of its partner, and then joins r and the other side by their
// links. The health r comes in with is stored as its start health and its active frame count
// restarts at zero.
extern "C" void func_800DEC6C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    const uint32_t i = index_of(rdram, r);
    const uint32_t p = partner_of(rdram, r);
    const uint32_t on = xlate::bits(FlagsB::active);
    change_flags_b(rdram, r, 0, on);
    change_flags_b(rdram, p, on, 0);
    xlate::write(rdram, kStartHealth.at(i), HalfEntry::value, xlate::read(rdram, r, R::health));
    xlate::write(rdram, kActiveFrames.at(i), HalfEntry::value, int16_t{0});
    const uint32_t cpu = xlate::bits(FlagsB::cpu);
    // When just one of the two is a cpu, r ends up without the cpu flag and the partner with it.
    // If r was the cpu the two change over; if the partner already was, both writes change
    // nothing. Two cpus or two players stay as they are.
    if (has_flag(rdram, r, FlagsB::cpu) != has_flag(rdram, p, FlagsB::cpu)) {
        change_flags_b(rdram, r, cpu, 0);
        change_flags_b(rdram, p, 0, cpu);
    }
    // Looks for the active opponent, first in the same place on the other side. For i = 0 that is
    // 2 if present and active, and otherwise 3, which is taken without a test of its own.
    uint32_t k = i ^ 2u;
    if (!present(rdram, k) || !active(rdram, record_of(k))) {
        k = i ^ 3u;
    }
    xlate::write(rdram, r, R::opponent, static_cast<int8_t>(k));
    set_link(rdram, k, i);
    // The other member of that side is linked to r as well, so both of them follow the change and
    // neither keeps pointing at the partner who went out.
    set_link(rdram, k ^ 1u, i);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DEC6C, 0x284, func_800DEC6C);
