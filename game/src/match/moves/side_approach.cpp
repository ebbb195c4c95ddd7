// The side approach moves: the mover walks to a point beside its opponent
// and turns to a heading there, then plays the animation of the side it
// reached while the opponent plays the matching half. In the side turn a
// weakened opponent may counter (bit 0x2 of the mover's +0x350), which
// against a face-down start turns the move over to it; the four-side move
// takes its side from the side classifier. The movers signal bit 0x1 of
// their own +0x350 when the side animation starts.
#include "game/match/moves/side_approach.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/contest_ratings.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/move_selection.h"
#include "game/match/moves/side_placement.h"
#include "game/match/outcomes.h"
#include "game/match/placement.h"
#include "game/match/placement_records.h"
#include "game/match/random.h"
#include "move_frame.h"
#include "side_places.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using moves::animation_of;
using moves::face_down;
using moves::has_signal;
using moves::raise_signal;
using R = ParticipantRecord;

namespace {

// Holds the two vectors path_to uses, at 0x18 and 0x28. The first has 0x10 bytes before the second
// begins, enough for its three floats.
constexpr uint32_t kApproachFrame = 0x40;
constexpr uint32_t kOffsetSlot = 0x18;
constexpr uint32_t kTargetSlot = 0x28;

constexpr float kPush = 2.0f;
constexpr uint32_t kFirstPoint = 2;
constexpr uint32_t kSideTurnStep = 0x38;
constexpr uint32_t kFourSideStep = 0x71;
constexpr int32_t kQuarterTurn = 1024;
constexpr int32_t kHalfTurn = 2048;

constexpr int16_t kSideTurnStart = 0xBF6;
constexpr int16_t kFourSideStart = 0xC6D;
constexpr int16_t kFourSideAnimations = 0xC1F;
constexpr int16_t kFaceDownLower = 8;
// Added to the side animation when there is no counter: 0xBF7 becomes 0xBFB and 0xC01 becomes
// 0xC05. All such forms stay below 0xC07, which is what lets the end steps recognise a counter by
// number alone.
constexpr int16_t kFollowUp = 4;
constexpr int16_t kTurnedMover = 0xB7C;
constexpr int16_t kTurnedPartner = 0xB7D;
constexpr int16_t kFirstCountered = 0xC08; // the mover's countered forms start here
// One less than the mover's first countered form, since after a counter the partner plays the
// mover's animation - 1 and no longer + 1.
constexpr int16_t kFirstPartnerCountered = 0xC07;
// Index 0 is for a negative difference, index 1 for zero or more. The face-down pair has the same
// order of sides although its numbers descend.
constexpr int16_t kStandingSides[2] = {0xBF7, 0xBF9};
constexpr int16_t kFaceDownSides[2] = {0xC01, 0xBFF};

// The countered form of each side animation.
struct Countered {
    int16_t side, countered;
};
constexpr Countered kCounteredForms[4] = {{0xBF7, 0xC08}, {0xBF9, 0xC0A}, {0xC01, 0xC0E}, {0xBFF, 0xC0C}};
// The forms after a counter against a face-down start, on each side.
constexpr int16_t kMoverTurnsOver[2] = {0xC0C, 0xC0E};
constexpr int16_t kPartnerTurnsOver[2] = {0xC0B, 0xC0D};

constexpr int16_t kWeakenedHealth = 128;
constexpr uint32_t kCounterSituation = 13;
constexpr uint32_t kFirstMoveChance = 500;
constexpr uint32_t kFirstCounterMove = 0x46;
constexpr uint32_t kSecondCounterMove = 0x47;
constexpr int16_t kLeadAction = 0x4C;
constexpr int16_t kLedAction = 0x4D;
constexpr int16_t kPartnerEnd = 0x28;
constexpr int16_t kPartnerEndBefore = 3;

// Both bits are kept in the mover's word. The mover raises the first and the partner the second,
// so the partner always passes the mover's record.
enum class Signal : int16_t { side_started = 0x1, countered = 0x2 };

void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int32_t animation, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, r, static_cast<uint32_t>(animation), mode);
}
bool one_of(int16_t animation, const int16_t (&pair)[2]) {
    return animation == pair[0] || animation == pair[1];
}
uint32_t heading_of(const uint8_t* rdram, uint32_t r) {
    return static_cast<uint32_t>(xlate::read(rdram, r, R::heading));
}
uint32_t to_opponent(const uint8_t* rdram) {
    return static_cast<uint32_t>(xlate::read(rdram, kOpponentHeading));
}
void keep_apart(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t o) {
    call(func_800A4760, rdram, ctx, r, o, float_word(kPush), kFirstPoint);
}

