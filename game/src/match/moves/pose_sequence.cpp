// The entrances: a participant waits in its own pose until the match-state
// bits let its entrance start, then the pose sequence focuses the camera on
// it, shows its name callout and plays two poses of its own move set; any
// pad's A, B or START cuts the sequence short, START ending every entrance.
// The sequence ends back in the waiting pose's loop with its entrance-done
// bits raised; the start of the match releases the waiting pose.
#include "game/match/moves/pose_sequence.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/entities.h"
#include "game/engine/pads_records.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/camera_records.h"
#include "game/match/dispatcher.h"
#include "game/match/match_text.h"
#include "game/match/move_selection.h"
#include "game/match/moves/setup_routines.h"
#include "game/rom_data.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::PadButtons;
using R = ParticipantRecord;

namespace {

constexpr int16_t kFirstPose = 0x93;
constexpr int16_t kWaitingPose = 0x92;
// Both poses, and the standing animation that replaces them at the release, play in this mode.
constexpr uint32_t kPoseMode = 3;
constexpr uint32_t kAllPoints = 0xFFFFE;
constexpr int16_t kStandingAction = 0x01;
constexpr int16_t kCornerWaitAction = 0x70;
constexpr int16_t kPoseSequenceAction = 0x74;
constexpr uint16_t kFocusHeld = 0x21;
constexpr uint16_t kFocusPosing = 0x22;
constexpr int16_t kFocusFrames = 31;
constexpr int16_t kLeastPoseFrames = 90;
// One below kLastFrames on purpose: a cut writes 15, step 3 counts it to 16 in the same frame, and
// the sequence ends at once.
constexpr int16_t kCutFrame = 15;
constexpr int16_t kLastFrames = 16;
constexpr int32_t kNoCallout = -1;
constexpr uint16_t kCutButtons = xlate::bits(PadButtons::a) | xlate::bits(PadButtons::b);
constexpr uint16_t kEveryEntranceDone =
    xlate::bits(StartBits::entrance_done_0) | xlate::bits(StartBits::entrance_done_1) |
    xlate::bits(StartBits::entrance_done_2) | xlate::bits(StartBits::entrance_done_3);

uint16_t table_entry(const uint8_t* rdram, const rom::RomData& table, uint32_t i) {
    // Entries are two bytes wide and the mask keeps the index within four of them: i = 2 reads at
    // offset 4.
    return xlate::rd_u16(rdram, table.address + 2 * (i & 3));
}

uint16_t start_bits(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchGlobals.address, MatchGlobals::start_bits);
}
void raise_start_bits(uint8_t* rdram, uint16_t bits) {
    // The new bits are ORed into the current ones, so bits raised for other participants survive.
    xlate::write(rdram, kMatchGlobals.address, MatchGlobals::start_bits,
                 static_cast<uint16_t>(start_bits(rdram) | bits));
}

void focus(uint8_t* rdram, uint32_t i, uint16_t code) {
    // The participant's table entry and the phase code share one cue word. Steps 1 to 3 write it
    // anew on every frame.
    const auto cue = static_cast<int16_t>(table_entry(rdram, rom::kFocusCodes, i) | code);
    xlate::write(rdram, kCameraRecord.address, CameraRecord::cue, cue);
}

int16_t counter(const uint8_t* rdram, uint32_t p) {
    return xlate::read(rdram, p, R::step_counter);
}
int16_t count(uint8_t* rdram, uint32_t p) {
    // The value after the increment is returned, so a counter cleared to 0 gives 1 on its first
    // counted frame and an equality test against 31 passes on the 31st.
    const auto n = static_cast<int16_t>(counter(rdram, p) + 1);
    xlate::write(rdram, p, R::step_counter, n);
    return n;
}

// Own move `k`'s first animation, held in a loop.
void play_own_pose(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t i, int16_t k) {
    // The selection must come first, because func_800A2400 takes its animation from the
    // participant's selected move.
    call(func_800A63F8, rdram, ctx, p, i, widened(k));
    const auto id = static_cast<int16_t>(call(func_800A2400, rdram, ctx, p, 0));
    play_animation(rdram, ctx, p, id, kPoseMode);
}

// A press on any port cuts the sequence to its last frame; START also ends
// every other entrance.
void read_cut(uint8_t* rdram, uint32_t p) {
    // All ports are read even after a press is found, so a START on a later port still counts when
    // an earlier one pressed A.
    for (uint32_t k = 0; k < engine::kPortCount; k++) {
        const uint16_t pressed = xlate::read(rdram, engine::kPadRecordBlock.at(k), engine::PadRecord::pressed);
        if ((pressed & xlate::bits(PadButtons::start)) != 0) {
            // With every done bit up, wait() refuses to start the entrances that have not yet run.
            raise_start_bits(rdram, kEveryEntranceDone);
        } else if ((pressed & kCutButtons) == 0) {
            continue;
        }
        // Counter and step are set together: step 3 tests for exactly 16, so it must be entered
        // with a counter that can still reach it.
        xlate::write(rdram, p, R::step_counter, kCutFrame);
        moves::set_step(rdram, p, 3);
    }
}

void keep_in_box(uint8_t* rdram, xlate_context* ctx, uint32_t p) {
    // The third argument is a float passed as its bit pattern in an integer word.
    call(func_800A46F0, rdram, ctx, p, float_word(8.0f), 0, kAllPoints);
}

void mark_posing(uint8_t* rdram, uint32_t p) {
    change_flags_a(rdram, p, 0, xlate::bits(FlagsA::cpu_paused));
}

} // namespace

