// The front or back placement: the mover walks to the front or the back of
// its opponent and then plays a move of its own set, is reversed by the
// opponent's presses, or holds the opponent and swings it around with the
// direction pad while the hold button stays down. The mover signals in its
// own +0x350 (0x1 own move, 0x2 reversal, 0x4 hold begins, 0x20 hold ends);
// in the opponent's +0x350 the mover sets 0x8 (hold button released) and
// the opponent 0x10 (it escaped).
#include "game/match/moves/front_back_placement.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/pads_records.h"
#include "game/engine/vector_records.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/contest_ratings.h"
#include "game/match/counters.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/hit_damage.h"
#include "game/match/move_selection.h"
#include "game/match/moves/knock_out.h"
#include "game/match/outcomes.h"
#include "game/match/placement.h"
#include "game/match/placement_records.h"
#include "game/rom_data.h"
#include "move_frame.h"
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

// The two slots lie 0x10 bytes apart and each holds one vector of three 4-byte floats: the offset
// fills 0x18 to 0x24 and the target 0x28 to 0x34. Both must stay apart and end below the frame
// size of 0x40.
constexpr uint32_t kPlacementFrame = 0x40;
constexpr uint32_t kOffsetSlot = 0x18;
constexpr uint32_t kTargetSlot = 0x28;

// The approach bits of the mover's +0x2E.
enum class Approach : uint8_t { front = 0x1, face_down = 0x2, pressed = 0x4, reversal = 0x8, steered = 0x10 };
// The mover's signals in its own +0x350 and the opponent's in its own.
enum class Signal : int16_t {
    own_move = 0x1,
    reversal = 0x2,
    hold = 0x4,
    // This signal and escaped live in the opponent's word, the other four in the mover's. Both
    // sides poll the opponent's word, so the hold closes down the same way whether the button came
    // up or the opponent broke out.
    released = 0x8,
    escaped = 0x10,
    hold_ends = 0x20,
};

// With 1024 as a quarter, a full turn is 4096 units. On that scale kTurnStep (0x155, or 341) is
// about 30 degrees, kSteerFrom about 20, kSteerBelow about 160 and kSteerTurn just under 1.
constexpr int32_t kQuarterTurn = 1024;
// Distances along the z axis of the opponent's heading for a standing opponent. choose_place flips
// the sign for one lying face down, so the signs here must stay opposite to each other.
constexpr float kFront = -130.0f;
constexpr float kBack = 150.0f;
constexpr uint32_t kTurnStep = 0x155;
constexpr float kPush = 4.0f;
constexpr float kKnockDownPush = 8.0f;
constexpr float kHoldPush = 1.0f;
constexpr uint32_t kBodyPoints = 0xFFFFE;
constexpr uint16_t kOwnMoveButton = 0x8000;
constexpr uint16_t kHoldButton = 0x20;
// The mask covers 0x8000, 0x4000, 0x20 and 0x10, so it also contains the bits of kOwnMoveButton
// and kHoldButton.
constexpr uint16_t kStruggleButtons = 0xC030;
constexpr uint16_t kManualChoice = 0x1;
constexpr uint16_t kManualButton = xlate::bits(engine::PadButtons::z);
constexpr int32_t kSteerFrom = 227;
constexpr int32_t kSteerBelow = 1821;
constexpr int32_t kSteerTurn = 11;

constexpr int16_t kFirstStart = 0xBF0;
constexpr int16_t kStart = 0xC6D;
// Base of four blocks of eight: front standing at +0, behind standing at +8, front face down at
// +16, behind face down at +24. Within a block the mover plays +0 on taking hold, +2 while holding
// and +6 on ending it, and the opponent plays the number one above the mover's. Moving the base or
// the block size breaks the sums in steps 5 to 7 and on the opponent's side.
constexpr int16_t kHoldAnimations = 0xC76;
// move_number adds 0, 1, 4 or 5, so own moves are 158, 159, 162 and 163 and reversals 160, 161,
// 164 and 165. The two sets interleave without sharing a number.
constexpr int16_t kMoves = 158;
constexpr int16_t kReversals = 160;
constexpr int16_t kHolderAction = 0x33;
constexpr int16_t kHeldAction = 0x34;
constexpr int16_t kReleasedAction = 0x28;

