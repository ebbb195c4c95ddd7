// The stances: an opening chosen by how hurt the participant is, then a
// wait for a paired start, the stick move or the closing turn toward the
// opponent; the held stance, which counts how long A and B stay held and
// turns the counts into a move; and a fixed animation that ends standing.
#include "game/match/moves/stances.h"

#include <cstdio>

#include "../state_handler_frame.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/moves/permission.h"
#include "game/match/moves/start_checks.h"
#include "game/match/participant_records.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using handlers::correct_box;
using handlers::decided;
using handlers::held;
using handlers::separate;
using handlers::stick;
using R = ParticipantRecord;

namespace {

// Three step-driven handlers share a small set of helpers. func_800BBFC4 picks an opening and
// stores its id by participant index; func_800BC1B8 later reads that id to pick the matching
// closing, so an opening must be chosen before a closing can start. The closing also sets
// path_turn, which keep_turning adds to the heading on each later frame. func_800BB410 leaves its
// wait for a command or the closing, while func_800BB7D8 holds the stance, counts buttons and
// chooses the next action from the counts. func_800BC2C4 stands apart and plays fixed animations.
constexpr uint32_t kPlayOpening = 6;
constexpr uint32_t kPlayOnce = 1;
constexpr uint32_t kPlayFixed = 3;
constexpr int16_t kMeterFullOpening = 0xBF4;
constexpr int16_t kOtherMeterFullOpening = 0xBF2;
// Three openings start here, 0xBE3 to 0xBE5, and the face-down set lies six higher, 0xBE9 to
// 0xBEB. The closings 0xBE6 to 0xBE8 sit between them, and closing_for depends on this layout.
constexpr int16_t kOpenings = 0xBE3;
constexpr int16_t kParityOpenings = 6;
constexpr int16_t kWaiting = 0xBEE;
constexpr int16_t kHeldAlternative = 0xBEF;
constexpr int16_t kFixedFirst = 0xB93;
constexpr int16_t kFixedSecond = 0xB94;
constexpr int16_t kLightClosing = 0xBE6;
constexpr int16_t kMiddleClosing = 0xBE7;
constexpr int16_t kHeavyClosing = 0xBE8;
constexpr int16_t kIgnoresLastHit = 0x3B;
constexpr int16_t kMiddleHit = 14;
constexpr int16_t kHeavyHit = 21;
constexpr int16_t kLightHealth = 128;
constexpr int16_t kMiddleHealth = 64;
constexpr int16_t kStickMove = 0x16;
constexpr int16_t kStickMoveStep = 2;
constexpr int16_t kBothCounted = 0x1D;
constexpr int16_t kACounted = 0x3D;
constexpr int16_t kPressedInHold = 0x20;
constexpr int16_t kHeldFrames = 150;
constexpr uint32_t kHeldTurn = 113;
constexpr float kStanceDivisor = 2.0f;
constexpr float kFixedDivisor = 1.0f;
constexpr uint16_t kA = 0x8000;
constexpr uint16_t kB = 0x4000;
constexpr uint16_t kL = 0x20;
constexpr uint16_t kR = 0x10;
constexpr uint16_t kC = 0x4;
constexpr uint16_t kDirections = 0xF00;
// The paired start's variant bit of a hold begun with L.
constexpr uint8_t kStartedWithL = 0x10;

enum Step : int16_t { open = 0, opened = 1, reentered = 2, wait = 3, closing = 4 };
enum HeldStep : int16_t {
    held_open = 0,
    held_opened = 1,
    turning = 2,
    closing_turn = 3,
    held_closing = 4,
    alternative = 5,
    ended = 6
};

void play(uint8_t* rdram, xlate_context* ctx, uint32_t p, int16_t id, uint32_t mode) {
    play_animation(rdram, ctx, p, id, mode);
}
void finish(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    call(func_800A1C98, rdram, ctx, p);
}
void run_action(uint8_t* rdram, xlate_context* ctx, uint32_t p, int16_t action) {
    call(func_800A553C, rdram, ctx, p, widened(action));
}
// The step is written after the action is started, so that the value 2 is the one that stands.
void stick_move(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    run_action(rdram, ctx, p, kStickMove);
    moves::set_step(rdram, p, kStickMoveStep);
}
int32_t toward_opponent(const uint8_t* rdram) {
    return xlate::read(rdram, kOpponentHeading);
}
void separate_and_correct(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    separate(rdram, ctx, p);
    correct_box(rdram, ctx, p, kStanceDivisor, handlers::kRegionPoints);
}
// Adds one frame's share of the turn that func_800BC1B8 worked out. path_turn must have been
// written for the current closing, or an older turn would be applied.
void keep_turning(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    xlate::write(
        rdram, p, R::heading,
        static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, p, R::heading)),
                                  static_cast<uint32_t>(xlate::read(rdram, p, R::path_turn)))));
}
uint32_t opening(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    return call(func_800BBFC4, rdram, ctx, p);
}
// Either condition is enough. The held stance asks this before it settles into turning, and again
// at its end before it lets the counts start a move.
bool may_stay(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    return call(func_800DD200, rdram, ctx, p) != 0 || has_flag(rdram, p, FlagsB::outside);
}

