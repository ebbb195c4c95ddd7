// Three own moves from the standing state: the stick move, which any start
// check cuts short and which becomes the winner's closing loop once the
// match is decided; the meter-full pose, shown once per meter-full state;
// and the trip of an opponent who moves into its active frames.
#include "game/match/stick_pose_trip.h"

#include "game/code_sections.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/moves/carried_objects.h"
#include "game/match/moves/start_checks.h"
#include "game/match/outcomes.h"
#include "game/match/relation_records.h"
#include "moves/move_frame.h"
#include "participant_state.h"
#include "state_handler_frame.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::handlers;
using namespace brx::match::moves;
using R = ParticipantRecord;

namespace {

constexpr int16_t kStandingAction = 1;
constexpr int16_t kTrippedAction = 0x19;
constexpr int16_t kStickMove = 0x94;
constexpr int16_t kEdgeStickMove = 0x99;
constexpr int16_t kOutsideStickMove = 0x96;
constexpr int16_t kTripMove = 0x91;
constexpr uint32_t kClosingTurn = 0x71;
constexpr float kTripReach = 90.0f;
constexpr int32_t kHeadingAway = 0x100;
// The trip's relation to the opponent, a local of its frame.
constexpr uint32_t kRelationLocal = 0x18;
// The frame must reach past the end of the relation local, or the reach test's result would lie
// outside the reserved stack.
constexpr uint32_t kTripFrame = kRelationLocal + PlanarRelation::size;

uint32_t relation_pointer() {
    return kOpponentDistance.address - PlanarRelation::distance.offset;
}

// The standing handler's start checks in its order; true when one started.
bool cut_short(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    // These are the six checks of start_checks in standing_handler.cpp, without its closing stick
    // check. A change of order or arguments there has to be repeated here, or the same buttons
    // would start different moves from the two states.
    const uint16_t h = held(rdram);
    const uint32_t d = float_word(xlate::read(rdram, kOpponentDistance));
    const uint32_t rel = relation_pointer();
    return call(func_800B9DA0, rdram, ctx, cur, opp, h, d) != 0 ||
           call(func_800B9FE8, rdram, ctx, cur, opp, h, d) != 0 ||
           call(func_800BA448, rdram, ctx, cur, opp, h, rel) != 0 ||
           call(func_800BA850, rdram, ctx, cur, opp, h, rel) != 0 ||
           call(func_800BAC04, rdram, ctx, cur, opp, h, rel) != 0 ||
           call(func_800BADA4, rdram, ctx, cur, opp, h, rel) != 0;
}

// The move has to be selected first, because the animation id is then looked up as step 0 of the
// record's selected move. The id is narrowed to 16 bits before it is played.
void play_own_move(uint8_t* rdram, xlate_context* ctx, uint32_t cur, int16_t move, uint32_t mode) {
    call(func_800A63F8, rdram, ctx, cur, index_of(rdram, cur), static_cast<uint32_t>(move));
    play(rdram, ctx, cur, static_cast<int16_t>(call(func_800A2400, rdram, ctx, cur, 0)), mode);
}

// The stick move lands: its hit on the opponent, then the next action and
// the opponent's chance to fall.
void lands(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp, int16_t next) {
    // The hit comes before the action change, while the stick move is still the record's current
    // one.
    hit_opponent(rdram, ctx, cur, opp);
    call(func_800A1C98, rdram, ctx, cur);
    call(func_800A553C, rdram, ctx, cur, next);
    call(func_800A5DEC, rdram, ctx, cur, opp);
}

} // namespace

// Steps 0 and 1 are the ordinary move, 2 and 3 the outside one, 4 and 5 the winner's loop. Step 2
// is an entry of its own: no other step here leads to it. Step 5 sets no further step, so only a
// change from elsewhere ends the loop.
extern "C" void func_800AA614(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTurnFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            // The decided state is looked at in step 0 alone. If the match is decided while step 1
            // is playing, the move still runs to its landing or is cut short.
            if (!decided(rdram)) {
                play_own_move(rdram, ctx, cur, has_flag(rdram, cur, FlagsB::edge_zone) ? kEdgeStickMove : kStickMove,
                              3);
                set_step(rdram, cur, 1);
                return;
            }
            // The bit is added to the state read back from memory, so winner_phase and the other
            // bits stay set.
            xlate::write(rdram, kMatchGlobals.address, MatchGlobals::state,
                         static_cast<uint8_t>(xlate::read(rdram, kMatchGlobals.address, MatchGlobals::state) |
                                              xlate::bits(MatchState::winner_closing)));
            // The fall-through plays the loop's animation in the same frame, and step 5 replaces
            // this step before the handler returns.
            set_step(rdram, cur, 4);
            [[fallthrough]];
        case 4:
            play(rdram, ctx, cur, 0xD5C, 3);
            set_step(rdram, cur, 5);
            return;
        case 1:
            // A check that started something has already given the record a new action. Going on
            // would correct and land the old move on top of it.
            if (cut_short(rdram, ctx, cur, opp)) {
                return;
            }
            correct_box(rdram, ctx, cur, 4.0f, kAllPoints);
            if (run_out(rdram, cur)) {
                lands(rdram, ctx, cur, opp, kStandingAction);
            }
            return;
        case 2:
            play_own_move(rdram, ctx, cur, kOutsideStickMove, 1);
            set_step(rdram, cur, 3);
            return;
        case 3:
            correct_box(rdram, ctx, cur, 4.0f, kAllPoints);
            // Lands like step 1 but goes on to kRestAction instead of the standing action.
            if (run_out(rdram, cur)) {
                lands(rdram, ctx, cur, opp, kRestAction);
            }
            return;
        case 5: // the winner's closing loop, for as long as the match lasts
            correct_box(rdram, ctx, cur, 4.0f, kAllPoints);
            // The answer whether it faces the opponent is dropped, since the loop keeps turning
            // either way. The step is at most 0x71 per frame, a third of the standing handler's
            // 0x155.
            turn_toward(rdram, ctx, stack, cur, xlate::read(rdram, kOpponentHeading), kClosingTurn);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AA614, 0x4A4, func_800AA614);