bool has_approach(const uint8_t* rdram, uint32_t r, Approach a) {
    return (xlate::read(rdram, r, R::paired_start_variant) & xlate::bits(a)) != 0;
}
// Bits are only added here, so a choice made early in the placement still stands when later steps
// read it.
void set_approach(uint8_t* rdram, uint32_t r, Approach a) {
    xlate::write(rdram, r, R::paired_start_variant,
                 static_cast<uint8_t>(xlate::read(rdram, r, R::paired_start_variant) | xlate::bits(a)));
}

void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int32_t animation, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, r, static_cast<uint32_t>(animation), mode);
}
// The number is the low half of the returned word, sign-extended. It comes from the set of the
// participant passed as r, which is why the one who receives a move asks with the other's record.
int32_t step_animation(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t k) {
    return static_cast<int16_t>(call(func_800A2400, rdram, ctx, r, k));
}
uint32_t heading_of(const uint8_t* rdram, uint32_t r) {
    return static_cast<uint32_t>(xlate::read(rdram, r, R::heading));
}
uint32_t wrapped_sum(uint8_t* rdram, xlate_context* ctx, uint32_t a, int32_t b) {
    return call(func_8009F6FC, rdram, ctx, a, static_cast<uint32_t>(b));
}
uint16_t held(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_held);
}

// The move number of a set: in front adds nothing, behind 4, face down 1.
int16_t move_number(const uint8_t* rdram, uint32_t mover, int16_t first) {
    // The approach bits are the mover's even when the number is for the opponent's reversal.
    // Behind a face-down opponent, for example, the own move is 158 + 1 + 4 = 163.
    return static_cast<int16_t>(first + (has_approach(rdram, mover, Approach::face_down) ? 1 : 0) +
                                (has_approach(rdram, mover, Approach::front) ? 0 : 4));
}

void push(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t r, uint32_t o, float amount) {
    // The callee takes six arguments. Four go in the call itself and the last two through the
    // stack, so they must be stored before it, and a caller needs a frame of its own to pass in.
    // keep_apart has four arguments and needs none.
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, kBodyPoints);
    call(func_800A483C, rdram, ctx, r, o, 0, float_word(amount));
}
void keep_apart(uint8_t* rdram, xlate_context* ctx, uint32_t r, uint32_t o, float amount) {
    call(func_800A4760, rdram, ctx, r, o, float_word(amount), kBodyPoints);
}

// Step 1: in front or behind, the curved path there.
void choose_place(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp, uint32_t i) {
    const bool down = face_down(rdram, opp);
    if (down) {
        set_approach(rdram, cur, Approach::face_down);
    }
    // The side is picked by comparing the opponent's heading with the value in kOpponentHeading,
    // and the sense is reversed for a lying opponent. Standing, a difference of 300 means front
    // and 1500 means behind; face down, 300 means behind and 1500 means front. Exactly 1024 counts
    // as behind in both cases.
    const auto d = static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, heading_of(rdram, opp),
                                             static_cast<uint32_t>(xlate::read(rdram, kOpponentHeading))));
    const auto size = static_cast<int32_t>(call(func_8009F650, rdram, ctx, static_cast<uint32_t>(d)));
    if (down ? size > kQuarterTurn : size < kQuarterTurn) {
        set_approach(rdram, cur, Approach::front);
    }
    // Standing gives -130 in front and 150 behind; face down gives 130 and -150. The bit set just
    // above must be in place before this line reads it.
    float z = has_approach(rdram, cur, Approach::front) ? kFront : kBack;
    if (down) {
        z = -z;
    }
    const uint32_t offset = stack.at(kOffsetSlot);
    const uint32_t target = stack.at(kTargetSlot);
    // The x part is negated along with z for a face-down opponent. Negative zero equals zero and
    // differs in its sign bit alone.
    engine::write_vec3f(rdram, offset, {down ? -0.0f : 0.0f, 0.0f, z});
    // The offset is applied to the opponent's position by its heading, and the result becomes the
    // target of the path. The path is kept in the slot of index i, the same one step 2 walks
    // along, so it has to be set up before the first call of placed_and_turned.
    call(func_800A000C, rdram, ctx, xlate::address_of(opp, R::x), offset, heading_of(rdram, opp), target);
    call(func_800A3390, rdram, ctx, opp, cur, target, kPlacementPaths.at(i));
}

