// The side placement: the mover walks a curved path to the side of its
// opponent it came from (front, a side or the back, turned by two for an
// opponent lying face down), turns to the heading of that side and plays the
// side's animation into the hold 0x31; the opponent follows the mover's
// signals in its +0x350 into the held action 0x32.
#include "game/match/moves/side_placement.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/dispatcher.h"
#include "game/match/geometry.h"
#include "game/match/placement.h"
#include "game/match/placement_records.h"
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

// Two step-driven handlers bring one participant to another and join them in a pair: func_800CEEB8
// takes the mover through steps 0 to 5 and func_800CF584 takes the opponent through steps 0 to 3.
// The mover reports its progress by raising signal bits, and the opponent derives its own
// animation by adding one to the id the mover is playing. func_800CEDD0 supplies the side code,
// which is kept in target_side for the later choice of animations. The path and target heading are
// stored by participant index, so they last from frame to frame, while the stack vectors serve one
// call.
constexpr uint32_t kPlacementFrame = 0x40;
// Each slot holds three floats, 12 bytes: 0x18 to 0x23 and 0x28 to 0x33. They must not overlap
// each other or run past the 0x40 bytes of the frame.
constexpr uint32_t kOffsetSlot = 0x18;
constexpr uint32_t kTargetSlot = 0x28;

// With 2048 for a half turn, a full turn is 4096, so 512 is 45 degrees and 1536 is 135 degrees.
constexpr int32_t kHalfTurn = 2048;
constexpr int32_t kSideFrom = 512;
constexpr int32_t kBackFrom = 1536;
constexpr uint32_t kTurnStep = 0x71;
constexpr float kPush = 4.0f;
constexpr uint32_t kBodyPoints = 0xFFFFE;

constexpr int16_t kFirstStart = 0xBF0;
constexpr int16_t kStart = 0xC6D;
constexpr int16_t kFaceDownTurns = 0xC17;
constexpr int16_t kSideAnimations = 0xC27;
constexpr int16_t kOwnSide1 = 0xC4F;
constexpr int16_t kOwnSide3 = 0xC59;
constexpr int16_t kHold = 0x31;
constexpr int16_t kHeld = 0x32;

// Signals in the opponent's +0x350.
enum class Signal : int16_t { face_down = 0x1, side_animation = 0x2, finished = 0x4 };

void play(uint8_t* rdram, xlate_context* ctx, uint32_t r, int32_t animation, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, r, static_cast<uint32_t>(animation), mode);
}
uint32_t heading_of(const uint8_t* rdram, uint32_t r) {
    return static_cast<uint32_t>(xlate::read(rdram, r, R::heading));
}

// Step 1: the side, the heading to turn to and the curved path to the place.
void choose_place(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp, uint32_t i) {
    // The side is measured once, before the walk, and stored. The animations picked in steps 2 and
    // 4 therefore match the place chosen here even though the mover's position has changed since.
    const auto s = static_cast<int16_t>(
        call(func_800CEDD0, rdram, ctx, opp, static_cast<uint32_t>(xlate::read(rdram, kOpponentHeading))));
    xlate::write(rdram, cur, R::target_side, s);
    moves::SidePlace place = moves::kSidePlaces[s & 3];
    const uint32_t heading = kPlacementHeadings.at(i);
    xlate::write(rdram, heading, WordEntry::value,
                 static_cast<int32_t>(
                     call(func_8009F6FC, rdram, ctx, static_cast<uint32_t>(place.angle), heading_of(rdram, opp))));
    // The side code of an opponent lying face down is already turned by two, so place and heading
    // are turned back by a half turn. Measured side 0 becomes code 2 with place (0, 150) and turn
    // 2048; negated and turned again this gives (0, -150) and turn 0. The mover stays on the side
    // it came from but takes the distance belonging to code 2.
    if (face_down(rdram, opp)) {
        place.x = -place.x;
        place.z = -place.z;
        const auto turned = static_cast<uint32_t>(xlate::read(rdram, heading, WordEntry::value));
        xlate::write(rdram, heading, WordEntry::value,
                     static_cast<int32_t>(call(func_8009F6FC, rdram, ctx, turned, kHalfTurn)));
    }
    const uint32_t offset = stack.at(kOffsetSlot);
    const uint32_t target = stack.at(kTargetSlot);
    engine::write_vec3f(rdram, offset, {place.x, 0.0f, place.z});
    // The offset is rotated by the opponent's own heading, not by the target heading stored above,
    // because the table's places are given in the opponent's frame.
    call(func_800A000C, rdram, ctx, xlate::address_of(opp, R::x), offset, heading_of(rdram, opp), target);
    call(func_800A3390, rdram, ctx, opp, cur, target, kPlacementPaths.at(i));
}

