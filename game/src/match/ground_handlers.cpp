// The handlers of a participant on the ground: the posture settle after an
// animation that ended low, the down state with its struggle countdown and
// stay-down roll, and kneeling with its hold counter. Holding the stick, or
// catching a flying opponent, keeps a participant down: its countdown is
// restarted each time it would have let it up.
#include "game/match/ground_handlers.h"

#include "game/code_sections.h"
#include "game/match/arena_positions.h"
#include "game/match/contest_ratings.h"
#include "game/match/counters.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/moves/edge_push.h"
#include "game/match/moves/flight.h"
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
constexpr int16_t kKneelingAction = 0x29;
constexpr int16_t kSittingAction = 0x2A;
constexpr int16_t kRiseAction = 0x3B;
constexpr int16_t kGetUpAction = 0x3C;
constexpr int16_t kNoAnimation = -1;
// Codes 7 to 0x1C take ground_animation and the parity flag in the settle. The down handler splits
// the same scale again: stances above 0x1A get an extra animation there, and 0x1B has one of its
// own.
constexpr uint8_t kFirstLowPosture = 7;
constexpr uint8_t kLastLowPosture = 0x1C;
constexpr uint8_t kLastKneelingStance = 0x1A;
constexpr uint8_t kBackStance = 0x1B;
constexpr uint32_t kStayDownSituation = 8;
constexpr uint32_t kDownRating = 0;
// This mask is the union of the buttons in kKneelButtonBits: 0x8000 + 0x10 + 0x20. Change both
// together, or a press could restart the hold counter without naming a button.
constexpr uint16_t kKneelButtons = 0x8030;
// Serves both as the divisor of the turn and as the count that ends it, so the per-frame shares
// add up to the whole turn, less what the division drops.
constexpr int16_t kTurnFrames = 20;

bool on_edge(const uint8_t* rdram, uint32_t cur) {
    return has_flag(rdram, cur, FlagsB::edge_zone);
}
uint8_t stance_of(const uint8_t* rdram, uint32_t cur) {
    return xlate::read(rdram, cur, R::stance);
}
// The countdown and the press counter of a struggle, started afresh.
void start_struggle(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t kind) {
    // Only the low 16 bits of the returned length are kept, as a signed value.
    xlate::write(rdram, cur, R::struggle_countdown,
                 static_cast<int16_t>(call(func_8009E6C4, rdram, ctx, cur, 0, kind)));
    call(func_800A3B40, rdram, ctx, cur, 0, static_cast<uint32_t>(PressMode::reset));
}
// Takes the current presses, not the held buttons. Any nonzero result counts as over, and both the
// down wait and the kneel ask it.
bool countdown_over(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    return call(func_800A3DE8, rdram, ctx, cur, pressed(rdram)) != 0;
}
// Writes zero rather than a new length from func_8009E6C4, and leaves the press counter alone,
// unlike start_struggle.
void keep_down(uint8_t* rdram, uint32_t cur) {
    xlate::write(rdram, cur, R::struggle_countdown, int16_t{0});
}

// The posture settle's animation for posture p, with the edge snap and the
// stance parity it sets; -1 where it chooses none.
int16_t settle_animation(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint8_t p) {
    switch (p) {
        case 0:
            if (on_edge(rdram, cur)) {
                // The snap runs here, before the caller plays the returned animation, so choosing
                // an id for postures 0 and 3 can have side effects.
                call(func_800BB2A8, rdram, ctx, cur);
                return 0xD07;
            }
            return 0xD7F;
        case 1:
            return 0xBEE;
        case 2:
        case 4:
        case 5:
            return 0xD7F;
        case 3:
            if (on_edge(rdram, cur)) {
                call(func_800BB2A8, rdram, ctx, cur);
                return 0xC11;
            }
            return 0xD7F;
        default:
            break;
    }
    // Posture 6 and codes above 0x1C leave before the parity change below, so the flag keeps its
    // earlier value for them.
    if (p < kFirstLowPosture || p > kLastLowPosture) {
        return kNoAnimation;
    }
    const uint32_t parity = xlate::bits(FlagsB::stance_parity);
    // The bit is cleared and then set again for even codes: posture 8 leaves it set, posture 7
    // leaves it clear. The down handler later picks animations by it.
    change_flags_b(rdram, cur, parity, (p & 1) == 0 ? parity : 0);
    return ground_animation(rdram, p);
}