// Step 2: one frame along the path and of the turn to face the opponent.
bool placed_and_turned(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp,
                       uint32_t i) {
    stack.set_argument(rdram, 0, kBodyPoints);
    call(func_800A4924, rdram, ctx, cur, opp, float_word(kPush), kPlacementPaths.at(i));
    const auto placed = static_cast<int16_t>(call(func_800A365C, rdram, ctx, cur, kPlacementPaths.at(i)));
    // The same two stack arguments serve both calls with different values, so they are written
    // again here. Leaving this out would hand kBodyPoints to the turn.
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, xlate::bits(FlagsB::turn_to_opponent));
    const auto turned = static_cast<int8_t>(
        call(func_800A56E0, rdram, ctx, cur, static_cast<uint32_t>(xlate::read(rdram, kOpponentHeading)), kTurnStep));
    // Both calls have already run by now, so walking and turning go on side by side and neither
    // waits for the other. Adding the results demands a 1 from each in the same frame.
    return placed + turned == 2;
}

// Step 3: a reversal turns the move over to the opponent, which changes
// both actions; otherwise the mover plays its own move.
void decide(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp) {
    // The push comes before the decision, so the frame that settles the exchange still gets it
    // whichever way it goes.
    push(rdram, ctx, stack, cur, opp, kPush);
    if (call(func_800D1B80, rdram, ctx, cur, opp) == 1) {
        // The mover's step is left at 3 on this branch. The opponent sees the signal in follow,
        // and reverse then gives both participants their new actions and steps.
        raise_signal(rdram, cur, Signal::reversal);
        play(rdram, ctx, opp, step_animation(rdram, ctx, opp, 1), 2);
        call(func_800A6F54, rdram, ctx, opp);
        return;
    }
    raise_signal(rdram, cur, Signal::own_move);
    play(rdram, ctx, cur, step_animation(rdram, ctx, cur, 0), 2);
    call(func_800A6F54, rdram, ctx, cur);
    moves::set_step(rdram, cur, 4);
}

void end_mover(uint8_t* rdram, xlate_context* ctx, uint32_t cur) {
    moves::let_go(rdram, cur);
    moves::end_move(rdram, ctx, cur);
}

// Step 6: the direction pad swings the pair around the opponent while the
// mover is well off the pad's heading.
void steer(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t opp, uint32_t relation) {
    const uint32_t n = call(func_800A4010, rdram, ctx, held(rdram));
    // Zero and numbers past the end of the heading table both mean no steering. The lower check
    // also means that entry 0 of the table is not read.
    if (n == 0 || n >= rom::kDirectionHeadings.count) {
        return;
    }
    const uint32_t target =
        xlate::rd_u32(rdram, rom::kDirectionHeadings.address + rom::kDirectionHeadings.element_size * n);
    const auto d = static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, heading_of(rdram, cur), target));
    const int32_t size = d < 0 ? -d : d;
    // Nothing turns when the heading is within 226 units of the pad's direction, or 1821 or more
    // away from it. A difference of -300 passes and gives t = -11; one of 200 or 1900 leaves all
    // headings alone.
    if (size < kSteerFrom || size >= kSteerBelow) {
        return;
    }
    const int32_t t = d < 0 ? -kSteerTurn : kSteerTurn;
    // Both participants and the relation between them turn by the same amount, so they keep facing
    // each other as before. Without the change to the relation, keep_at_distance would put the
    // mover back at the old spot and the pair would turn without swinging.
    xlate::write(rdram, cur, R::heading, static_cast<int32_t>(wrapped_sum(rdram, ctx, heading_of(rdram, cur), t)));
    xlate::write(rdram, opp, R::heading, static_cast<int32_t>(wrapped_sum(rdram, ctx, heading_of(rdram, opp), t)));
    const auto h = static_cast<uint32_t>(xlate::read(rdram, relation, PlanarRelation::heading));
    xlate::write(rdram, relation, PlanarRelation::heading, static_cast<int32_t>(wrapped_sum(rdram, ctx, h, t)));
}

