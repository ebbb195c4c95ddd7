// The single strikes. Each selects its move and animation, asks every frame
// of the strike window whom the move touches, hands the first touch to the
// partner hit reaction, keeps the body in the arena and ends in action 0x27
// once its animation is over. The members share that frame but keep their
// own moves, selectors, strike kinds, corrections and end tests; three of
// them add a charge, a corner approach or the attack mark.
#include "game/match/moves/strikes.h"

#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/match/arena_positions.h"
#include "game/match/geometry.h"
#include "game/match/moves/strike_learning.h"
#include "game/match/placement.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "strike_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves;
using R = ParticipantRecord;

namespace {

constexpr uint32_t kWholeBody = 0xFFFFE; // body points 1..19
constexpr uint32_t kUpperPoints = 14;    // body points 1..3
// The divisors reach func_800A46F0 as the bits of a float, because the call passes words. Of the
// paths that go through func_800CC204, only the whole-body correction after the strike window uses
// 4.
constexpr float kNear = 2.0f;
constexpr float kFar = 4.0f;

int16_t action_of(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, R::action);
}

void correct(uint8_t* rdram, xlate_context* ctx, uint32_t record, float divisor, uint32_t points) {
    call(func_800A46F0, rdram, ctx, record, float_word(divisor), 0, points);
}

// The animation time has passed the last active frame.
bool past_window(const uint8_t* rdram, uint32_t record) {
    // Timing entry 0 is the first active frame and entry 1 the last. The test is strict, so the
    // last active frame still belongs to the window: with entry 1 at 12, frame 12 gives false and
    // frame 13 gives true.
    return xlate::read(rdram, record, R::frame) >
           xlate::read(rdram, R::play.at(record), engine::AnimPlayRecord::timing, 1);
}

} // namespace