// The side turn's difference: the opponent's heading less the heading to it.
int32_t difference(uint8_t* rdram, xlate_context* ctx, uint32_t opp) {
    return static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, heading_of(rdram, opp), to_opponent(rdram)));
}

// The curved path to `offset` in the opponent's frame, from `from`.
void path_to(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp, uint32_t from,
             float x, float z, uint32_t i) {
    // Turns the offset by the opponent's heading into a target point, then lays a path to it in
    // the entry for participant i. The offset must be written first, as the next call reads it
    // from the stack.
    const uint32_t offset = stack.at(kOffsetSlot);
    const uint32_t target = stack.at(kTargetSlot);
    engine::write_vec3f(rdram, offset, {x, 0.0f, z});
    call(func_800A000C, rdram, ctx, from, offset, heading_of(rdram, opp), target);
    call(func_800A3390, rdram, ctx, opp, cur, target, kPlacementPaths.at(i));
}

// One frame along the path and of the turn; both done counts 2.
int32_t walk_and_turn(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp,
                      uint32_t i, uint32_t heading, uint32_t step) {
    // The fifth argument goes on the stack and must be set before the call. The same slot is then
    // cleared, because the turn call below takes its own stacked arguments from there.
    stack.set_argument(rdram, 0, kFirstPoint);
    call(func_800A4924, rdram, ctx, cur, opp, float_word(kPush), kPlacementPaths.at(i));
    const auto placed = static_cast<int16_t>(call(func_800A365C, rdram, ctx, cur, kPlacementPaths.at(i)));
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, 0);
    const auto turned = static_cast<int8_t>(call(
        func_800A56E0, rdram, ctx, cur, static_cast<uint32_t>(xlate::read(rdram, heading, WordEntry::value)), step));
    // Each part adds 1 when it is done, and both are called on each frame, so the one that
    // finishes first keeps being asked until the other has finished too.
    return placed + turned;
}

void side_turn_place(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp,
                     uint32_t i) {
    // A negative difference places the mover at x = -90 and turns it a quarter turn on from the
    // opponent's heading; otherwise it goes to +90 and turns the other way. With the opponent at
    // heading 0, the first case aims at 1024.
    const bool left = difference(rdram, ctx, opp) < 0;
    const float z = face_down(rdram, opp) ? 0.0f : 10.0f;
    path_to(rdram, ctx, stack, cur, opp, R::body_points.at(opp, kReferencePoint), left ? -90.0f : 90.0f, z, i);
    const int32_t turn = left ? kQuarterTurn : -kQuarterTurn;
    // The heading is stored because the turn lasts several frames. The opponent's own heading is
    // read just this once, so the aim stays fixed while the mover walks.
    xlate::write(
        rdram, kSideTurnHeadings.at(i), WordEntry::value,
        static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, heading_of(rdram, opp), static_cast<uint32_t>(turn))));
}

// An animation outside the table comes back unchanged, so it would simply be played again.
int16_t countered_form(int16_t animation) {
    for (const Countered& c : kCounteredForms) {
        if (c.side == animation) {
            return c.countered;
        }
    }
    return animation;
}