// The mover kept at the relation's distance from the opponent along its heading.
void keep_at_distance(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp,
                      uint32_t relation) {
    const uint32_t offset = stack.at(kOffsetSlot);
    // The distance was measured when step 2 ended, so the hold keeps the spacing it began with.
    // The result goes straight into the mover's position and replaces what was there.
    engine::write_vec3f(rdram, offset, {0.0f, 0.0f, xlate::read(rdram, relation, PlanarRelation::distance)});
    call(func_800A000C, rdram, ctx, xlate::address_of(opp, R::x), offset,
         static_cast<uint32_t>(xlate::read(rdram, relation, PlanarRelation::heading)), xlate::address_of(cur, R::x));
}

void hold_frame(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp,
                uint32_t relation) {
    // Once either signal is up, steering and placing stop, although the hold animation still plays
    // to its end. An escape that came first also keeps released from being raised, which decides
    // the opponent's action afterwards.
    const bool over = has_signal(rdram, opp, Signal::released) || has_signal(rdram, opp, Signal::escaped);
    if (!over) {
        if ((held(rdram) & kHoldButton) != 0) {
            steer(rdram, ctx, cur, opp, relation);
            keep_at_distance(rdram, ctx, stack, cur, opp, relation);
        } else {
            raise_signal(rdram, opp, Signal::released);
        }
    }
    if (moves::run_out(rdram, cur)) {
        // The signals are read again instead of using the value from the top, because the button
        // may have come up in this very frame. Otherwise the hold would last one more round of the
        // animation.
        if (has_signal(rdram, opp, Signal::released) || has_signal(rdram, opp, Signal::escaped)) {
            raise_signal(rdram, cur, Signal::hold_ends);
            // The mover goes from +2 to +6 of its block, for example from 0xC78 to 0xC7C when in
            // front of a standing opponent. The opponent adds 1 to this number after it sees
            // hold_ends.
            play(rdram, ctx, cur, animation_of(rdram, cur) + 4, 1);
            moves::set_step(rdram, cur, 7);
        } else {
            call(func_800A1024, rdram, ctx, cur, static_cast<uint32_t>(animation_of(rdram, cur)), 1);
        }
    }
    keep_apart(rdram, ctx, cur, opp, kHoldPush);
}

} // namespace