// Picks the body-box correction from the record's state. The record comes from argument 0, so the
// function does not depend on whose turn it is. An action in none of the three groups gets no
// correction unless the outside flag is set.
extern "C" void func_800CC204(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t r = arg(ctx, 0);
    // The outside flag is tested before the action and overrides it: the whole body is corrected
    // with divisor 2, whatever the strike or its frame.
    if (has_flag(rdram, r, FlagsB::outside)) {
        correct(rdram, ctx, r, kNear, kWholeBody);
        return;
    }
    const int16_t action = action_of(rdram, r);
    if (one_of(action, {0x07, 0x1E, 0x1F, 0x20, 0x23, 0x4E, 0x4F})) {
        // While the window lasts, only points 1..3 are corrected. Once it has passed, all nineteen
        // points are, with the larger divisor.
        if (past_window(rdram, r)) {
            correct(rdram, ctx, r, kFar, kWholeBody);
        } else {
            correct(rdram, ctx, r, kNear, kUpperPoints);
        }
    } else if (action == 0x15) {
        // Action 0x15 differs from the group above: it gets no correction at all until its last
        // active frame is over.
        if (past_window(rdram, r)) {
            correct(rdram, ctx, r, kNear, kUpperPoints);
        }
    } else if (one_of(action, {0x1D, 0x21, 0x22})) {
        correct(rdram, ctx, r, kNear, kUpperPoints);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CC204, 0x1A0, func_800CC204);

namespace {

// Which test closes a strike in tail: run_out, or last_frame, which comes one frame sooner.
enum class EndTest { run_out, last_frame };

void correct_by_action(uint8_t* rdram, xlate_context* ctx, uint32_t record) {
    call(func_800CC204, rdram, ctx, record);
}

// On every frame of a strike: back out of whoever it stands in, the
// body-box correction, then the end.
void tail(uint8_t* rdram, xlate_context* ctx, uint32_t cur, EndTest end) {
    // The end test must stay last. func_800CC204 chooses its case by the action, and end_move
    // replaces that action with 0x27, which matches none of the cases. Ending first would drop the
    // correction on the closing frame.
    reposition(rdram, ctx, cur);
    correct_by_action(rdram, ctx, cur);
    if (end == EndTest::run_out ? run_out(rdram, cur) : last_frame(rdram, cur)) {
        end_move(rdram, ctx, cur);
    }
}

// May be called on every frame of a strike: func_800CD894 returns at once unless the animation
// stands on its first active frame.
void learn(uint8_t* rdram, xlate_context* ctx, uint32_t record) {
    call(func_800CD894, rdram, ctx, record);
}

// Flags A 0x200000 turns a strike into its other form.
bool other_form(const uint8_t* rdram, uint32_t record) {
    // The callers swap moves on this flag: 4 for 122, 5 for 123 and 0 for 118. In the charged
    // strike it also changes the button that holds the charge, from 0x4000 to 0x8000.
    return has_flag(rdram, record, FlagsA::pair_33_34_ability);
}

// Keeps the four direction bits of a command word and drops the rest, among them the charge
// buttons 0x4000 and 0x8000.
constexpr uint16_t kDirections = 0x0F00;

// Indexed by the participant's number, not by the address of its record. The charged strike fills
// this entry, and the chained strike and the steered paths in thrown_path.cpp read it.
uint16_t directions_of(const uint8_t* rdram, uint32_t i) {
    return xlate::read(rdram, kHeldDirections.at(i), HeldDirections::directions);
}

} // namespace

// ---- The plain members ---------------------------------------------------------

namespace {

// One row per leading action. The selector and the kind go to strike_step as they are, and the
// kinds passed in this file are single bits, from 1 to 512.
struct ActionStrike {
    int16_t action;
    int16_t move;
    int16_t selector;
    uint32_t kind;
};
constexpr ActionStrike kActionStrikes[] = {{0x1A, 130, 14, 32}, {0x1B, 131, 16, 64}, {0x1C, 132, 15, 128}};
constexpr int16_t kTurnedStrike = 133; // any of the three with flags A turn_side

// Returns null for an action without a row, so the result must be tested before use.
const ActionStrike* action_strike(int16_t action) {
    for (const ActionStrike& s : kActionStrikes) {
        if (s.action == action) {
            return &s;
        }
    }
    return nullptr;
}

} // namespace

// The strikes led by actions 0x1A..0x1C. Step 0 sets up and falls through, so the first touch test
// runs on the same frame as the setup. Step 2 leaves that test out and only keeps the body placed
// and waits for the end.
extern "C" void func_800CCB44(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = current(rdram);
    // Looked up anew on each call, because step 1 needs the row's selector and kind on later
    // frames too. The strike therefore relies on the action staying the same while it runs.
    const ActionStrike* s = action_strike(action_of(rdram, cur));
    if (s == nullptr) {
        // The action table leads only actions 0x1A..0x1C here.
        static bool reported = false;
        report_once(reported, "[brx] strike: action 0x%X has no strike; nothing done\n", action_of(rdram, cur));
        return;
    }
    switch (step_of(rdram, cur)) {
        case 0:
            // Only the move is replaced for a turned participant; the selector and kind stay those
            // of the action. Action 0x1B with turn_side set plays move 133 but still strikes with
            // selector 16 and kind 64.
            select_own(rdram, ctx, cur, has_flag(rdram, cur, FlagsA::turn_side) ? kTurnedStrike : s->move);
            play_first_step(rdram, ctx, cur, 0);
            advance(rdram, cur);
            [[fallthrough]];
        case 1:
            strike_step(rdram, ctx, cur, s->selector, s->kind);
            [[fallthrough]];
        case 2:
            reposition(rdram, ctx, cur);
            // The correction is given directly instead of through func_800CC204, where actions
            // 0x1A..0x1C match no case and would be corrected only with the outside flag set.
            correct(rdram, ctx, cur, kNear, kUpperPoints);
            if (run_out(rdram, cur)) {
                end_move(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CCB44, 0x334, func_800CCB44);

namespace {

// A member of the strike frame with its own move, HUD code and learning.
struct PlainStrike {
    int16_t move;
    bool learns;
    int16_t selector;
    uint32_t kind;
};

// The shared body of the plain members. The values in s are handed over again on every call, but
// the move is used only in step 0 and the selector and kind only up to step 1.
void plain_strike(uint8_t* rdram, xlate_context* ctx, const PlainStrike& s) {
    const uint32_t cur = current(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            // The move has to be selected first: play_first_step and hud_code are given only the
            // record, not the move.
            select_own(rdram, ctx, cur, s.move);
            play_first_step(rdram, ctx, cur, 3);
            hud_code(rdram, ctx, cur);
            if (s.learns) {
                learn(rdram, ctx, cur);
            }
            advance(rdram, cur);
            [[fallthrough]];
        case 1:
            strike_step(rdram, ctx, cur, s.selector, s.kind);
            [[fallthrough]];
        case 2:
            tail(rdram, ctx, cur, EndTest::run_out);
            return;
        default:
            return;
    }
}

} // namespace

// The form is worked out on every call but matters only in step 0, so a flag that changes during
// the strike does not change the move. Both moves, 4 and 122, share entry 7 of the strike memory.
extern "C" void func_800CD688(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const int16_t move = other_form(rdram, current(rdram)) ? 4 : 122;
    plain_strike(rdram, ctx, {move, true, 1, 4});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CD688, 0x20C, func_800CD688);

// Does not learn: move 157 has no entry in the strike memory, so func_800CD894 could do no more
// than report it.
extern "C" void func_800CDBB0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    plain_strike(rdram, ctx, {157, false, 1, 256});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CDBB0, 0x1C0, func_800CDBB0);

namespace {

// Together the two choices give four animations: 3247 and 3248 for a common object, 3255 and 3256
// for a light one, the second of each pair in action 0x22.
constexpr int16_t kCommonStrike = 3247;      // 3255 with a light object, + 1 in action 0x22
constexpr int16_t kLightObjectStrike = 3255; // the carried object is of kind 0 or 1
constexpr int16_t kCommonStrikeAction = 0x22;

// The common move by the animation now playing.
void select_common_by_animation(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    // The four animations map to common moves 20, 21, 23 and 24; there is no 22 in the row. Any
    // other animation returns early and leaves the selected move as it was.
    int16_t k = 0;
    switch (animation_of(rdram, cur)) {
        case 3247:
            k = 20;
            break;
        case 3248:
            k = 21;
            break;
        case 3255:
            k = 23;
            break;
        case 3256:
            k = 24;
            break;
        default:
            return;
    }
    call(func_800A649C, rdram, ctx, cur, k);
}

} // namespace

extern "C" void func_800CE280(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = current(rdram);
    switch (step_of(rdram, cur)) {
        case 0: { // only sets up: the strike starts next frame
            int32_t a = has_flag(rdram, cur, FlagsA::light_object) ? kLightObjectStrike : kCommonStrike;
            // Action 0x22 is the one that charge gives a carrier who holds the button into the
            // eighth frame; a carrier who lets go sooner gets 0x21 and keeps the base animation.
            if (action_of(rdram, cur) == kCommonStrikeAction) {
                a += 1;
            }
            // The animation must be started before the move is selected, since the selection goes
            // by the animation now playing.
            play(rdram, ctx, cur, a, 3);
            select_common_by_animation(rdram, ctx, cur);
            advance(rdram, cur);
            return;
        }
        case 1:
            strike_step(rdram, ctx, cur, 3, 512);
            [[fallthrough]];
        case 2:
            tail(rdram, ctx, cur, EndTest::run_out);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CE280, 0x27C, func_800CE280);

// The chained strike: its own move or, from step 1, the move its move data
// chains to; it ends on the animation's last frame, one frame before the
// others.
extern "C" void func_800CD3D4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = current(rdram);
    switch (step_of(rdram, cur)) {
        case 0: {
            // Gives 123 or 5 without a direction and 124 or 6 with one. The strike memory files
            // 123 with 5 and 124 with 6, so both forms feed the same entries.
            int32_t k = other_form(rdram, cur) ? 5 : 123;
            if ((directions_of(rdram, current_index(rdram)) & kDirections) != 0) {
                k += 1;
            }
            select_own(rdram, ctx, cur, k);
            // Goes past step 1, which would at once replace the move just chosen with the one it
            // chains to.
            set_step(rdram, cur, 2);
            run_again(rdram, cur);
            return;
        }
        case 1: // the chained move: a move parameter of the one selected
            // The parameter is read from the move still selected, before select_own replaces it.
            // It is move data, so the index may lie outside the strike memory's table;
            // func_800CD894 then reports it once and learns nothing.
            select_own(rdram, ctx, cur, xlate::read(rdram, R::move.at(cur), MoveParameters::kind));
            advance(rdram, cur);
            [[fallthrough]];
        case 2:
            play_first_step(rdram, ctx, cur, 3);
            hud_code(rdram, ctx, cur);
            advance(rdram, cur);
            [[fallthrough]];
        case 3:
            // Stands in step 3 rather than in the setup, so that it is still being called when the
            // animation reaches its first active frame.
            learn(rdram, ctx, cur);
            strike_step(rdram, ctx, cur, 1, 2);
            [[fallthrough]];
        case 4:
            tail(rdram, ctx, cur, EndTest::last_frame);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CD3D4, 0x2B4, func_800CD3D4);

// ---- The charged strike -------------------------------------------------------

namespace {

constexpr uint32_t kChargedFrame = 0x28;
// The count is raised before it is compared with this limit: the seventh held frame gives 7 and
// goes on charging, the eighth gives 8 and changes the action.
constexpr int16_t kChargeFrames = 7; // the eighth held frame changes the action
constexpr uint32_t kChargeTurn = 341;
constexpr uint16_t kChargeButton = 0x4000;
constexpr uint16_t kOtherFormButton = 0x8000;
constexpr int16_t kNearStrike = 118;
constexpr int16_t kOtherNearStrike = 0;

uint16_t held(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held);
}

uint32_t opponent_heading(const uint8_t* rdram) {
    return static_cast<uint32_t>(xlate::read(rdram, kOpponentHeading));
}

// True once the record faces `heading`.
bool turn_to(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record, uint32_t heading,
             uint32_t flags_b_on_arrival) {
    // These two arguments travel on the stack, so they must be written before the call, and the
    // handler's frame must be large enough to hold them.
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, flags_b_on_arrival);
    return call(func_800A56E0, rdram, ctx, record, heading, kChargeTurn) != 0;
}

// Steps toward the opponent and turns to it; flags A 0x80 holds it off
// until the animation playing has run out.
void close_in(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp) {
    // The flag is tested again below instead of in an else branch, so the frame on which the
    // animation runs out already steps and turns.
    if (has_flag(rdram, cur, FlagsA::from_actions_16_17) && run_out(rdram, cur)) {
        change_flags_a(rdram, cur, xlate::bits(FlagsA::from_actions_16_17), 0);
    }
    if (has_flag(rdram, cur, FlagsA::from_actions_16_17)) {
        return;
    }
    // The distance goes on the stack as the bits of a float, and has to be there before
    // func_800A2964 is called.
    stack.set_argument(rdram, 0, float_word(xlate::read(rdram, kOpponentDistance)));
    call(func_800A2964, rdram, ctx, cur, opp, held(rdram), 0);
    // The result is ignored: the charge does not wait for the turn, and the strike can start
    // before the participant faces the opponent.
    turn_to(rdram, ctx, stack, cur, opponent_heading(rdram), xlate::bits(FlagsB::turn_to_opponent));
}

void change_action(uint8_t* rdram, xlate_context* ctx, uint32_t record, int16_t action) {
    call(func_800A553C, rdram, ctx, record, action);
}

// The strike on release: near or far (strictly beyond the image's
// distance), with or without directions.
void strike_now(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t i) {
    // Builds the move from a base of 118 or 0, plus 2 when far, plus 1 with a direction. The other
    // form from far with a direction gives 0 + 2 + 1 = 3; the usual form near without one stays at
    // 118.
    int32_t k = other_form(rdram, cur) ? kOtherNearStrike : kNearStrike;
    if (double{xlate::read(rdram, kOpponentDistance)} > xlate::rd_f64(rdram, rom::kFarStrikeDistance.address)) {
        k += 2;
    }
    // No mask is needed here: the entry is zeroed in step 0 and charge adds only direction bits to
    // it.
    if (directions_of(rdram, i) != 0) {
        k += 1;
    }
    select_own(rdram, ctx, cur, k);
    play_first_step(rdram, ctx, cur, 3);
    hud_code(rdram, ctx, cur);
    // The caller returns after this, so the first touch test comes on the next call, in step 2.
    set_step(rdram, cur, 2);
}

void charge(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp, uint32_t i) {
    close_in(rdram, ctx, stack, cur, opp);
    const uint32_t dirs = kHeldDirections.at(i);
    const uint16_t bits = held(rdram);
    // Directions are gathered over the whole charge, not sampled on release: one pressed on the
    // first frame and let go again still selects the move with a direction.
    xlate::write(rdram, dirs, HeldDirections::directions,
                 static_cast<uint16_t>(directions_of(rdram, i) | (bits & kDirections)));
    const uint16_t button = other_form(rdram, cur) ? kOtherFormButton : kChargeButton;
    const bool carrying = has_flag(rdram, cur, FlagsA::carrying_object);
    if ((bits & button) != 0) {
        const uint32_t count = kHeldStanceB.at(i);
        const auto n = static_cast<int16_t>(xlate::read(rdram, count, HalfEntry::value) + 1);
        xlate::write(rdram, count, HalfEntry::value, n);
        // The change of action takes a held charge out of this strike, with 0x22 for a carrier and
        // 0x1E otherwise. Neither select_own nor strike_step has run by then.
        if (n > kChargeFrames) {
            change_action(rdram, ctx, cur, carrying ? 0x22 : 0x1E);
        }
        return;
    }
    // On release the order decides: a carrier gets 0x21 even when the opponent is moving, and 0x1F
    // needs empty hands. Only the last branch goes on to a strike in this handler.
    if (carrying) {
        change_action(rdram, ctx, cur, 0x21);
    } else if (has_flag(rdram, opp, FlagsB::moving)) {
        change_action(rdram, ctx, cur, 0x1F);
    } else {
        strike_now(rdram, ctx, cur, i);
    }
}

} // namespace

// Step 1 repeats while the button is held, and strike_now leads from it to step 2. From there the
// strike runs like the others, but it closes on the animation's last frame.
extern "C" void func_800CCE78(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kChargedFrame);
    const uint32_t cur = current(rdram);
    const uint32_t opp = opponent(rdram);
    const uint32_t i = current_index(rdram);
    switch (step_of(rdram, cur)) {
        case 0: // the charge count and the directions
            // Both entries are kept per participant and outlive the strike, so they must be
            // cleared here, or an earlier charge would count towards this one. The fall through
            // counts the current frame as the first.
            xlate::write(rdram, kHeldStanceB.at(i), HalfEntry::value, int16_t{0});
            xlate::write(rdram, kHeldDirections.at(i), HeldDirections::directions, uint16_t{0});
            set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            charge(rdram, ctx, stack, cur, opp, i);
            return;
        case 2:
            strike_step(rdram, ctx, cur, 1, 1);
            [[fallthrough]];
        case 3:
            tail(rdram, ctx, cur, EndTest::last_frame);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CCE78, 0x55C, func_800CCE78);

// ---- The corner strike ----------------------------------------------------------

namespace {

constexpr uint32_t kCornerFrame = 0x28;
constexpr int16_t kCornerTurnAnimation = 3001;
constexpr int16_t kCornerReadyAnimation = 3002;
constexpr int16_t kCornerStrike = 126;
constexpr uint32_t kCornerCodes[] = {0x25, 0x26};

// Placed on corner `n` (the corner index the drive into it set), turned
// toward its heading; true once the turn is done.
bool at_corner(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t n) {
    // The point holds x in its first word and z in its second; the height of the body is left
    // alone.
    const uint32_t point = rom::kSidePoints.address + rom::kSidePoints.element_size * n;
    // Step 0 repeats until the turn is done, so the body is set back on the corner on each of
    // those frames.
    xlate::write(rdram, cur, R::x, xlate::rd_f32(rdram, point));
    xlate::write(rdram, cur, R::z, xlate::rd_f32(rdram, point + 4));
    play(rdram, ctx, cur, kCornerTurnAnimation, 2);
    const auto heading = xlate::rd_u32(rdram, rom::kThrowTurns.address + rom::kThrowTurns.element_size * n);
    return turn_to(rdram, ctx, stack, cur, heading, 0);
}

} // namespace

extern "C" void func_800CC3A4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCornerFrame);
    const uint32_t cur = current(rdram);
    switch (step_of(rdram, cur)) {
        case 0: {
            const auto n = static_cast<uint32_t>(xlate::read(rdram, cur, R::target_side));
            if (!at_corner(rdram, ctx, stack, cur, n)) {
                return;
            }
            play(rdram, ctx, cur, kCornerReadyAnimation, 2);
            // Driven into the corner by a hit, the HUD codes stay off.
            if (!has_flag(rdram, cur, FlagsA::corner_results_off)) {
                for (const uint32_t code : kCornerCodes) {
                    call(func_800A6808, rdram, ctx, cur, 0, code);
                }
            }
            // Cleared whether or not it was set, after the test above, so one hit into the corner
            // silences the codes only once.
            change_flags_a(rdram, cur, xlate::bits(FlagsA::corner_results_off), 0);
            set_step(rdram, cur, 1);
            return;
        }
        case 1:
            // Waits for the ready animation to run out. The strike is then set up and the call
            // returns, so its touch test begins on the next call.
            if (run_out(rdram, cur)) {
                select_own(rdram, ctx, cur, kCornerStrike);
                play_first_step(rdram, ctx, cur, 3);
                set_step(rdram, cur, 2);
            }
            return;
        case 2:
            // Kind 8 is also what the marking strike passes for the same move, 126.
            strike_step(rdram, ctx, cur, 1, 8);
            [[fallthrough]];
        case 3:
            tail(rdram, ctx, cur, EndTest::last_frame);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CC3A4, 0x334, func_800CC3A4);

// ---- The marking strike ---------------------------------------------------------

namespace {

constexpr uint32_t kMarkingFrame = 0x30;
// Offset in the handler's own stack frame where func_8009FE04 leaves the relation that
// faces_within_reach reads back.
constexpr uint32_t kRelationSlot = 0x18;
constexpr uint32_t kCentrePoint = 1;
constexpr float kMarkReach = 200.0f;
// With a half turn at 0x800, as in thrown_path.cpp, this is about 10 degrees to either side. The
// comparison is strict: a difference of 113 passes and 114 does not.
constexpr int32_t kMarkFacing = 114;
constexpr int16_t kDazedAction = 0x13;
constexpr int16_t kLowStrike = 128;
constexpr int16_t kSideStrike = 125;
constexpr int16_t kMarkStrike = 126;

int16_t marking_move(const uint8_t* rdram, uint32_t cur, uint32_t opp) {
    // All three flags must be set together; the action 0x13 is enough by itself. Either one
    // outranks the participant's own intent, which only decides between 125 and 126.
    const bool opp_open = has_flag(rdram, opp, FlagsB::moving) && has_flag(rdram, opp, MovementIntent::corner_window) &&
                          has_flag(rdram, opp, MovementIntent::to_corner);
    if (opp_open || action_of(rdram, opp) == kDazedAction) {
        return kLowStrike;
    }
    return has_flag(rdram, cur, MovementIntent::toward_opponent) ? kSideStrike : kMarkStrike;
}

// The attack mark (flags A per_action) goes to one present participant at a time.
bool mark_held(const uint8_t* rdram) {
    for (uint32_t k = 0; k < kParticipants; k++) {
        // Absent participants are skipped, so a flag left in an unused record does not block the
        // mark. The striker's own record counts as well.
        if (present(rdram, k) && has_flag(rdram, record_of(k), FlagsA::per_action)) {
            return true;
        }
    }
    return false;
}

bool postures_match(const uint8_t* rdram, uint32_t cur, uint32_t opp) {
    // The rule is not symmetric: a striker inside accepts an opponent inside or in the edge zone,
    // while one who is not inside needs both to be outside.
    if (has_flag(rdram, cur, FlagsB::inside)) {
        return has_flag(rdram, opp, FlagsB::inside) || has_flag(rdram, opp, FlagsB::edge_zone);
    }
    return has_flag(rdram, cur, FlagsB::outside) && has_flag(rdram, opp, FlagsB::outside);
}

bool faces_within_reach(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp) {
    const uint32_t relation = stack.at(kRelationSlot);
    // A zero result returns before the relation is read.
    if (call(func_8009FE04, rdram, ctx, R::body_points.at(cur, kCentrePoint), R::body_points.at(opp, kCentrePoint),
             float_word(kMarkReach), relation) == 0) {
        return false;
    }
    const int64_t d =
        int64_t{xlate::read(rdram, cur, R::heading)} - xlate::read(rdram, relation, PlanarRelation::heading);
    return (d < 0 ? -d : d) < kMarkFacing;
}

void take_mark(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp) {
    // The two flag tests come first, and the relation is computed only when both hold. The mark is
    // tried once per strike, in step 0.
    if (!mark_held(rdram) && postures_match(rdram, cur, opp) && faces_within_reach(rdram, ctx, stack, cur, opp)) {
        change_flags_a(rdram, cur, 0, xlate::bits(FlagsA::per_action));
    }
}

} // namespace

extern "C" void func_800CC6D8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kMarkingFrame);
    const uint32_t cur = current(rdram);
    const uint32_t opp = opponent(rdram);
    switch (step_of(rdram, cur)) {
        case 0:
            select_own(rdram, ctx, cur, marking_move(rdram, cur, opp));
            play_first_step(rdram, ctx, cur, 1);
            hud_code(rdram, ctx, cur);
            take_mark(rdram, ctx, stack, cur, opp);
            set_step(rdram, cur, 1);
            [[fallthrough]];
        case 1:
            learn(rdram, ctx, cur);
            // The kind follows the move stored in step 0, not a new call of marking_move: the
            // opponent's flags may have changed since then. Move 128 strikes with kind 16, moves
            // 125 and 126 with kind 8.
            strike_step(rdram, ctx, cur, 1, xlate::read(rdram, cur, R::move_index) == kLowStrike ? 16u : 8u);
            [[fallthrough]];
        case 2:
            tail(rdram, ctx, cur, EndTest::run_out);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CC6D8, 0x46C, func_800CC6D8);
