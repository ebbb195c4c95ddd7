// Crossing the arena's edge, falling over it, and the two ways into a
// corner. The crossing offers its special exit only early in the animation
// and on the first crossing since the last short walk; the fall gives one
// landing try; neither is offered while the opponent's meter is full and
// this participant's is not. The corner handlers hold the participant on
// the corner point for as long as the turn takes.
#include "game/match/edge_handlers.h"

#include "game/code_sections.h"
#include "game/match/arena_positions.h"
#include "game/match/contest_ratings.h"
#include "game/match/counters.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/moves/downed_push.h"
#include "game/match/outcomes.h"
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
constexpr int16_t kMovementAction = 3;
constexpr int16_t kWalkingStep = 2;
constexpr int16_t kFromOutsideAction = 0x10;
constexpr uint16_t kMayEndStanding = 0x20;
// The same bit of movement_intent as kNoLanding. In a crossing it closes the special exit, in a
// fall it closes the landing try, and the end of a crossing clears it for both.
constexpr uint16_t kCrossed = 0x40;
constexpr uint16_t kExitDeclined = 0x100;
// Includes the kMayEndStanding bit, so walking on also withdraws the chance to end standing. An
// intent of 0x120 becomes 0x103: 0x20 goes, 0x03 comes in and the declined bit 0x100 stays.
constexpr uint16_t kWalkOnCleared = 0x24;
constexpr uint16_t kWalkOnSet = 0x03;
constexpr uint16_t kNoLanding = 0x40;
constexpr uint16_t kDeclineButton = 0x8000;
constexpr int16_t kExitFrames = 3;
constexpr uint32_t kExitSituation = 3;
constexpr uint32_t kKnockMaskA = 0x40004;
constexpr uint32_t kKnockHit = 0x200000;
constexpr int16_t kFirstResult = 0x25;
constexpr int16_t kSecondResult = 0x26;
// Serves both as the divisor of the fall's turn and as the number of steps that apply it; the two
// uses must stay equal for the turn to come out right.
constexpr int16_t kFallTurnFrames = 7;
// Bits of action_scratch. The fall leaves 0 for no try, 1 for a failed try and 3 for one that
// lands.
constexpr int16_t kLandingTried = 1;
constexpr int16_t kLands = 2;
constexpr uint32_t kFallRating = 4;
constexpr uint32_t kCornerRating = 2;

uint16_t intent_of(const uint8_t* rdram, uint32_t cur) {
    return xlate::read(rdram, cur, R::movement_intent);
}
// Clears before it sets, so a bit named in both masks ends up set.
void set_intent(uint8_t* rdram, uint32_t cur, uint16_t clear, uint16_t set) {
    xlate::write(rdram, cur, R::movement_intent, static_cast<uint16_t>((intent_of(rdram, cur) & ~clear) | set));
}
int16_t side_of(const uint8_t* rdram, uint32_t cur) {
    return xlate::read(rdram, cur, R::target_side);
}
// Gives the address of this participant's counter, not its value.
uint32_t crossings_of(const uint8_t* rdram, uint32_t cur) {
    return kEdgeCrossings.at(index_of(rdram, cur));
}
// The opponent is meter full and this participant is not.
bool outmatched(const uint8_t* rdram, uint32_t cur, uint32_t opp) {
    // With both meters full, or both not full, the result is false and the exits stay open.
    return has_flag(rdram, opp, FlagsB::meter_full) && !has_flag(rdram, cur, FlagsB::meter_full);
}
void pick_result(uint8_t* rdram, xlate_context* ctx, uint32_t cur, int16_t code) {
    call(func_800A6808, rdram, ctx, cur, 0, static_cast<uint32_t>(code));
}
// The countdown comes from func_8009E6C4 for the given kind, cut to 16 bits, and the press state
// is reset straight after, so the struggle does not start with earlier presses.
void start_struggle(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t kind) {
    xlate::write(rdram, cur, R::struggle_countdown,
                 static_cast<int16_t>(call(func_8009E6C4, rdram, ctx, cur, 0, kind)));
    call(func_800A3B40, rdram, ctx, cur, 0, static_cast<uint32_t>(PressMode::reset));
}
// The participant is passed for all three records of the second call, so the opponent takes no
// part in it.
void own_hit(uint8_t* rdram, xlate_context* ctx, uint32_t cur, int16_t common_move) {
    call(func_800A649C, rdram, ctx, cur, common_move);
    call(func_8009DF20, rdram, ctx, cur, cur, cur);
}
// Each table entry starts with two floats, x and then z four bytes on. The height is not written,
// and k must be a valid side index.
void onto_corner(uint8_t* rdram, uint32_t cur, int16_t k) {
    const uint32_t point = rom::kSidePoints.address + rom::kSidePoints.element_size * static_cast<uint32_t>(k);
    xlate::write(rdram, cur, R::x, xlate::rd_f32(rdram, point));
    xlate::write(rdram, cur, R::z, xlate::rd_f32(rdram, point + 4));
}
void set_heading(uint8_t* rdram, uint32_t cur, const rom::RomData& table, int16_t k) {
    xlate::write(rdram, cur, R::heading, heading_of(rdram, table, k));
}
void follow_path(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    call(func_800A5F00, rdram, ctx, cur);
}