void side_turn_end(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    call(func_800A1C98, rdram, ctx, cur);
    const int16_t animation = animation_of(rdram, cur);
    // Tested before the comparison below, because 0xC0C and 0xC0E are also above 0xC08 and would
    // end as a knock-down. Returning here skips let_go, so the mover stays in the move until the
    // partner takes the lead.
    if (one_of(animation, kMoverTurnsOver)) {
        play(rdram, ctx, cur, kTurnedMover, 1);
        moves::set_step(rdram, cur, 5);
        return;
    }
    // The countered forms of a standing start lie from 0xC08 on: a knock-down.
    if (animation < kFirstCountered) {
        call(func_800A553C, rdram, ctx, cur, moves::kRestAction);
    } else {
        call(func_800A7944, rdram, ctx, cur);
    }
    moves::let_go(rdram, cur);
}

} // namespace

// The mover of the side turn. After the start animation it places itself, walks and turns, plays
// the side animation and then either the follow-up or the countered form. Step 5 is reached only
// when the counter turned the move over, and waits there for the partner to change the actions.
extern "C" void func_800DA440(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kApproachFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    const uint32_t i = moves::current_index(rdram) & 3u;
    switch (moves::step_of(rdram, cur)) {
        case 0:
            play(rdram, ctx, cur, kSideTurnStart, 3);
            moves::advance(rdram, cur);
            return;
        case 1:
            // Done once, in a step of its own; the fall through then makes the first frame of
            // walking in the same call.
            side_turn_place(rdram, ctx, stack, cur, opp, i);
            moves::advance(rdram, cur);
            [[fallthrough]];
        case 2:
            // The walk stands first in the condition so that it goes on each frame, even while the
            // start animation is still running. The side animation needs all three: the place, the
            // heading and the end of the animation.
            if (walk_and_turn(rdram, ctx, stack, cur, opp, i, kSideTurnHeadings.at(i), kSideTurnStep) == 2 &&
                moves::run_out(rdram, cur)) {
                const int16_t(&sides)[2] = face_down(rdram, opp) ? kFaceDownSides : kStandingSides;
                // The difference is measured again at the moment of arrival instead of being kept
                // from step 1.
                play(rdram, ctx, cur, sides[difference(rdram, ctx, opp) < 0 ? 0 : 1], 2);
                // Raised after the animation has been played, as the partner answers the signal
                // with the mover's animation + 1.
                raise_signal(rdram, cur, Signal::side_started);
                moves::set_step(rdram, cur, 3);
            }
            return;
        case 3:
            keep_apart(rdram, ctx, cur, opp);
            if (moves::run_out(rdram, cur)) {
                // The partner decides on the counter when it answers the side animation, so the
                // signal is settled by the time that animation runs out.
                if (has_signal(rdram, cur, Signal::countered)) {
                    play(rdram, ctx, cur, countered_form(animation_of(rdram, cur)), 1);
                } else {
                    play(rdram, ctx, cur, animation_of(rdram, cur) + kFollowUp, 0);
                }
                moves::set_step(rdram, cur, 4);
            }
            return;
        case 4:
            keep_apart(rdram, ctx, cur, opp);
            if (moves::run_out(rdram, cur)) {
                side_turn_end(rdram, ctx, cur);
            }
            return;
        case 5:
            // The step does not change here, so this repeats on each call until the partner's step
            // 3 gives the mover action 0x4D.
            play(rdram, ctx, cur, static_cast<int16_t>(call(func_800A2400, rdram, ctx, opp, 1)), 1);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DA440, 0x6B0, func_800DA440);

namespace {

// A weakened partner may counter the side animation.
void side_turn_answer(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t mover) {
    // The matching half is the next number: for the mover's 0xBF7 the partner plays 0xBF8.
    play(rdram, ctx, cur, animation_of(rdram, mover) + 1, 6);
    // A health of exactly 128 still counts as weakened. Above it the second call is not made at
    // all, so the counter is not even tried.
    if (static_cast<int16_t>(call(func_800A0594, rdram, ctx, cur)) <= kWeakenedHealth &&
        call(func_8009EBF0, rdram, ctx, cur, 0, kCounterSituation) != 0) {
        raise_signal(rdram, mover, Signal::countered);
    }
    moves::set_step(rdram, cur, 1);
}

void side_turn_follow_up(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t mover) {
    if (!has_signal(rdram, mover, Signal::countered)) {
        play(rdram, ctx, cur, animation_of(rdram, cur) + kFollowUp, 0);
        return;
    }
    // Relies on the mover having already changed to its countered form: 0xC08 gives 0xC07, and
    // 0xC0C gives 0xC0B. Read any earlier, the mover's side animation would give a wrong number.
    play(rdram, ctx, cur, animation_of(rdram, mover) - 1, 1);
    if (one_of(animation_of(rdram, cur), kPartnerTurnsOver)) {
        // Only a counter that turns the move over needs a move of its own. A nonzero result for
        // 500 picks 0x46, otherwise 0x47, and it is set before step 3 asks for the animation.
        const uint32_t move =
            call(func_800A0410, rdram, ctx, kFirstMoveChance) != 0 ? kFirstCounterMove : kSecondCounterMove;
        call(func_800A63F8, rdram, ctx, cur, index_of(rdram, cur), move);
    }
}

void side_turn_partner_end(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t mover) {
    call(func_800A1C98, rdram, ctx, cur);
    const int16_t animation = animation_of(rdram, cur);
    // Tested first for the same reason as in side_turn_end: 0xC0B and 0xC0D are also at or above
    // 0xC07.
    if (one_of(animation, kPartnerTurnsOver)) {
        play(rdram, ctx, cur, kTurnedPartner, 1);
        // Both then face the same way, as the turned move starts from the mover's heading.
        xlate::write(rdram, cur, R::heading, xlate::read(rdram, mover, R::heading));
        moves::set_step(rdram, cur, 3);
    } else if (animation < kFirstPartnerCountered) {
        // The two endings are exchanged between the pair. Without a counter the mover goes to the
        // rest action and the partner comes here; after a counter from a standing start it is the
        // other way round.
        call(func_800A7944, rdram, ctx, cur);
    } else {
        call(func_800A553C, rdram, ctx, cur, moves::kRestAction);
    }
}

} // namespace

// Writes the mover's +0x350 (0x2, the counter).
extern "C" void func_800DAAF0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t mover = moves::opponent(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            change_flags_a(rdram, cur, 0, xlate::bits(FlagsA::guard));
            // The partner waits in step 0, however long the walk takes, until the mover has
            // started its side animation.
            if (has_signal(rdram, mover, Signal::side_started)) {
                side_turn_answer(rdram, ctx, cur, mover);
            }
            return;
        case 1:
            if (moves::run_out(rdram, cur)) {
                side_turn_follow_up(rdram, ctx, cur, mover);
                moves::set_step(rdram, cur, 2);
            }
            return;
        case 2:
            if (moves::run_out(rdram, cur)) {
                side_turn_partner_end(rdram, ctx, cur, mover);
            }
            return;
        case 3:
            // The counter has turned the move: this one leads in action 0x4C.
            play(rdram, ctx, cur, static_cast<int16_t>(call(func_800A2400, rdram, ctx, cur, 0)), 1);
            call(func_800A54B0, rdram, ctx, cur, kLeadAction);
            call(func_800A54B0, rdram, ctx, mover, kLedAction);
            // The roles are exchanged after both actions are set. The old mover is then given this
            // participant as its opponent, so that its next handler looks at the new leader.
            moves::take_lead(rdram, cur, mover);
            xlate::write(rdram, mover, R::opponent, static_cast<int8_t>(moves::current_index(rdram)));
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DAAF0, 0x460, func_800DAAF0);

// The four-side mover. It has the same start, place and walk as the side turn, but takes one of
// four sides and plays a single side animation to its end, with no counter. The partner's half is
// func_800DB46C.
extern "C" void func_800DAF50(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kApproachFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    const uint32_t i = moves::current_index(rdram) & 3u;
    switch (moves::step_of(rdram, cur)) {
        case 0:
            play(rdram, ctx, cur, kFourSideStart, 3);
            moves::advance(rdram, cur);
            return;
        case 1: {
            // The side is stored as returned, and step 2 computes the animation from it; only the
            // table index below is held to 0 to 3.
            const auto s = static_cast<int16_t>(call(func_800CEDD0, rdram, ctx, opp, to_opponent(rdram)));
            xlate::write(rdram, cur, R::target_side, s);
            // A copy, so that the change of sign for a face-down opponent leaves the table as it
            // is.
            moves::SidePlace place = moves::kSidePlaces[s & 3];
            const uint32_t heading = kFourSideHeadings.at(i);
            xlate::write(rdram, heading, WordEntry::value,
                         static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, static_cast<uint32_t>(place.angle),
                                                   heading_of(rdram, opp))));
            // A face-down opponent is treated as turned round: the place is reflected through its
            // centre and the heading moved by half a turn, which keeps the mover facing it in the
            // same manner.
            if (face_down(rdram, opp)) {
                place.x = -place.x;
                place.z = -place.z;
                const auto turned = static_cast<uint32_t>(xlate::read(rdram, heading, WordEntry::value));
                xlate::write(rdram, heading, WordEntry::value,
                             static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, turned, kHalfTurn)));
            }
            // Measured from the opponent's position, where the side turn measures from its
            // reference body point.
            path_to(rdram, ctx, stack, cur, opp, xlate::address_of(opp, R::x), place.x, place.z, i);
            moves::advance(rdram, cur);
        }
            [[fallthrough]];
        case 2:
            if (walk_and_turn(rdram, ctx, stack, cur, opp, i, kFourSideHeadings.at(i), kFourSideStep) == 2 &&
                moves::run_out(rdram, cur)) {
                // Two numbers per side, the mover's and the partner's. Side 2 gives 2 * 2 + 0xC1F
                // = 0xC23, or 0xC1B when the opponent is face down.
                const int32_t animation = 2 * xlate::read(rdram, cur, R::target_side) + kFourSideAnimations -
                                          (face_down(rdram, opp) ? kFaceDownLower : 0);
                play(rdram, ctx, cur, animation, 2);
                raise_signal(rdram, cur, Signal::side_started);
                moves::set_step(rdram, cur, 3);
            }
            return;
        case 3:
            keep_apart(rdram, ctx, cur, opp);
            if (moves::last_frame(rdram, cur)) {
                moves::let_go(rdram, cur);
                moves::end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DAF50, 0x51C, func_800DAF50);

// The partner of the four-side move. It waits for the mover's signal, plays the mover's animation
// + 1 and goes to action 0x28 shortly before its own animation ends.
extern "C" void func_800DB46C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t mover = moves::opponent(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            change_flags_a(rdram, cur, 0, xlate::bits(FlagsA::guard));
            if (has_signal(rdram, mover, Signal::side_started)) {
                play(rdram, ctx, cur, animation_of(rdram, mover) + 1, 6);
                moves::set_step(rdram, cur, 1);
            }
            return;
        case 1:
            // True from two frames left, so the change of action does not wait for the animation
            // to run out.
            if (xlate::read(rdram, cur, R::frames_left) < kPartnerEndBefore) {
                call(func_800A1E30, rdram, ctx, cur);
                call(func_800A1C98, rdram, ctx, cur);
                call(func_800A553C, rdram, ctx, cur, kPartnerEnd);
                moves::set_step(rdram, cur, 1);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DB46C, 0x144, func_800DB46C);