extern "C" void func_800E5AB0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = moves::current(rdram);
    const uint32_t i = moves::current_index(rdram);
    mark_posing(rdram, p);
    // The cut is read before the step is, so a press in any step takes effect in this frame's
    // switch.
    read_cut(rdram, p);
    keep_in_box(rdram, ctx, p);
    switch (moves::step_of(rdram, p)) {
        case 0:
            xlate::write(rdram, p, R::step_counter, int16_t{0});
            moves::set_step(rdram, p, 1);
            return;
        case 1:
            focus(rdram, i, kFocusHeld);
            // The focus is held for 31 frames before the name and the first pose appear.
            if (count(rdram, p) == kFocusFrames) {
                call(func_800996CC, rdram, ctx, i);
                play_own_pose(rdram, ctx, p, i, kFirstPose);
                // The id is kept after the pose has started, so that step 2 can tell the first
                // pose from the one that follows it.
                xlate::write(rdram, kKeptPose.at(i), HalfEntry::value, moves::animation_of(rdram, p));
                xlate::write(rdram, p, R::step_counter, int16_t{0});
                moves::set_step(rdram, p, 2);
            }
            return;
        case 2: {
            focus(rdram, i, kFocusPosing);
            const int16_t n = count(rdram, p);
            const int16_t kept = xlate::read(rdram, kKeptPose.at(i), HalfEntry::value);
            // Leaving needs both more than 90 frames and an animation other than the first pose.
            // If the first pose runs out on frame 60, the waiting pose plays and the step ends on
            // frame 91; if it runs out on frame 120, the waiting pose starts then and the step
            // ends on frame 121. A waiting pose that runs out before frame 91 is started again.
            if (n <= kLeastPoseFrames || moves::animation_of(rdram, p) == kept) {
                if (moves::run_out(rdram, p)) {
                    play_own_pose(rdram, ctx, p, i, kWaitingPose);
                }
                return;
            }
            call(func_800996CC, rdram, ctx, kNoCallout);
            xlate::write(rdram, p, R::step_counter, int16_t{0});
            moves::set_step(rdram, p, 3);
            return;
        }
        case 3:
            focus(rdram, i, kFocusHeld);
            // Reached in the normal way the counter starts at 0 and this takes 16 frames; after a
            // cut it starts at 15 and passes immediately.
            if (count(rdram, p) == kLastFrames) {
                // Only this participant's bit is raised, which keeps wait() from starting the same
                // entrance again.
                raise_start_bits(rdram, table_entry(rdram, rom::kEntranceDoneBits, i));
                // Step 2 has already taken the callout down on the normal path, but a cut skips
                // that, so it is repeated here.
                call(func_800996CC, rdram, ctx, kNoCallout);
                call(func_800A54B0, rdram, ctx, p, kActionStart);
                moves::set_step(rdram, p, 1); // the waiting pose's loop, its animation playing on
            }
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E5AB0, 0x4C0, func_800E5AB0);

namespace {

// The waiting pose's loop: the entity's updates, then the release once the
// match starts, or the entrance once it may start and has not run.
void wait(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t i) {
    keep_in_box(rdram, ctx, p);
    // These two updates are independent of each other and of the start bits, and run on every
    // frame of the wait while their flags are up.
    if (has_flag(rdram, p, FlagsA::carried_status)) {
        call(func_8000BA20, rdram, ctx, i);
    }
    if (has_flag(rdram, p, FlagsB::special_condition)) {
        call(func_8000C6A0, rdram, ctx, i);
    }
    const uint16_t bits = start_bits(rdram);
    // The release is tested before the entrance, so once the match may start, an entrance that has
    // not run is skipped.
    if ((bits & xlate::bits(StartBits::entrances_done)) != 0) {
        call(func_800C9680, rdram, ctx, p);
        // Partners are the index pairs 0 and 1, 2 and 3. Under the teams rule the odd one of each
        // pair goes to its corner and the even one takes the standing action.
        if (teams_rule(rdram) && (i == 1 || i == 3)) {
            call(func_800A54B0, rdram, ctx, p, kCornerWaitAction);
            return;
        }
        // The opponent's distance takes part in the choice of the standing animation and is passed
        // on as the float's bit pattern.
        const uint32_t distance = float_word(xlate::read(rdram, kOpponentDistance));
        const auto id = static_cast<int16_t>(call(func_800A1EEC, rdram, ctx, p, 1, distance));
        play_animation(rdram, ctx, p, id, kPoseMode);
        call(func_800A54B0, rdram, ctx, p, kStandingAction);
        return;
    }
    // Both conditions concern this participant's own bits: its done bit must be down and its start
    // bit up.
    if ((bits & table_entry(rdram, rom::kEntranceDoneBits, i)) == 0 &&
        (bits & table_entry(rdram, rom::kEntranceStartBits, i)) != 0) {
        call(func_800A54B0, rdram, ctx, p, kPoseSequenceAction);
    }
}

} // namespace

extern "C" void func_800E57A0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t p = moves::current(rdram);
    const uint32_t i = moves::current_index(rdram);
    mark_posing(rdram, p);
    switch (moves::step_of(rdram, p)) {
        case 0:
            // Done once on a fresh entry; falling through starts the pose on the same frame.
            call(func_800A0E30, rdram, ctx, p);
            moves::set_step(rdram, p, 1);
            [[fallthrough]];
        case 1:
            // A finished pose sequence comes back in at this step, so it skips the call in step 0
            // and only has its waiting pose started again.
            play_own_pose(rdram, ctx, p, i, kWaitingPose);
            moves::set_step(rdram, p, 2);
            return;
        case 2:
            wait(rdram, ctx, p, i);
            return;
        default:
            return;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E57A0, 0x310, func_800E57A0);
