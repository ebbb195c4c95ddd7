// Three handlers of the current participant alone: the dazed walk-off to
// the arena side it stands on, a fixed chain of poses each followed by the
// stance it leaves, and the start at the arena's centre.
#include "game/match/walk_off.h"

#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/animation_play.h"
#include "game/match/arena_positions.h"
#include "game/match/dispatcher.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/match/placement_records.h"
#include "game/rom_data.h"
#include "moves/move_frame.h"
#include "state_handler_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using handlers::play;
using R = ParticipantRecord;

namespace {

constexpr uint32_t kPlayOnce = 1;
constexpr uint32_t kPlayFixed = 3;
constexpr uint32_t kPlayHeld = 6;
constexpr uint32_t kPlayStart = 0;
constexpr int16_t kDazed = 0xC6E;
constexpr int16_t kDazedFaceDown = 0xC6F;
constexpr int16_t kRecovery = 0xBE3;
constexpr int16_t kRecoveryFaceDown = 0xBE9;
constexpr int16_t kDazedFrames = 60;
// In the units where a quarter turn is 1024, so about 30 degrees.
constexpr uint32_t kWalkTurn = 341;
constexpr int16_t kAtTheEdge = 0x54;
constexpr uint32_t kSituationWalk = 0;
constexpr int16_t kFirstPose = 0xCF2;
constexpr int16_t kSecondPose = 0xCF7;
constexpr int16_t kThirdPose = 0xCFD;
constexpr float kChainDivisor = 2.0f;
constexpr float kWalkDivisor = 1.0f;
constexpr int16_t kCentreStart = 0xC9A;
constexpr int16_t kCentreStartHeld = 0xC9B;
constexpr uint16_t kDirections = 0xF00;
constexpr int16_t kStandingAction = 1;
// Stance codes run from -1, whose entry lies just before the table's first.
constexpr int32_t kFirstStanceCode = -1;

uint32_t own(const uint8_t* rdram) {
    return moves::current(rdram);
}
// Sets the guard bit and clears nothing: the first mask is the one cleared, the second the one
// set. Both callers do this ahead of their step switch, so the bit is set again on every call,
// whatever the step.
void guard(uint8_t* rdram, uint32_t p) {
    change_flags_a(rdram, p, 0, xlate::bits(FlagsA::guard));
}
int16_t step(const uint8_t* rdram, uint32_t p) {
    return xlate::read(rdram, p, R::step);
}

// The walk's step and heading from the side tables, by the side the
// position lies on.
void start_walk(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    handlers::play_situation(rdram, ctx, p, kSituationWalk, kPlayOnce,
                             float_word(xlate::read(rdram, kOpponentDistance)));
    // The side comes from where the participant stands now, so it is found once, as the walk
    // starts, and not again while the walk moves the position.
    const auto side = static_cast<int16_t>(call(func_800A5D70, rdram, ctx, xlate::address_of(p, R::x)));
    xlate::write(rdram, p, R::target_side, side);
    // The record keeps the side as returned; only the table index is masked, which holds it to
    // 0..3 for both tables below.
    const auto s = static_cast<uint32_t>(side) & 3;
    // Each side has two neighbouring elements, x then z: side 2 starts at element 4 and takes its
    // z from element 5.
    const uint32_t steps = rom::kWalkOffSteps.address + 2 * rom::kWalkOffSteps.element_size * s;
    xlate::write(rdram, p, R::shift_x, xlate::rd_f32(rdram, steps));
    xlate::write(rdram, p, R::shift_z, xlate::rd_f32(rdram, steps + rom::kWalkOffSteps.element_size));
    // The heading waits in the participant's own placement slot, where walk reads it back on each
    // call; start_walk must therefore have run before the first walk.
    xlate::write(rdram, kPlacementSlots.at(index_of(rdram, p)), PlacementSlot::heading,
                 xlate::rd_s32(rdram, rom::kWalkOffHeadings.address + rom::kWalkOffHeadings.element_size * s));
    moves::run_again(rdram, p);
}

// One frame of the walk: turn, move by the stored shift, then correct against the box. The
// correction comes after the move so that it tests the position just reached, and its result
// decides whether the walk ends.
void walk(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t p) {
    const int32_t heading = xlate::read(rdram, kPlacementSlots.at(index_of(rdram, p)), PlacementSlot::heading);
    handlers::turn_toward(rdram, ctx, stack, p, heading, kWalkTurn);
    call(func_800A2490, rdram, ctx, p, xlate::address_of(p, R::shift_x));
    const uint32_t held_back = call(func_800A46F0, rdram, ctx, p, float_word(kWalkDivisor), 0, handlers::kRegionPoints);
    // Only the low half of the result counts. Any nonzero value there hands over to the edge
    // action, the one way out of step 3 within this handler.
    if ((held_back & 0xFFFF) != 0) {
        call(func_800A54B0, rdram, ctx, p, widened(kAtTheEdge));
    }
}

} // namespace