// Both the normal and the face-down opening of a grade lead to the same closing: 0xBE4 and 0xBEA
// give 0xBE7. The light closing also serves the full-meter openings 0xBF2 to 0xBF5, which have no
// case of their own.
int16_t closing_for(int16_t opening) {
    switch (opening) {
        case 0xBE4:
        case 0xBEA:
            return kMiddleClosing;
        case 0xBE5:
        case 0xBEB:
            return kHeavyClosing;
        default:
            return kLightClosing;
    }
}

// Stance step 3: the first command that starts something, else the closing.
void wait_for_command(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    const uint32_t o = moves::opponent(rdram);
    const uint32_t distance = float_word(xlate::read(rdram, kOpponentDistance));
    const uint16_t h = held(rdram);
    // Once things are decided no command is looked at, and the closing starts directly. Otherwise
    // the order below is the priority, and a start that is refused lets the next held button have
    // its try. If nothing starts, the closing begins in this same call, so the step does not
    // linger.
    if (!decided(rdram)) {
        if ((h & kA) != 0 && call(func_800BAA0C, rdram, ctx, p, o, distance) != 0) {
            // Set only after the start has succeeded, so a refused start leaves the flag alone. It
            // is the flag func_800CEEB8 tests in its step 0 to choose 0xBF0 over 0xC6D.
            change_flags_a(rdram, p, 0, xlate::bits(FlagsA::first_animation));
            return;
        }
        if ((h & kL) != 0 && call(func_800BAA0C, rdram, ctx, p, o, distance) != 0) {
            change_flags_a(rdram, p, 0, xlate::bits(FlagsA::first_animation));
            // L uses the same start as A and differs by this bit, added after the start has
            // succeeded. The other bits of the variant are kept: 0x03 would become 0x13.
            xlate::write(rdram, p, R::paired_start_variant,
                         static_cast<uint8_t>(xlate::read(rdram, p, R::paired_start_variant) | kStartedWithL));
            return;
        }
        if ((h & kC) != 0 && call(func_800B9E44, rdram, ctx, p, o, distance) != 0) {
            change_flags_a(rdram, p, 0, xlate::bits(FlagsA::first_animation));
            return;
        }
        if (stick(rdram) != 0) {
            stick_move(rdram, ctx, p);
            return;
        }
    }
    call(func_800BC1B8, rdram, ctx, p, static_cast<uint32_t>(toward_opponent(rdram)));
    moves::set_step(rdram, p, closing);
}

} // namespace