// The special exit, offered on the crossing's first frames: true when it
// was taken.
bool special_exit(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp) {
    const uint16_t intent = intent_of(rdram, cur);
    // Step 0 of the crossing has already raised the counter, so a value of 1 means it stood at 0
    // before this crossing. On the next crossing it reads 2 and no exit is offered.
    if ((intent & kMayEndStanding) == 0 || (intent & (kCrossed | kExitDeclined)) != 0 ||
        xlate::read(rdram, crossings_of(rdram, cur), HalfEntry::value) != 1 || outmatched(rdram, cur, opp)) {
        return false;
    }
    // Only frames 0 to 2 count. The tests run left to right, so func_8009EBF0 is called only when
    // there is a press in that window. A failed check stores nothing here, so another press within
    // the window can try again, unlike the fall's single try.
    if (xlate::read(rdram, cur, R::frame) >= kExitFrames || (pressed(rdram) & kStrugglePresses) == 0 ||
        call(func_8009EBF0, rdram, ctx, cur, 0, kExitSituation) != 1) {
        return false;
    }
    call(func_800A6F54, rdram, ctx, cur);
    // Tested on the same pressed word that passed the check above, and after func_800A6F54 has
    // run, so declining does not skip that call. The declined bit closes the offer for the rest of
    // this crossing and makes its end walk on.
    if ((pressed(rdram) & kDeclineButton) != 0) {
        set_intent(rdram, cur, 0, kExitDeclined);
        return false;
    }
    play(rdram, ctx, cur, 0xBB5, 1);
    set_step(rdram, cur, 3);
    return true;
}

// The crossing's end: on the far side, walking on (or standing, on the
// second crossing of one that may end standing).
void crossed(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    // Flipping bit 1 swaps opposite sides: 0 with 2, and 1 with 3.
    xlate::write(rdram, cur, R::target_side, static_cast<int16_t>(side_of(rdram, cur) ^ 2));
    call(func_800A2574, rdram, ctx, cur, 0, static_cast<uint32_t>(StepKind::run));
    // The float result sits in f0, which the next call may overwrite, so it is taken out at once.
    // That call then gets it with the heading and the address of shift_x.
    const float length = ctx->f0.fl;
    call(func_8009FA94, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, cur, R::heading)), float_word(length),
         xlate::address_of(cur, R::shift_x));
    set_intent(rdram, cur, kCrossed, 0);
    const uint16_t intent = intent_of(rdram, cur);
    // Without the may-end-standing bit, or after declining, the intent is rewritten for walking
    // on. Otherwise a counter of 2 ends in the standing action, and any other value, such as 1
    // after the first crossing, walks on with the intent kept, so that the bit is still there for
    // the second crossing.
    if ((intent & kMayEndStanding) == 0 || (intent & kExitDeclined) != 0) {
        set_intent(rdram, cur, kWalkOnCleared, kWalkOnSet);
    } else if (xlate::read(rdram, crossings_of(rdram, cur), HalfEntry::value) == 2) {
        call(func_800A553C, rdram, ctx, cur, kStandingAction);
        return;
    }
    call(func_800A553C, rdram, ctx, cur, kMovementAction);
    // Has to come after the action change, which puts the step back to 0; in the other order the
    // movement action would start from its first step.
    set_step(rdram, cur, kWalkingStep);
    change_flags(rdram, cur, flag_b(FlagsB::walking_blocked), 0);
}

} // namespace