extern "C" void func_800AEE70(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, handlers::kTurnFrame);
    const uint32_t p = own(rdram);
    guard(rdram, p);
    // Read before the switch, so the recovery in step 1 is chosen from the value found before that
    // step clears stance_parity.
    const bool face_down = moves::face_down(rdram, p);
    switch (step(rdram, p)) {
        case 0:
            play(rdram, ctx, p, face_down ? kDazedFaceDown : kDazed, kPlayOnce);
            xlate::write(rdram, p, R::step_counter, kDazedFrames);
            moves::set_step(rdram, p, 1);
            [[fallthrough]];
        case 1: {
            // Step 0 falls through to here, so the first call already takes 60 down to 59. The
            // counter reaches 0 on the 60th call and -1 on the 61st, which starts the recovery;
            // the dazed animation's own length is not tested.
            const auto left = static_cast<int16_t>(xlate::read(rdram, p, R::step_counter) - 1);
            xlate::write(rdram, p, R::step_counter, left);
            if (left < 0) {
                play(rdram, ctx, p, face_down ? kRecoveryFaceDown : kRecovery, kPlayOnce);
                change_flags_b(rdram, p, xlate::bits(FlagsB::stance_parity), 0);
                moves::set_step(rdram, p, 2);
            }
            return;
        }
        case 2:
            if (moves::run_out(rdram, p)) {
                // Runs once, because the step moves on in the same call; the first walk comes with
                // step 3.
                start_walk(rdram, ctx, p);
                moves::set_step(rdram, p, 3);
            }
            return;
        case 3:
            walk(rdram, ctx, stack, p);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800AEE70, 0x3C0, func_800AEE70);

namespace {

// The stance animation of the stance the pose just finished left.
void play_stance(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    // The stance is read as a signed byte, so 0xFF means -1.
    const int32_t code = static_cast<int8_t>(xlate::read(rdram, p, R::stance));
    const int32_t k = code - kFirstStanceCode;
    // k is the code plus one, so the accepted codes run from -1 (k = 0) to count - 1 (k = count).
    // Outside that nothing is played, but the caller still moves to its next step.
    if (k < 0 || k > static_cast<int32_t>(rom::kGroundAnimations.count)) {
        // One message for the whole run of the program; later bad stances are skipped silently.
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fprintf(stderr, "[brx] fixed chain: stance %d has no animation; none played\n", code);
        }
        return;
    }
    // For code -1 the offset wraps as an unsigned word and the sum comes out two bytes below the
    // table, at the entry before its first.
    const uint32_t at = rom::kGroundAnimations.address + static_cast<uint32_t>(2 * code);
    play(rdram, ctx, p, static_cast<int16_t>(xlate::rd_u16(rdram, at)), kPlayOnce);
}
// Does nothing until the animation has run out. The two calls are then made once, before the step
// changes, and the stance is read only in the following step, after both.
void pose_finished(uint8_t* rdram, xlate_context* ctx, uint32_t p, int16_t next) {
    if (moves::run_out(rdram, p)) {
        call(func_800A1C98, rdram, ctx, p);
        call(func_800A1E30, rdram, ctx, p);
        moves::set_step(rdram, p, next);
        moves::run_again(rdram, p);
    }
}

} // namespace

// The correction and both flags are applied on every call, before the step is looked at, so they
// go on in step 7, which has no case of its own.
extern "C" void func_800B0350(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = own(rdram);
    handlers::correct_box(rdram, ctx, p, kChainDivisor, handlers::kAllPoints);
    guard(rdram, p);
    change_flags_b(rdram, p, 0, xlate::bits(FlagsB::can_be_taken));
    switch (step(rdram, p)) {
        case 0:
            play(rdram, ctx, p, kFirstPose, kPlayFixed);
            moves::set_step(rdram, p, 1);
            return;
        case 1:
            pose_finished(rdram, ctx, p, 2);
            return;
        case 2:
            play_stance(rdram, ctx, p);
            moves::set_step(rdram, p, 3);
            return;
        case 3:
            // No run_out test here: the stance animation begun in step 2 is replaced on the
            // handler's next step, not played to its end.
            play(rdram, ctx, p, kSecondPose, kPlayHeld);
            moves::set_step(rdram, p, 4);
            return;
        case 4:
            // The second pose leads straight into the third, without pose_finished and without a
            // stance between them; both follow only after the third.
            if (moves::run_out(rdram, p)) {
                play(rdram, ctx, p, kThirdPose, kPlayHeld);
                moves::set_step(rdram, p, 5);
            }
            return;
        case 5:
            pose_finished(rdram, ctx, p, 6);
            return;
        case 6:
            play_stance(rdram, ctx, p);
            moves::set_step(rdram, p, 7);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B0350, 0x350, func_800B0350);

extern "C" void func_800B06A0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = own(rdram);
    switch (step(rdram, p)) {
        case 0:
            // Only x and z are reset; the height stays as it was.
            xlate::write(rdram, p, R::x, 0.0f);
            xlate::write(rdram, p, R::z, 0.0f);
            xlate::write(rdram, p, R::heading, 0);
            // Any one of the four direction bits is enough. They are looked at in this step alone,
            // so a later press or release does not change the animation.
            play(rdram, ctx, p, (handlers::held(rdram) & kDirections) != 0 ? kCentreStartHeld : kCentreStart,
                 kPlayStart);
            moves::set_step(rdram, p, 1);
            return;
        case 1:
            if (moves::run_out(rdram, p)) {
                call(func_800A553C, rdram, ctx, p, widened(kStandingAction));
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B06A0, 0x120, func_800B06A0);