// Chooses the opening, stores it for func_800BC1B8 and returns it. A full meter comes first and
// bypasses hit and health; the face-down variant is then one id higher, 0xBF5 for 0xBF4, and the
// ability lowers either by two.
extern "C" void func_800BBFC4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const bool parity = moves::face_down(rdram, p);
    int16_t id = 0;
    if (has_flag(rdram, p, FlagsB::meter_full)) {
        id = static_cast<int16_t>(kMeterFullOpening + (parity ? 1 : 0));
        if (has_ability(rdram, p, Abilities::meter_full_opening)) {
            id = static_cast<int16_t>(id - (kMeterFullOpening - kOtherMeterFullOpening));
        }
    } else {
        // During action 0x3B the last hit counts as 0, which leaves the choice to health.
        const int16_t hit = xlate::read(rdram, p, R::action) == kIgnoresLastHit
                                ? int16_t{0}
                                : xlate::read(rdram, kLastHitAmount.at(index_of(rdram, p)), HalfEntry::value);
        int16_t k = 0;
        // A hit above 14 settles the grade without asking for health: 15 to 21 gives 1 and 22
        // upward gives 2. Otherwise health decides: 128 or more gives 0, 64 to 127 gives 1, and
        // less gives 2. Thus a hit of 10 with health 70, face down, gives 0xBE3 + 1 + 6 = 0xBEA.
        if (hit > kMiddleHit) {
            k = hit > kHeavyHit ? 2 : 1;
        } else {
            const auto health = static_cast<int16_t>(call(func_800A0594, rdram, ctx, p));
            k = health >= kLightHealth ? 0 : (health >= kMiddleHealth ? 1 : 2);
        }
        id = static_cast<int16_t>(kOpenings + k + (parity ? kParityOpenings : 0));
    }
    xlate::write(rdram, kStanceOpening.at(index_of(rdram, p)), HalfEntry::value, id);
    ctx->r2 = xlate::n64_reg(widened(id));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BBFC4, 0x1F4, func_800BBFC4);

extern "C" void func_800BC1B8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = arg(ctx, 0);
    const uint32_t target = arg(ctx, 1);
    const int16_t opened = xlate::read(rdram, kStanceOpening.at(index_of(rdram, p)), HalfEntry::value);
    // The closing has to be started first, because the frame count read below is that of the
    // animation now playing.
    play(rdram, ctx, p, closing_for(opened), kPlayOnce);
    const auto d = static_cast<int32_t>(
        call(func_8009F8A8, rdram, ctx, target, static_cast<uint32_t>(xlate::read(rdram, p, R::heading))));
    const int32_t frames = xlate::read(rdram, xlate::address_of(p, R::play), engine::AnimPlayRecord::frame_count);
    if (frames == 0) {
        // No length to spread the turn over: the closing plays without turning.
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "[brx] stance closing: animation 0x%X has 0 frames; no turn\n",
                         static_cast<unsigned>(closing_for(opened)));
        }
        // The zero has to be written, since keep_turning would otherwise go on using the turn left
        // from before.
        xlate::write(rdram, p, R::path_turn, 0);
        return;
    }
    // Integer division drops the remainder toward zero. A difference of 1000 over 30 frames gives
    // 33 a frame, 990 in all and 10 short; a difference of 20 over 30 frames gives 0 and no turn.
    xlate::write(rdram, p, R::path_turn, d / frames);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BC1B8, 0x10C, func_800BC1B8);