// Steps 0, 1 and 2 are the plain crossing, which ends in crossed. Taking the special exit in step
// 1 jumps to step 3 instead, and step 4 then finishes with the participant's own hit and the rest
// action.
extern "C" void func_800A8F94(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTurnFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    change_flags(rdram, cur, 0, flag_b(FlagsB::moving));
    const int16_t side = side_of(rdram, cur);
    switch (step_of(rdram, cur)) {
        case 0: {
            play(rdram, ctx, cur, 0xBB3, 1);
            set_heading(rdram, cur, rom::kDiagonalHeadings, side);
            // Raised before the fall-through into step 1, because special_exit compares this
            // counter with 1 in the same call.
            const uint32_t counter = crossings_of(rdram, cur);
            xlate::write(rdram, counter, HalfEntry::value,
                         static_cast<int16_t>(xlate::read(rdram, counter, HalfEntry::value) + 1));
            if ((intent_of(rdram, cur) & kMayEndStanding) != 0) {
                pick_result(rdram, ctx, cur, kFirstResult);
            }
            set_step(rdram, cur, 1);
            // Going straight on lets the first frame already be tested for the exit, whose window
            // is short.
            [[fallthrough]];
        }
        case 1:
            // The fifth argument of func_800CA83C travels on the stack frame, as only four fit in
            // registers, so it must be stored before the call.
            stack.set_argument(rdram, 0, kKnockHit);
            call(func_800CA83C, rdram, ctx, cur, 0, kKnockMaskA, 0);
            follow_path(rdram, ctx, cur);
            // special_exit has already started a new animation and set step 3. Going on to the
            // run_out test could overwrite that with step 2.
            if (special_exit(rdram, ctx, cur, opp)) {
                return;
            }
            if (run_out(rdram, cur)) {
                set_heading(rdram, cur, rom::kSideHeadings, side);
                play(rdram, ctx, cur, 0xBB4, 1);
                set_step(rdram, cur, 2);
            }
            return;
        case 2:
            follow_path(rdram, ctx, cur);
            if (run_out(rdram, cur)) {
                crossed(rdram, ctx, cur);
            }
            return;
        case 3:
            follow_path(rdram, ctx, cur);
            if (run_out(rdram, cur)) {
                // 3000 is 0xBB8, so it belongs to the same run of numbers as the hexadecimal ones
                // used by the other steps.
                play(rdram, ctx, cur, 3000, 1);
                set_heading(rdram, cur, rom::kSideHeadings, side);
                set_step(rdram, cur, 4);
            }
            return;
        case 4:
            follow_path(rdram, ctx, cur);
            if (run_out(rdram, cur)) {
                own_hit(rdram, ctx, cur, 0x0B);
                call(func_800A553C, rdram, ctx, cur, kRestAction);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A8F94, 0x5EC, func_800A8F94);

// Step 0 prepares the turn, step 1 turns and listens for the landing press until the animation has
// run out, and then either step 2 (no landing) or step 3 (landing) finishes the fall.
extern "C" void func_800A9A58(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    switch (step_of(rdram, cur)) {
        case 0: {
            play(rdram, ctx, cur, 0xBC3, 3);
            // The side is taken from a body point and not from the record's x, and is stored in
            // target_side for later use.
            const auto side =
                static_cast<int16_t>(call(func_800A5D70, rdram, ctx, R::body_points.at(cur, kReferencePoint)));
            xlate::write(rdram, cur, R::target_side, side);
            // The action number chooses the heading table, so one handler can serve the fall from
            // outside as well as other falls.
            const bool from_outside = xlate::read(rdram, cur, R::action) == kFromOutsideAction;
            const int32_t target = heading_of(rdram, from_outside ? rom::kDiagonalHeadings : rom::kSideHeadings, side);
            const auto apart = static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, static_cast<uint32_t>(target),
                                                         static_cast<uint32_t>(xlate::read(rdram, cur, R::heading))));
            // Whole-number division drops the remainder. For a difference of 100 the share is 14,
            // and seven shares turn by 98, so the heading can end a few units short of the target.
            xlate::write(rdram, cur, R::path_turn, apart / kFallTurnFrames);
            xlate::write(rdram, cur, R::step_counter, int16_t{0});
            set_step(rdram, cur, 1);
            [[fallthrough]];
        }
        case 1: {
            // The counter starts at 0, so the turn is applied for values 0 to 6. It goes on
            // counting afterwards, while the animation plays out, but the heading then stays as it
            // is.
            if (xlate::read(rdram, cur, R::step_counter) < kFallTurnFrames) {
                const auto h = static_cast<int32_t>(call(func_8009F6FC, rdram, ctx,
                                                         static_cast<uint32_t>(xlate::read(rdram, cur, R::heading)),
                                                         static_cast<uint32_t>(xlate::read(rdram, cur, R::path_turn))));
                xlate::write(rdram, cur, R::heading, h);
            }
            xlate::write(rdram, cur, R::step_counter,
                         static_cast<int16_t>(xlate::read(rdram, cur, R::step_counter) + 1));
            const int16_t tries = xlate::read(rdram, cur, R::action_scratch);
            // The try is used up only when every condition holds. A press made while the landing
            // is closed or the participant is outmatched leaves the scratch unchanged, so a later
            // press may still count.
            if ((intent_of(rdram, cur) & kNoLanding) == 0 && !outmatched(rdram, cur, opp) &&
                (tries & kLandingTried) == 0 && (pressed(rdram) & kStrugglePresses) != 0) {
                // Marked as tried before the check is made, so a failed check also uses up the
                // try.
                int16_t t = static_cast<int16_t>(tries | kLandingTried);
                if (call(func_8009EBF0, rdram, ctx, cur, 0, kExitSituation) == 1) {
                    t = static_cast<int16_t>(t | kLands);
                }
                xlate::write(rdram, cur, R::action_scratch, t);
            }
            if (run_out(rdram, cur)) {
                // Read again from the record because the try above may have changed it in this
                // same call; a landing won on the last frame still counts.
                const bool lands = (xlate::read(rdram, cur, R::action_scratch) & kLands) != 0;
                play(rdram, ctx, cur, lands ? 0xBC2 : 0xBC1, 3);
                set_step(rdram, cur, lands ? 3 : 2);
            }
            return;
        }
        case 2:
            // This end starts a struggle, while step 3 goes through end_move instead. Neither sets
            // a further step here.
            if (run_out(rdram, cur)) {
                countered(rdram, ctx, cur, opp, 0x0F);
                start_struggle(rdram, ctx, cur, kFallRating);
                call(func_800A1C98, rdram, ctx, cur);
                call(func_800A7944, rdram, ctx, cur);
            }
            return;
        case 3:
            if (run_out(rdram, cur)) {
                countered(rdram, ctx, cur, opp, 0x10);
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A9A58, 0x478, func_800A9A58);

// Step 0 turns the participant on the corner point, step 1 waits for the animation, step 2 starts
// the struggle, step 3 waits for release and step 4 plays the way out.
extern "C" void func_800A9F84(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTurnFrame);
    const uint32_t cur = own(rdram);
    const uint32_t opp = rival(rdram);
    const int16_t k = side_of(rdram, cur);
    switch (step_of(rdram, cur)) {
        case 0:
            onto_corner(rdram, cur, k);
            play(rdram, ctx, cur, 0xBB9, 2);
            // Until the turn is complete the handler leaves here with the step still 0, so the
            // next call puts x and z back on the corner point and turns further. What follows runs
            // once, when the turn is done.
            if (!turn_toward(rdram, ctx, stack, cur, heading_of(rdram, rom::kThrowTurns, k), kLargestTurn)) {
                return;
            }
            play(rdram, ctx, cur, 0xBBA, 2);
            if (!has_flag(rdram, named(rdram), FlagsA::corner_results_off)) {
                pick_result(rdram, ctx, cur, kFirstResult);
                pick_result(rdram, ctx, cur, kSecondResult);
            }
            // Cleared after the test above, since cur may be the very record that was tested;
            // clearing first would then let the results through.
            change_flags(rdram, cur, flag_a(FlagsA::corner_results_off), 0);
            set_step(rdram, cur, 1);
            return;
        case 1:
            if (run_out(rdram, cur)) {
                countered(rdram, ctx, cur, opp, 0x0D);
                run_again(rdram, cur);
                set_step(rdram, cur, 2);
            }
            return;
        case 2:
            onto_corner(rdram, cur, k);
            // Writes the heading straight from the table that step 0 turned toward, so the
            // struggle starts at exactly that angle.
            set_heading(rdram, cur, rom::kThrowTurns, k);
            play(rdram, ctx, cur, 0xBBB, 0);
            start_struggle(rdram, ctx, cur, kCornerRating);
            set_step(rdram, cur, 3);
            return;
        case 3: {
            // There are two ways out. If this one already holds, the test below is cut short and
            // func_800A3DE8 is not called.
            bool free = decided(rdram) && has_flag(rdram, named(rdram), FlagsB::last_winner);
            if (!free && call(func_800A3DE8, rdram, ctx, cur, pressed(rdram)) != 0) {
                // With the stick held, a finished struggle does not free the participant: the
                // countdown is put to 0 and step 3 stays. Release by this route needs a call in
                // which func_800A3DE8 gives a nonzero result and the stick reads 0.
                if (stick(rdram) != 0) {
                    xlate::write(rdram, cur, R::struggle_countdown, int16_t{0});
                } else {
                    free = true;
                }
            }
            if (free) {
                play(rdram, ctx, cur, 0xBBD, 0);
                set_step(rdram, cur, 4);
            }
            return;
        }
        case 4:
            correct_box(rdram, ctx, cur, 2.0f, kRegionPoints);
            if (run_out(rdram, cur)) {
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A9F84, 0x474, func_800A9F84);

extern "C" void func_800AA3F8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTurnFrame);
    const uint32_t cur = own(rdram);
    // Runs in every step, before the step's own work, so in step 0 any x and z it leaves are
    // replaced by the corner point.
    correct_box(rdram, ctx, cur, 2.0f, kRegionPoints);
    const int16_t k = side_of(rdram, cur);
    switch (step_of(rdram, cur)) {
        case 0:
            onto_corner(rdram, cur, k);
            play(rdram, ctx, cur, 0xBC0, 0);
            // The results are picked only once the turn is complete; before that, step 0 repeats
            // and places the participant on the corner again. func_800A6F54 runs between the two
            // picks.
            if (turn_toward(rdram, ctx, stack, cur, heading_of(rdram, rom::kThrowHeadings, k), kLargestTurn)) {
                pick_result(rdram, ctx, cur, kFirstResult);
                call(func_800A6F54, rdram, ctx, cur);
                pick_result(rdram, ctx, cur, kSecondResult);
                set_step(rdram, cur, 1);
            }
            return;
        case 1:
            if (run_out(rdram, cur)) {
                own_hit(rdram, ctx, cur, 0x0C);
                // Replaces the heading reached in step 0, which came from kThrowHeadings, with the
                // one from kThrowTurns, the table func_800A9F84 turns by.
                set_heading(rdram, cur, rom::kThrowTurns, k);
                call(func_800A553C, rdram, ctx, cur, kRestAction);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AA3F8, 0x1F4, func_800AA3F8);