// Turns the stored posture into the next action. Codes that match no branch leave action at -1,
// and nothing is started.
void settle_action(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint8_t p) {
    int16_t action = -1;
    if (p == 0 || p == 4 || p == 5) {
        action = kStandingAction;
    } else if (p == 1) {
        call(func_800A553C, rdram, ctx, cur, kRiseAction);
        // Posture 1 enters the rise action at step 2. The step is written after the action call,
        // so it stands whatever that call does to the step.
        set_step(rdram, cur, 2);
    } else if (p == 2) {
        action = kSittingAction;
    } else if (p == 3) {
        action = kKneelingAction;
    } else if (p >= kFirstLowPosture && p <= kLastLowPosture) {
        // Reads knocked_down, which the caller clears only after this function returns. Clearing
        // it earlier would send knocked-down participants to the rise action instead of the get-up
        // action.
        action = has_flag(rdram, cur, FlagsA::knocked_down) ? kGetUpAction : kRiseAction;
    }
    if (action >= 0) {
        call(func_800A553C, rdram, ctx, cur, action);
    }
}

} // namespace

// Posture 6 and codes of 0x1D and up choose no animation: the one running
// goes on, and step 1 starts no action.
extern "C" void func_800ABA58(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    change_flags(rdram, cur, 0, flag_a(FlagsA::guard));
    switch (step_of(rdram, cur)) {
        case 0: {
            const uint8_t p = xlate::read(rdram, R::play.at(cur), engine::AnimPlayRecord::posture_code);
            // The posture is saved before a new animation is played, because step 1 works from
            // this stance and not from the play record.
            xlate::write(rdram, cur, R::stance, p);
            if (p == 0 && has_flag(rdram, cur, FlagsA::carrying_object)) {
                // With an object in hand, an upright posture goes straight to standing: no settle
                // animation is played and step 1 is not set here.
                call(func_800A553C, rdram, ctx, cur, kStandingAction);
                return;
            }
            const int16_t id = settle_animation(rdram, ctx, cur, p);
            if (id != kNoAnimation) {
                play(rdram, ctx, cur, id, on_edge(rdram, cur) ? 0 : 1);
            }
            set_step(rdram, cur, 1);
            return;
        }
        case 1:
            // Runs on the next call without waiting for the settle animation to run out.
            settle_action(rdram, ctx, cur, stance_of(rdram, cur));
            change_flags(rdram, cur, flag_a(FlagsA::knocked_down), 0);
            return;
        default:
            return;
    }
}
// The last number is the extent of the code at that address: 0x800ABA58 + 0x45C = 0x800ABEB4,
// where the next handler is registered.
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800ABA58, 0x45C, func_800ABA58);

namespace {

// Waiting to get up: a decided match raises the winner at once and holds
// an eliminated participant; otherwise the countdown decides.
void wait_to_get_up(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    change_flags(rdram, cur, 0, flag_b(FlagsB::can_be_taken));
    correct_box(rdram, ctx, cur, 4.0f, kAllPoints);
    if (decided(rdram)) {
        const uint32_t same = named(rdram);
        if (has_flag(rdram, same, FlagsB::last_winner)) {
            call(func_800A553C, rdram, ctx, cur, kGetUpAction);
        }
        if (has_flag(rdram, same, FlagsB::eliminated)) {
            return;
        }
    }
    if (!countdown_over(rdram, ctx, cur)) {
        return;
    }
    // func_800BC460 is reached only once the countdown is over and the stick is at rest; a result
    // of 1 keeps the participant down just as the stick does.
    if (stick(rdram) != 0 || call(func_800BC460, rdram, ctx, cur) == 1) {
        keep_down(rdram, cur);
        return;
    }
    call(func_800A553C, rdram, ctx, cur, kGetUpAction);
}

} // namespace