// Step 2: one frame along the path and of the turn; both done counts 2.
int32_t walk_and_turn(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cur, uint32_t opp,
                      uint32_t i) {
    // The stack arguments belong to the next call that reads them. Slot 0 is filled with the body
    // points here and must be cleared again before the turn call below.
    stack.set_argument(rdram, 0, kBodyPoints);
    call(func_800A4924, rdram, ctx, cur, opp, float_word(kPush), kPlacementPaths.at(i));
    const auto placed = static_cast<int16_t>(call(func_800A365C, rdram, ctx, cur, kPlacementPaths.at(i)));
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, 0);
    const auto turned = static_cast<int8_t>(
        call(func_800A56E0, rdram, ctx, cur,
             static_cast<uint32_t>(xlate::read(rdram, kPlacementHeadings.at(i), WordEntry::value)), kTurnStep));
    return placed + turned;
}

// The ids lie ten apart: sides 0 to 3 give 0xC27, 0xC31, 0xC3B and 0xC45, and the two ability
// animations continue the row at 0xC4F and 0xC59. The opponent plays the id plus one, so a changed
// id here also changes the opponent's animation.
int32_t side_animation(const uint8_t* rdram, uint32_t cur) {
    const int16_t s = xlate::read(rdram, cur, R::target_side);
    const uint32_t profile = xlate::read(rdram, cur, R::profile);
    const uint32_t abilities = xlate::read(rdram, profile, ProfileBlock::abilities);
    if (s == 1 && (abilities & xlate::bits(Abilities::own_side_1_placement)) != 0) {
        return kOwnSide1;
    }
    if (s == 3 && (abilities & xlate::bits(Abilities::own_side_3_placement)) != 0) {
        return kOwnSide3;
    }
    return 10 * s + kSideAnimations;
}

} // namespace

// Sorts the signed angle between the participant's heading and the given one into a side code.
// Sizes below 512 give 0, 512 to 1536 inclusive give a side, and 1537 upward gives 2. The sign
// picks the side, so -600 gives 1 and 600 gives 3.
extern "C" void func_800CEDD0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t r = arg(ctx, 0);
    const uint32_t a = arg(ctx, 1);
    const auto d = static_cast<int32_t>(call(func_8009F8A8, rdram, ctx, heading_of(rdram, r), a));
    const auto size = static_cast<int32_t>(call(func_8009F650, rdram, ctx, static_cast<uint32_t>(d)));
    int32_t s = 0;
    if (size > kBackFrom) {
        s = 2;
    } else if (size >= kSideFrom) {
        s = d < 0 ? 1 : 3;
    }
    // Adding two modulo four swaps 0 with 2 and 1 with 3, and keeps the code within the four
    // entries of kSidePlaces.
    if (face_down(rdram, r)) {
        s = (s + 2) & 3;
    }
    ctx->r2 = xlate::n64_reg(s);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CEDD0, 0xE8, func_800CEDD0);