extern "C" void func_800D1CE8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const auto bits = static_cast<uint16_t>(arg(ctx, 2));
    const uint32_t pad = engine::kPadRecordBlock.at(index_of(rdram, a));
    // With the manual choice on, holding the button is enough for a reversal. This path looks at
    // the pad of a itself, not at the presses passed in, and is tried on each call.
    if ((xlate::read(rdram, kMatchGlobals.address, MatchGlobals::variant_choice) & kManualChoice) != 0 &&
        (xlate::read(rdram, pad, engine::PadRecord::held) & kManualButton) != 0) {
        set_approach(rdram, b, Approach::reversal);
    }
    // Only the first press counts. The pressed bit is set before the contest is tried, so a failed
    // attempt uses up the chance and further presses do not draw again.
    if (!has_approach(rdram, b, Approach::pressed) && (bits & kStruggleButtons) != 0) {
        set_approach(rdram, b, Approach::pressed);
        if (call(func_8009EBF0, rdram, ctx, a, 0, 0) != 0) {
            set_approach(rdram, b, Approach::reversal);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D1CE8, 0x108, func_800D1CE8);

extern "C" void func_800D1B80(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    // The mover's own move is entered first in both outcomes. Only when a reversal is due does the
    // opponent get one too, and the result of 1 or 0 tells decide which branch to take.
    call(func_800A63F8, rdram, ctx, a, index_of(rdram, a), static_cast<uint32_t>(move_number(rdram, a, kMoves)));
    call(func_800A6808, rdram, ctx, a, b, 0);
    if (!has_approach(rdram, a, Approach::reversal) && !has_signal(rdram, b, Signal::escaped)) {
        ctx->r2 = 0;
        return;
    }
    call(func_800A63F8, rdram, ctx, b, index_of(rdram, b), static_cast<uint32_t>(move_number(rdram, a, kReversals)));
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D1B80, 0x168, func_800D1B80);

// Writes the opponent's +0x350 (0x8) and its own.
extern "C" void func_800D09BC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kPlacementFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    // The mask keeps the index between 0 and 3, and it selects the path and the hold relation that
    // belong to the current participant.
    const uint32_t i = moves::current_index(rdram) & 3u;
    const uint32_t relation = kHoldRelations.at(i);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            play(rdram, ctx, cur, has_flag(rdram, cur, FlagsA::first_animation) ? kFirstStart : kStart, 3);
            moves::advance(rdram, cur);
            return;
        case 1:
            choose_place(rdram, ctx, stack, cur, opp, i);
            moves::advance(rdram, cur);
            // The path set up in step 1 gets its first frame at once rather than one call later.
            [[fallthrough]];
        case 2:
            // The animation is checked only after the place and the turn are both done, so a mover
            // that arrives late stays in step 2 until both conditions meet.
            if (placed_and_turned(rdram, ctx, stack, cur, opp, i) && moves::run_out(rdram, cur)) {
                moves::run_again(rdram, cur);
                const uint16_t h = held(rdram);
                // The own-move button wins over the hold button: 0x8020 leads to step 3, 0x20
                // alone to step 5. With neither, the steered bit picks the hold and its absence
                // the own move. A hold begun without the button is released on its first frame in
                // step 6.
                if ((h & kOwnMoveButton) == 0 &&
                    ((h & kHoldButton) != 0 || has_approach(rdram, cur, Approach::steered))) {
                    // The relation must be filled before the hold starts, since steer and
                    // keep_at_distance only work from what it contains.
                    call(func_8009FB94, rdram, ctx, xlate::address_of(opp, R::x), xlate::address_of(cur, R::x),
                         relation);
                    moves::set_step(rdram, cur, 5);
                } else {
                    moves::set_step(rdram, cur, 3);
                }
            }
            return;
        case 3:
            decide(rdram, ctx, stack, cur, opp);
            return;
        case 4:
            push(rdram, ctx, stack, cur, opp, kPush);
            if (moves::last_frame(rdram, cur)) {
                moves::hit_opponent(rdram, ctx, cur, opp);
            }
            // The second check is reached only once the animation has run out. If it gives a
            // nonzero result the step stays at 4 and the ending is tried again on the next call.
            if (moves::run_out(rdram, cur) && call(func_800A7300, rdram, ctx, cur, opp) == 0) {
                end_mover(rdram, ctx, cur);
            }
            return;
        case 5: {
            raise_signal(rdram, cur, Signal::hold);
            const int32_t animation = kHoldAnimations + (has_approach(rdram, cur, Approach::front) ? 0 : 8) +
                                      (has_approach(rdram, cur, Approach::face_down) ? 16 : 0);
            play(rdram, ctx, cur, animation, 0);
            keep_apart(rdram, ctx, cur, opp, kPush);
            if (moves::run_out(rdram, cur)) {
                play(rdram, ctx, cur, animation_of(rdram, cur) + 2, 0);
                moves::set_step(rdram, cur, 6);
            }
            return;
        }
        case 6:
            hold_frame(rdram, ctx, stack, cur, opp, relation);
            return;
        case 7:
            keep_apart(rdram, ctx, cur, opp, kHoldPush);
            if (moves::run_out(rdram, cur)) {
                end_mover(rdram, ctx, cur);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D09BC, 0xBCC, func_800D09BC);

namespace {

// Step 1 on the mover's reversal: this one holds the mover in the pair 0x33/0x34.
void reverse(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t mover) {
    play(rdram, ctx, cur, step_animation(rdram, ctx, cur, 0), 6);
    // The actions swap the roles, and the step numbers belong to the new ones: 4 is where the
    // holder plays its own move and 2 is where the held one is pushed back. The steps are written
    // after the actions so that these values are the ones that remain.
    call(func_800A54B0, rdram, ctx, cur, kHolderAction);
    call(func_800A54B0, rdram, ctx, mover, kHeldAction);
    moves::set_step(rdram, cur, 4);
    moves::set_step(rdram, mover, 2);
    moves::take_lead(rdram, cur, mover);
    // The former mover is pointed at its new holder, so both sides agree on who the other one is.
    xlate::write(rdram, mover, R::opponent, static_cast<int8_t>(index_of(rdram, cur)));
}

void follow(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t mover) {
    change_flags_a(rdram, cur, 0, xlate::bits(FlagsA::guard));
    // Presses are judged before the signals are read, and this runs only in the waiting step. Once
    // a signal has moved the opponent on, a late press can no longer ask for a reversal.
    call(func_800D1CE8, rdram, ctx, cur, mover,
         xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed));
    if (has_signal(rdram, mover, Signal::own_move)) {
        // The receiving animation is taken from the mover's set, so the two halves belong to the
        // same move. With no signal raised the step stays at 1 and the wait goes on.
        play(rdram, ctx, cur, step_animation(rdram, ctx, mover, 1), 6);
        moves::set_step(rdram, cur, 2);
    } else if (has_signal(rdram, mover, Signal::reversal)) {
        reverse(rdram, ctx, cur, mover);
    } else if (has_signal(rdram, mover, Signal::hold)) {
        play(rdram, ctx, cur, animation_of(rdram, mover) + 1, 6);
        moves::set_step(rdram, cur, 3);
    }
}

void struggle(uint8_t* rdram, xlate_context* ctx, uint32_t cur, uint32_t mover) {
    const uint16_t pressed = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed);
    const uint8_t stick = xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_stick);
    // Escaping only raises a signal. The animation still repeats until the mover, having seen it
    // at the end of its own animation, answers with hold_ends.
    if (call(func_800A3EFC, rdram, ctx, cur, pressed, stick) != 0) {
        raise_signal(rdram, cur, Signal::escaped);
    }
    if (moves::run_out(rdram, cur)) {
        if (has_signal(rdram, mover, Signal::hold_ends)) {
            play(rdram, ctx, cur, animation_of(rdram, mover) + 1, 1);
            moves::set_step(rdram, cur, 5);
        } else {
            call(func_800A1024, rdram, ctx, cur, static_cast<uint32_t>(animation_of(rdram, cur)), 1);
        }
    }
    keep_apart(rdram, ctx, cur, mover, kPush);
}

} // namespace