// Steps 0 to 2 lead either to step 3, the wait, or to step 4, the stay-down animation. Steps 5 and
// 6 are a separate path that no step here enters, so step 5 has to be set from outside this
// handler. Steps 0 and 5 fall through and do the next step's work in the same call.
extern "C" void func_800ABEB4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = own(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            xlate::write(rdram, cur, R::hit_streak, uint8_t{0});
            // Counted in step 0 alone, so going back to step 1 or later would not count another
            // fall or roll again.
            xlate::write(rdram, cur, R::down_counter,
                         static_cast<int16_t>(xlate::read(rdram, cur, R::down_counter) + 1));
            start_struggle(rdram, ctx, cur, kDownRating);
            // Rolled once, as the participant goes down.
            if (call(func_8009EBF0, rdram, ctx, cur, 0, kStayDownSituation) == 1 && !decided(rdram)) {
                // The roll is made before the match is tested, so it is drawn even in a decided
                // match; only the flag is withheld.
                change_flags(rdram, cur, 0, flag_a(FlagsA::stays_down));
            }
            set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            change_flags(rdram, cur, 0, flag_b(FlagsB::can_be_taken));
            play(rdram, ctx, cur, ground_animation(rdram, stance_of(rdram, cur)), 1);
            if (has_flag(rdram, cur, FlagsB::eliminated)) {
                change_flags(rdram, cur, 0, flag_b(FlagsB::down_eliminated));
            }
            set_step(rdram, cur, 2);
            return;
        case 2: {
            change_flags(rdram, cur, 0, flag_b(FlagsB::can_be_taken));
            // Read before the flag is cleared on the next line. The match is tested again because
            // it may have been decided since the roll, which cancels the stay.
            const bool stays = has_flag(rdram, cur, FlagsA::stays_down) && !decided(rdram);
            change_flags(rdram, cur, flag_a(FlagsA::stays_down), 0);
            if (stays) {
                // The parity bit picks the variant: if the settle at posture 8 was the last to
                // write it, it is set and 0xBED plays; after posture 7 it is 0xBEC.
                play(rdram, ctx, cur, has_flag(rdram, cur, FlagsB::stance_parity) ? 0xBED : 0xBEC, 6);
                set_step(rdram, cur, 4);
                return;
            }
            // Stances up to 0x1A keep the animation started in step 1. Stance 0x1B changes to
            // 0xC6E and anything higher to 0xC6F.
            if (stance_of(rdram, cur) > kLastKneelingStance) {
                play(rdram, ctx, cur, stance_of(rdram, cur) == kBackStance ? 0xC6E : 0xC6F, 6);
            }
            set_step(rdram, cur, 3);
            return;
        }
        case 3:
            wait_to_get_up(rdram, ctx, cur);
            return;
        case 4:
            correct_box(rdram, ctx, cur, 2.0f, kAllPoints);
            if (run_out(rdram, cur)) {
                call(func_800A1C98, rdram, ctx, cur);
                call(func_800A7944, rdram, ctx, cur);
            }
            return;
        case 5: {
            const uint32_t opp_flags = xlate::read(rdram, R::move.at(rival(rdram)), MoveParameters::flags);
            int16_t id = (opp_flags & xlate::bits(MoveFlags::flying_20)) != 0 ? 0xCA8 : 0xCA9;
            // Parity overrides the choice made from the opponent's move: with the bit set, 0xCAA
            // plays whether or not that move is flying.
            if (has_flag(rdram, cur, FlagsB::stance_parity)) {
                id = 0xCAA;
            }
            play(rdram, ctx, cur, id, 6);
            set_step(rdram, cur, 6);
            [[fallthrough]];
        }
        case 6:
            correct_box(rdram, ctx, cur, 2.0f, kAllPoints);
            if (run_out(rdram, cur)) {
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800ABEB4, 0x6C8, func_800ABEB4);

namespace {

// Pairs a controller button with the bit that stands for it in action_scratch.
struct KneelButton {
    uint16_t button;
    int16_t bit;
};
constexpr KneelButton kKneelButtonBits[] = {{0x8000, 1}, {0x10, 2}, {0x20, 4}};

// The hold counter: a new press restarts it and names the button; it then
// counts the frames on which a named button is still held.
void count_hold(uint8_t* rdram, uint32_t cur) {
    const uint16_t p = pressed(rdram);
    const uint16_t h = held(rdram);
    if ((p & kKneelButtons) != 0) {
        xlate::write(rdram, cur, R::step_counter, int16_t{0});
        for (const KneelButton& k : kKneelButtonBits) {
            if ((p & k.button) != 0) {
                // Each match overwrites the last, so when several are pressed together the later
                // row wins: 0x8000 with 0x20 leaves 4.
                xlate::write(rdram, cur, R::action_scratch, k.bit);
            }
        }
    }
    if ((h & kKneelButtons) == 0) {
        // Letting go of all three forgets the name but keeps the count. Counting then needs a new
        // press, which starts from zero.
        xlate::write(rdram, cur, R::action_scratch, int16_t{0});
        return;
    }
    const int16_t named_bits = xlate::read(rdram, cur, R::action_scratch);
    for (const KneelButton& k : kKneelButtonBits) {
        // If the named button is released while another stays held, the count neither grows nor
        // restarts.
        if ((h & k.button) != 0 && (named_bits & k.bit) != 0) {
            xlate::write(rdram, cur, R::step_counter,
                         static_cast<int16_t>(xlate::read(rdram, cur, R::step_counter) + 1));
        }
    }
}

void kneel(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur) {
    if (!on_edge(rdram, cur)) {
        // The distance goes as raw float bits into the stack argument, which must be in place
        // before the call below.
        stack.set_argument(rdram, 0, float_word(xlate::read(rdram, kOpponentDistance)));
        call(func_800A2964, rdram, ctx, cur, rival(rdram), held(rdram), 1);
        // Comes after func_800A2964, so a press made this frame is not yet in the counter or
        // action_scratch during that call.
        count_hold(rdram, cur);
    }
    // A winner in a decided match rises without the countdown or the stick being consulted.
    bool up = decided(rdram) && has_flag(rdram, named(rdram), FlagsB::last_winner);
    if (!up && countdown_over(rdram, ctx, cur)) {
        if (stick(rdram) == 0) {
            up = true;
        } else {
            keep_down(rdram, cur);
        }
    }
    if (!up) {
        return;
    }
    if (on_edge(rdram, cur)) {
        play(rdram, ctx, cur, 0xC12, 0);
    } else {
        play(rdram, ctx, cur, 0xC10, 3);
    }
    set_step(rdram, cur, 2);
}

} // namespace

// Steps 0 to 2 kneel, hold and rise; steps 3 and 4 turn the participant and return to step 0. No
// step here sets step 3, so the turn is begun from outside. Separation and box correction come
// first on each call, whatever the step.
extern "C" void func_800AC57C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTurnFrame);
    const uint32_t cur = own(rdram);
    separate(rdram, ctx, cur);
    correct_box(rdram, ctx, cur, 2.0f, kRegionPoints);
    switch (step_of(rdram, cur)) {
        case 0:
            change_flags(rdram, cur, 0, flag_a(FlagsA::guard));
            if (on_edge(rdram, cur)) {
                play(rdram, ctx, cur, 0xC11, 0);
                xlate::write(rdram, cur, R::heading,
                             heading_of(rdram, rom::kSideHeadings, xlate::read(rdram, cur, R::arena_side)));
            } else {
                play(rdram, ctx, cur, 0xC0F, 1);
            }
            // The hold count and the turn share this counter. A finished turn leaves it at 20, so
            // it must be zeroed before the hold begins.
            xlate::write(rdram, cur, R::step_counter, int16_t{0});
            set_step(rdram, cur, 1);
            return;
        case 1:
            kneel(rdram, ctx, stack, cur);
            return;
        case 2: {
            const uint32_t same = named(rdram);
            if (run_out(rdram, same)) {
                end_move(rdram, ctx, same);
            }
            return;
        }
        case 3: {
            xlate::write(rdram, cur, R::step_counter, int16_t{0});
            const auto apart = static_cast<int32_t>(call(func_8009F8A8, rdram, ctx,
                                                         static_cast<uint32_t>(xlate::read(rdram, cur, R::path_turn)),
                                                         static_cast<uint32_t>(xlate::read(rdram, cur, R::heading))));
            // path_turn changes meaning here, from the heading to reach to the share turned per
            // frame, so this step must run once per turn. Division drops the remainder: 110 apart
            // gives 5 a frame, 100 over the 20 frames.
            xlate::write(rdram, cur, R::path_turn, apart / kTurnFrames);
            set_step(rdram, cur, 4);
            [[fallthrough]];
        }
        case 4: {
            const auto h = static_cast<int32_t>(call(func_8009F6FC, rdram, ctx,
                                                     static_cast<uint32_t>(xlate::read(rdram, cur, R::heading)),
                                                     static_cast<uint32_t>(xlate::read(rdram, cur, R::path_turn))));
            xlate::write(rdram, cur, R::heading, h);
            const auto n = static_cast<int16_t>(xlate::read(rdram, cur, R::step_counter) + 1);
            xlate::write(rdram, cur, R::step_counter, n);
            // Step 3 falls through, so the first share is applied in its own call with n = 1, and
            // the twentieth at n = 20 ends the turn.
            if (n >= kTurnFrames) {
                set_step(rdram, cur, 0);
            }
            return;
        }
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AC57C, 0x65C, func_800AC57C);