// Writes the opponent's +0x350.
extern "C" void func_800CEEB8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kPlacementFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t opp = moves::opponent(rdram);
    const uint32_t i = moves::current_index(rdram) & 3u;
    switch (moves::step_of(rdram, cur)) {
        case 0:
            play(rdram, ctx, cur, has_flag(rdram, cur, FlagsA::first_animation) ? kFirstStart : kStart, 3);
            moves::advance(rdram, cur);
            return;
        case 1:
            // The path and heading must be stored before the first walk_and_turn, which reads
            // both. Falling through then takes the first stretch of the walk in this same call.
            choose_place(rdram, ctx, stack, cur, opp, i);
            moves::advance(rdram, cur);
            [[fallthrough]];
        case 2:
            // The path, the turn and the starting animation must all be over. If the walk ends
            // first, walk_and_turn goes on being called until the animation has run out.
            if (walk_and_turn(rdram, ctx, stack, cur, opp, i) == 2 && moves::run_out(rdram, cur)) {
                if (face_down(rdram, opp)) {
                    // Ids step by two to leave room for the opponent's: side 3 gives 0xC1D here
                    // and 0xC1E for the opponent.
                    play(rdram, ctx, cur, 2 * xlate::read(rdram, cur, R::target_side) + kFaceDownTurns, 0);
                    raise_signal(rdram, opp, Signal::face_down);
                    moves::set_step(rdram, cur, 3);
                } else {
                    moves::set_step(rdram, cur, 4);
                    moves::run_again(rdram, cur);
                }
            }
            return;
        case 3:
            if (moves::run_out(rdram, cur)) {
                moves::run_again(rdram, cur);
                moves::set_step(rdram, cur, 4);
            }
            return;
        case 4:
            // Signal and animation are both set within this call, so the opponent's handler finds
            // the new animation id when it sees the signal.
            raise_signal(rdram, opp, Signal::side_animation);
            play(rdram, ctx, cur, side_animation(rdram, cur), 0);
            moves::set_step(rdram, cur, 5);
            return;
        case 5:
            call(func_800A4760, rdram, ctx, cur, opp, float_word(kPush), kBodyPoints);
            if (moves::run_out(rdram, cur)) {
                // The opponent waits in its step 3 for this signal, so without it the mover would
                // enter 0x31 while the opponent never took up 0x32.
                raise_signal(rdram, opp, Signal::finished);
                call(func_800A553C, rdram, ctx, cur, kHold);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CEEB8, 0x6CC, func_800CEEB8);

// Reads its own +0x350, which the mover writes.
extern "C" void func_800CF584(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t cur = moves::current(rdram);
    const uint32_t mover = moves::opponent(rdram);
    switch (moves::step_of(rdram, cur)) {
        case 0:
            change_flags_a(rdram, cur, 0, xlate::bits(FlagsA::guard));
            // The side animation is tested first. If both signals are already up, the opponent
            // skips the face-down animation and goes straight to step 2.
            if (has_signal(rdram, cur, Signal::side_animation)) {
                moves::set_step(rdram, cur, 2);
                moves::run_again(rdram, cur);
            } else if (has_signal(rdram, cur, Signal::face_down)) {
                play(rdram, ctx, cur, animation_of(rdram, mover) + 1, 6);
                moves::set_step(rdram, cur, 1);
            }
            return;
        case 1:
            if (moves::run_out(rdram, cur)) {
                call(func_800A1E30, rdram, ctx, cur);
                call(func_800A1C98, rdram, ctx, cur);
                moves::set_step(rdram, cur, 2);
                moves::run_again(rdram, cur);
            }
            return;
        case 2:
            if (has_signal(rdram, cur, Signal::side_animation)) {
                // These handlers do not clear the face-down signal, so it still tells here whether
                // the mover took the face-down route, and it selects the play mode.
                play(rdram, ctx, cur, animation_of(rdram, mover) + 1,
                     has_signal(rdram, cur, Signal::face_down) ? 1 : 6);
                moves::set_step(rdram, cur, 3);
            }
            return;
        case 3:
            if (has_signal(rdram, cur, Signal::finished)) {
                call(func_800A553C, rdram, ctx, cur, kHeld);
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CF584, 0x2DC, func_800CF584);