// Writes its own +0x350 (0x10).
extern "C" void func_800D1588(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t mover = moves::opponent(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            moves::advance(rdram, cur);
            [[fallthrough]];
        case 1:
            follow(rdram, ctx, cur, mover);
            return;
        case 2:
            push(rdram, ctx, stack, cur, mover, kKnockDownPush);
            if (moves::run_out(rdram, cur)) {
                call(func_800A1C98, rdram, ctx, cur);
                call(func_800A7944, rdram, ctx, cur);
                call(func_800CBC94, rdram, ctx, mover, cur, 2);
            }
            return;
        case 3:
            keep_apart(rdram, ctx, cur, mover, kPush);
            if (moves::run_out(rdram, cur)) {
                // The mover's number is read at this moment, so it has to be in its holding
                // animation by now for the +1 to give the matching half: 0xC78 for the mover,
                // 0xC79 here.
                play(rdram, ctx, cur, animation_of(rdram, mover) + 1, 0);
                moves::set_step(rdram, cur, 4);
            }
            return;
        case 4:
            struggle(rdram, ctx, cur, mover);
            return;
        case 5:
            keep_apart(rdram, ctx, cur, mover, kPush);
            if (moves::run_out(rdram, cur)) {
                call(func_800A1C98, rdram, ctx, cur);
                // Released is tested first and wins if both signals are up, which happens when the
                // opponent struggles free after the button was let go. It leads to action 0x28 at
                // step 1; an escape alone leads to the rest action.
                if (has_signal(rdram, cur, Signal::released)) {
                    call(func_800A553C, rdram, ctx, cur, kReleasedAction);
                    moves::set_step(rdram, cur, 1);
                } else {
                    change_flags_b(rdram, cur, 0, xlate::bits(FlagsB::walking_blocked));
                    call(func_800A553C, rdram, ctx, cur, moves::kRestAction);
                }
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800D1588, 0x5F8, func_800D1588);