extern "C" void func_800BB410(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = moves::current(rdram);
    separate_and_correct(rdram, ctx, p);
    switch (moves::step_of(rdram, p)) {
        case open:
            play(rdram, ctx, p, static_cast<int16_t>(opening(rdram, ctx, p)), kPlayOpening);
            moves::set_step(rdram, p, opened);
            return;
        case opened:
            if (moves::last_frame(rdram, p)) {
                finish(rdram, ctx, p);
                play(rdram, ctx, p, kWaiting, kPlayOnce);
                moves::set_step(rdram, p, wait);
            }
            return;
        case reentered:
            // Called for the id it stores, not to play it: the closing needs that id, and the
            // returned value is dropped. The fall through then looks for a command at once.
            opening(rdram, ctx, p);
            moves::set_step(rdram, p, wait);
            [[fallthrough]];
        case wait:
            wait_for_command(rdram, ctx, p);
            return;
        case closing:
            // The turn comes before the end test, so the frame on which the animation runs out
            // still gets its share.
            keep_turning(rdram, ctx, p);
            if (moves::run_out(rdram, p)) {
                moves::end_move(rdram, ctx, p);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BB410, 0x3C8, func_800BB410);

namespace {

// Held stance step 2: 1 when the routine returns before the counters.
bool held_turn(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t p) {
    handlers::turn_toward(rdram, ctx, stack, p, toward_opponent(rdram), kHeldTurn,
                          xlate::bits(FlagsB::turn_to_opponent));
    if (stick(rdram) != 0) {
        stick_move(rdram, ctx, p);
        return true;
    }
    const uint16_t h = held(rdram);
    if ((h & kL) != 0) {
        play(rdram, ctx, p, kHeldAlternative, kPlayOnce);
        moves::set_step(rdram, p, alternative);
        return true;
    }
    // The counter starts at 150 and is lowered before the test, so the first pass leaves 149 and
    // the 151st gives -1, which ends the hold. Passes that leave through the stick or L do not
    // lower it.
    const auto left = static_cast<int16_t>(xlate::read(rdram, p, R::step_counter) - 1);
    xlate::write(rdram, p, R::step_counter, left);
    // Releasing R returns false, so A and B are still counted on this frame. The time limit below
    // leads to the same step but returns true and skips the count.
    if ((h & kR) == 0) {
        moves::set_step(rdram, p, closing_turn);
        return false;
    }
    if (left < 0 || (call(func_800DD200, rdram, ctx, p) == 0 && has_flag(rdram, p, FlagsB::inside))) {
        moves::set_step(rdram, p, closing_turn);
        return true;
    }
    // Reached only with R still held, so A or B during the hold starts action 0x20 instead of
    // adding to the counts.
    if ((h & (kA | kB)) != 0) {
        run_action(rdram, ctx, p, kPressedInHold);
        return true;
    }
    return false;
}

// The counts of A and B held in a row, and the directions held with them.
void count_held(uint8_t* rdram, uint32_t i) {
    const uint16_t h = held(rdram);
    // A count grows by one per call while its button is held and falls to 0 when it is not: three
    // calls with the button and one without give 1, 2, 3, 0. Only a button still held at the end
    // of the stance therefore has a count to use.
    const auto next = [&](uint32_t counter, uint16_t button) {
        const int16_t n =
            (h & button) != 0 ? static_cast<int16_t>(xlate::read(rdram, counter, HalfEntry::value) + 1) : int16_t{0};
        xlate::write(rdram, counter, HalfEntry::value, n);
        return n;
    };
    const int16_t a = next(kHeldStanceA.at(i), kA);
    const int16_t b = next(kHeldStanceB.at(i), kB);
    const uint32_t directions = kHeldDirections.at(i);
    const uint16_t kept = xlate::read(rdram, directions, HeldDirections::directions);
    // Directions gather as long as either count runs, so 0x100 followed by 0x800 is kept as 0x900.
    // When both counts are 0 the collection is emptied.
    xlate::write(rdram, directions, HeldDirections::directions,
                 static_cast<uint16_t>(a != 0 || b != 0 ? kept | (h & kDirections) : 0));
}

// The held stance's end: the counts become the move that follows.
void end_held_stance(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t i) {
    change_flags_a(rdram, p, xlate::bits(FlagsA::from_actions_16_17), 0);
    finish(rdram, ctx, p);
    const int16_t a = xlate::read(rdram, kHeldStanceA.at(i), HalfEntry::value);
    const int16_t b = xlate::read(rdram, kHeldStanceB.at(i), HalfEntry::value);
    if (!may_stay(rdram, ctx, p) || (a == 0 && b == 0)) {
        run_action(rdram, ctx, p, moves::kRestAction);
        return;
    }
    // A takes precedence when both were counted. With this ability the count of A is copied over
    // that of B and action 0x1D is used: counts of 12 and 0 become 12 and 12. Without it the same
    // counts start 0x3D and B keeps its 0.
    if (a != 0 && has_ability(rdram, p, Abilities::no_pair_33_34)) {
        change_flags_a(rdram, p, 0, xlate::bits(FlagsA::pair_33_34_ability));
        xlate::write(rdram, kHeldStanceB.at(i), HalfEntry::value, a);
        run_action(rdram, ctx, p, kBothCounted);
    } else {
        run_action(rdram, ctx, p, a != 0 ? kACounted : kBothCounted);
    }
    // Written after run_action, so that the started action goes on from step 1. The rest action
    // above returns before this and keeps the step it was given.
    moves::set_step(rdram, p, held_opened);
}

} // namespace

extern "C" void func_800BB7D8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, handlers::kTurnFrame);
    const uint32_t p = moves::current(rdram);
    const uint32_t i = moves::current_index(rdram);
    separate_and_correct(rdram, ctx, p);
    switch (moves::step_of(rdram, p)) {
        case held_open:
            play(rdram, ctx, p, static_cast<int16_t>(opening(rdram, ctx, p)), kPlayOpening);
            // Counts and directions are cleared before count_held runs at the end of this same
            // call, so a button held on the first frame already counts as 1.
            xlate::write(rdram, kHeldStanceA.at(i), HalfEntry::value, int16_t{0});
            xlate::write(rdram, kHeldStanceB.at(i), HalfEntry::value, int16_t{0});
            xlate::write(rdram, kHeldDirections.at(i), HeldDirections::directions, uint16_t{0});
            change_flags_a(rdram, p, xlate::bits(FlagsA::pair_33_34_ability), 0);
            xlate::write(rdram, p, R::step_counter, kHeldFrames);
            moves::set_step(rdram, p, held_opened);
            [[fallthrough]];
        case held_opened:
            if (moves::run_out(rdram, p)) {
                finish(rdram, ctx, p);
                // The stance is held only if R is still down when the opening runs out. Otherwise
                // step 3 is set and run_again called, as the closing animation has yet to be
                // started there.
                if (!decided(rdram) && (held(rdram) & kR) != 0 && may_stay(rdram, ctx, p)) {
                    play(rdram, ctx, p, kWaiting, kPlayOnce);
                    moves::set_step(rdram, p, turning);
                } else {
                    moves::set_step(rdram, p, closing_turn);
                    moves::run_again(rdram, p);
                }
            }
            break;
        case turning:
            if (held_turn(rdram, ctx, stack, p)) {
                // Leaving here skips both the count and the end test below, which matters when
                // held_turn has already started another action and written its step.
                return;
            }
            break;
        case closing_turn:
            call(func_800BC1B8, rdram, ctx, p, static_cast<uint32_t>(toward_opponent(rdram)));
            moves::set_step(rdram, p, held_closing);
            break;
        case held_closing:
            keep_turning(rdram, ctx, p);
            if (moves::run_out(rdram, p)) {
                moves::set_step(rdram, p, ended);
            }
            break;
        case alternative:
            if (moves::run_out(rdram, p)) {
                moves::set_step(rdram, p, ended);
            }
            break;
        default:
            break;
    }
    // The count comes before the end test, so end_held_stance decides on the buttons of the
    // current frame and not on those of the one before.
    count_held(rdram, i);
    if (moves::step_of(rdram, p) == ended) {
        end_held_stance(rdram, ctx, p, i);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BB7D8, 0x7EC, func_800BB7D8);

// Plays one of two fixed animations and ends the move on its last frame. Step 0 starts 0xB93 and
// step 3 starts 0xB94; the steps set here are 1 and 4, so entry at step 2 or 3 has to come from
// elsewhere.
extern "C" void func_800BC2C4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = moves::current(rdram);
    correct_box(rdram, ctx, p, kFixedDivisor, handlers::kRegionPoints);
    switch (moves::step_of(rdram, p)) {
        case 0:
            play(rdram, ctx, p, kFixedFirst, kPlayFixed);
            xlate::write(rdram, p, R::step_counter, int16_t{0});
            moves::set_step(rdram, p, 1);
            return;
        case 1:
            // Counts the frames of the first animation in step_counter. Steps 2 and 4 share the
            // end test below but leave the counter as it is.
            xlate::write(rdram, p, R::step_counter, static_cast<int16_t>(xlate::read(rdram, p, R::step_counter) + 1));
            [[fallthrough]];
        case 2:
        case 4:
            if (moves::last_frame(rdram, p)) {
                moves::end_move(rdram, ctx, p);
            }
            return;
        case 3:
            play(rdram, ctx, p, kFixedSecond, kPlayFixed);
            moves::set_step(rdram, p, 4);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800BC2C4, 0x19C, func_800BC2C4);