// The pose bit is set at once, so a start check that cuts the pose short
// still counts as the pose shown.
extern "C" void func_800AAAB8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            change_flags(rdram, cur, 0, flag_b(FlagsB::meter_full_pose));
            call(func_800D8094, rdram, ctx, cur);
            // The edge zone changes both the animation and the mode it is played in, so the two
            // values belong together.
            if (has_flag(rdram, cur, FlagsB::edge_zone)) {
                play(rdram, ctx, cur, 0xD5E, 2);
            } else {
                play(rdram, ctx, cur, 0xD5D, 3);
            }
            set_step(rdram, cur, 1);
            return;
        case 1:
            if (cut_short(rdram, ctx, cur, opp)) {
                return;
            }
            // Corrects by kRegionPoints only, where the stick move uses all body points.
            correct_box(rdram, ctx, cur, 4.0f, kRegionPoints);
            if (run_out(rdram, cur)) {
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AAAB8, 0x29C, func_800AAAB8);

namespace {

// Both ends belong to the window: timings 10 and 14 accept frames 10 to 14, five in all. A first
// timing above the second leaves no frame that passes.
bool in_active_window(const uint8_t* rdram, uint32_t cur) {
    const int32_t f = xlate::read(rdram, cur, R::frame);
    const uint32_t play_record = R::play.at(cur);
    return xlate::read(rdram, play_record, engine::AnimPlayRecord::timing, 0) <= f &&
           f <= xlate::read(rdram, play_record, engine::AnimPlayRecord::timing, 1);
}

// An opponent moving within reach and not heading straight away is tripped.
bool trips(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp) {
    if (!has_flag(rdram, opp, FlagsB::moving)) {
        return false;
    }
    // The relation lives in this handler's own stack frame and is filled by the reach test, so its
    // heading may be read only after that test has answered nonzero.
    const uint32_t relation = stack.at(kRelationLocal);
    if (call(func_8009FE04, rdram, ctx, R::body_points.at(cur, kReferencePoint),
             R::body_points.at(opp, kReferencePoint), float_word(kTripReach), relation) == 0) {
        return false;
    }
    const auto apart =
        static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, opp, R::heading)),
                                  static_cast<uint32_t>(xlate::read(rdram, relation, PlanarRelation::heading))));
    // The signed difference between the opponent's heading and the direction from this participant
    // to it must lie strictly beyond 0x100, which is 256, on either side. A difference of 256 or
    // -256 still counts as heading away; 257 and -300 are tripped.
    return apart > kHeadingAway || apart < -kHeadingAway;
}

} // namespace

extern "C" void func_800AAD54(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTripFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            play_own_move(rdram, ctx, cur, kTripMove, 3);
            set_step(rdram, cur, 1);
            return;
        case 1:
            // The window is tested first, so the reach and heading work is done only on active
            // frames.
            if (in_active_window(rdram, cur) && trips(rdram, ctx, stack, cur, opp)) {
                call(func_800A54B0, rdram, ctx, opp, kTrippedAction);
                change_flags(rdram, opp, 0, flag_b(FlagsB::stepped_this_frame));
                // The tripped opponent's record is given the index of the one who tripped it.
                xlate::write(rdram, opp, R::first_link, static_cast<uint8_t>(index_of(rdram, cur)));
                // The gain comes from the trip move selected in step 0 and goes to the one who
                // trips.
                call(func_800A0860, rdram, ctx, cur,
                     widened(xlate::read(rdram, R::move.at(cur), MoveParameters::attacker_meter_gain)));
                // Leaving step 1 makes the trip happen once; otherwise a later frame of the same
                // window could trip the opponent again.
                set_step(rdram, cur, 2);
            }
            // Hit or miss, the end of the animation is tested in this same frame. A miss stays in
            // step 1 and ends through this path as well, so the move cannot hang when nobody is
            // tripped.
            [[fallthrough]];
        case 2:
            if (run_out(rdram, cur)) {
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AAD54, 0x26C, func_800AAD54);
