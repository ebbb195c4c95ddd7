// The entrance poses: the pose sequence cut by A, B or START on any port in
// the same call (START alone raising every entrance's done bit), its camera
// codes and callouts by step, the waiting pose's release by the match start
// and by its entrance's bits, and two entrances frame by frame through the
// real match control from the opening to the running match.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_fixture.h"
#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads.h"
#include "game/engine/pads_records.h"
#include "game/match/action_records.h"
#include "game/match/camera_records.h"
#include "game/match/layer_records.h"
#include "game/match/participant_records.h"
#include "game/match/phases.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::kMatchRules;
using engine::kPadRecordBlock;
using engine::MatchRules;
using engine::PadRecord;
using G = MatchGlobals;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kG = kMatchGlobals.address;
constexpr int16_t kWaiting = 0x00, kStanding = 0x01, kCornerWait = 0x70, kPoses = 0x74;
// Three different animation ids, so a test can tell from the record alone which pose was started.
constexpr int16_t kFirstPose = 0xC80, kWaitingPose = 0xC81, kReleasePose = 0xC82;
// The step animation tables hold an id less this base, as a signed halfword: 0xC80 is 3200 and is
// stored as -258.
constexpr int16_t kStepAnimationBase = 3458;
constexpr uint32_t kWaitingPoseRoutine = 0x800E57A0, kPoseSequence = 0x800E5AB0;
constexpr uint16_t kA = 0x8000, kB = 0x4000, kStart = 0x1000;
// A marker put in a body point radius beforehand; if it is gone after a call, the radii were
// written.
constexpr float kUntouched = 123.0f;

// Gives 0x04, 0x08, 0x10 and 0x20 for the four participants, together the 0x3C that START raises.
uint16_t done_bit(uint32_t i) {
    return static_cast<uint16_t>(0x04 << i);
}
// Gives 0x40, 0x80, 0x100 and 0x200, directly above the done bits, so the two groups share one
// halfword without overlapping.
uint16_t start_bit(uint32_t i) {
    return static_cast<uint16_t>(0x40 << i);
}
// The participant is in the high byte, which leaves the low byte for the shot: participant 1 with
// 0x21 gives 0x221.
uint16_t focus_code(uint32_t i) {
    return static_cast<uint16_t>(0x100 * (i + 1));
}

// Runs the waiting pose and the pose sequence for real on planted tables. The two actions that the
// waiting pose releases into are stubs.
class PoseSequence : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kPoses);
        write(ram, kActionTable.at(static_cast<uint32_t>(kWaiting)), ActionEntry::function, 0x800B02D8u);
        write(ram, kActionTable.at(static_cast<uint32_t>(kPoses)), ActionEntry::function, 0x800B0300u);
        // Standing and the corner wait do nothing here, so a released participant stays at the
        // action and step it was given and the test can read them.
        use_routine(kStanding, 0, [](uint8_t*, xlate_context*) {});
        use_routine(kCornerWait, 1, [](uint8_t*, xlate_context*) {});
        plant_tables();
        // The first pose's 40 frames end well inside the 91 frames of step 2, so an entrance
        // played from the start reaches the second pose before the step closes.
        animation(kFirstPose, 40);
        animation(kWaitingPose, 20);
        animation(kReleasePose, 10);
    }
    // The entrance tables the match's data holds, the own moves 0x93 and
    // 0x92 of every set on step animations of their own, and the release
    // pose of the situation table.
    void plant_tables() {
        // The tables are halfwords, hence the factor 2. Move 0x93 begins at step 10 and 0x92 at
        // step 12, the two entries that receive the first pose and the waiting pose below.
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * 0x93, 10);
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * 0x92, 12);
        for (uint32_t i = 0; i < kParticipants; i++) {
            ram.set_u16(rom::kFocusCodes.address + 2 * i, focus_code(i));
            ram.set_u16(rom::kEntranceDoneBits.address + 2 * i, done_bit(i));
            ram.set_u16(rom::kEntranceStartBits.address + 2 * i, start_bit(i));
            write(ram, kStepAnimations.at(i), StepAnimationTable::step, 10,
                  static_cast<int16_t>(kFirstPose - kStepAnimationBase));
            write(ram, kStepAnimations.at(i), StepAnimationTable::step, 12,
                  static_cast<int16_t>(kWaitingPose - kStepAnimationBase));
        }
        // Fills the whole table with one id, so the release pose comes out whichever entry is
        // looked up; the tests therefore do not show which entry that was.
        for (uint32_t k = 0; k < rom::kSituationAnimations.count; k++) {
            ram.set_u16(rom::kSituationAnimations.address + 2 * k, static_cast<uint16_t>(kReleasePose));
        }
    }
    // Drops a participant into the middle of a sequence, so a row can test one frame without
    // playing those before it.
    void in_step(uint32_t i, int16_t action, int16_t step, int16_t counter) {
        write(ram, record(i), R::action, action);
        write(ram, record(i), R::step, step);
        write(ram, record(i), R::step_counter, counter);
    }
    // Writes the port's pressed buttons straight into the pad records and clears the other ports,
    // so an earlier press cannot cut a later sequence.
    void press(uint32_t port, uint16_t buttons) {
        for (uint32_t k = 0; k < engine::kPortCount; k++) {
            write(ram, kPadRecordBlock.at(k), PadRecord::pressed, k == port ? buttons : uint16_t{0});
        }
    }
    // The routine's own calls, through the lookup: by name its callers'
    // tests only note it.
    void run_as(uint32_t i, uint32_t routine) {
        // The routine gets no arguments and works on the current participant, so this has to be
        // written before the call. i ^ 1 pairs 0 with 1 and 2 with 3.
        brx::test::write_current(ram, static_cast<int>(i), static_cast<int>(i ^ 1));
        xlate::test::call(xlate::get_function(routine), ram, regs());
    }
    int16_t action(uint32_t i) { return read(ram, record(i), R::action); }
    int16_t step(uint32_t i) { return read(ram, record(i), R::step); }
    int16_t counter(uint32_t i) { return read(ram, record(i), R::step_counter); }
    int16_t animation_of(uint32_t i) { return read(ram, record(i), R::animation); }
    uint16_t start_bits() { return read(ram, kG, G::start_bits); }
    int16_t cue() { return read(ram, kCameraRecord.address, CameraRecord::cue); }
    int16_t callout() { return read(ram, kCallout.address, CalloutState::shown); }
};

TEST_F(PoseSequence, APressOnAnyPortEndsItInTheSameCallAndStartEndsEveryEntrance) {
    for (uint32_t port = 0; port < engine::kPortCount; port++) {
        for (const uint16_t button : {kA, kB, kStart}) {
            SCOPED_TRACE("port " + std::to_string(port) + " button " + std::to_string(button));
            in_step(1, kPoses, 1, 5);
            // The previous turn left the done bits raised and the callout at -1; without this
            // reset the checks below could pass on old values.
            write(ram, kG, G::start_bits, uint16_t{0});
            write(ram, kCallout.address, CalloutState::shown, int16_t{1});
            press(port, button);
            run_as(1, kPoseSequence);
            EXPECT_EQ(action(1), kWaiting);
            EXPECT_EQ(step(1), 1) << "the waiting pose's loop";
            // Participant 1's own bit is 0x08. A and B raise only that one, while START gives
            // 0x3C, the done bits of all four, including those whose entrance never began.
            EXPECT_EQ(start_bits(), done_bit(1) | (button == kStart ? 0x3C : 0));
            EXPECT_EQ(callout(), -1);
            // The camera code is still written in the call that ends the sequence.
            EXPECT_EQ(cue(), focus_code(1) | 0x21);
        }
    }
    // Other buttons do not cut it.
    in_step(1, kPoses, 1, 5);
    write(ram, kG, G::start_bits, uint16_t{0});
    press(2, 0x2000 | 0x0800 | 0x0010);
    run_as(1, kPoseSequence);
    EXPECT_EQ(action(1), kPoses);
    EXPECT_EQ(step(1), 1);
    // The counter going from 5 to 6 shows that an ordinary frame of the step was played.
    EXPECT_EQ(counter(1), 6);
    EXPECT_EQ(start_bits(), 0);
}

TEST_F(PoseSequence, TheStepsFocusTheCameraShowTheCalloutAndPlayTheTwoPoses) {
    struct Case {
        const char* name;
        int16_t step, counter, animation, frames_left;
        // A wanted callout of 0 stands for the participant's own index, and 5 is the value set
        // beforehand, meaning untouched. In the same way cue_bits of 0x7 means that the camera
        // code was left alone.
        int16_t want_step, want_counter, want_animation, want_callout, cue_bits;
    };
    // The counter is raised before it is compared: step 1 ends when 30 becomes 31, and step 2 when
    // 90 becomes 91. Step 2 also needs the second pose to be playing already, so the rows at 95
    // stay in it with 96, even the one that changes the pose in that frame.
    const Case cases[] = {
        {"step 0 sets the counter", 0, 7, -1, 0, 1, 0, -1, 5, 0x7},
        {"the focus before the callout", 1, 3, -1, 0, 1, 4, -1, 5, 0x21},
        {"the 31st frame: callout and first pose", 1, 30, -1, 0, 2, 0, kFirstPose, 0, 0x21},
        {"the first pose runs on", 2, 95, kFirstPose, 3, 2, 96, kFirstPose, 5, 0x22},
        {"the first pose run out: the second", 2, 95, kFirstPose, 0, 2, 96, kWaitingPose, 5, 0x22},
        {"the second pose before frame 91", 2, 89, kWaitingPose, 4, 2, 90, kWaitingPose, 5, 0x22},
        {"the second pose past frame 90 ends it", 2, 90, kWaitingPose, 4, 3, 0, kWaitingPose, -1, 0x22},
        {"the last frames", 3, 2, kWaitingPose, 4, 3, 3, kWaitingPose, 5, 0x21},
    };
    for (uint32_t i = 0; i < 2; i++) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(i) + " " + c.name);
            in_step(i, kPoses, c.step, c.counter);
            // Rows that start in step 2 or 3 skip the frame that starts the first pose, so its id
            // is supplied here. No step may change it.
            write(ram, kKeptPose.at(i), HalfEntry::value, kFirstPose);
            write(ram, record(i), R::animation, c.animation);
            write(ram, record(i), R::frames_left, c.frames_left);
            write(ram, kCallout.address, CalloutState::shown, int16_t{5});
            write(ram, kCameraRecord.address, CameraRecord::cue, int16_t{7});
            // Clears all ports, since any A, B or START would end the sequence instead of playing
            // the step.
            press(0, 0);
            run_as(i, kPoseSequence);
            EXPECT_EQ(step(i), c.want_step);
            EXPECT_EQ(counter(i), c.want_counter);
            EXPECT_EQ(animation_of(i), c.want_animation);
            EXPECT_EQ(callout(), c.want_callout == 0 ? static_cast<int16_t>(i) : c.want_callout);
            EXPECT_EQ(cue(), c.cue_bits == 0x7 ? 0x7 : (focus_code(i) | c.cue_bits));
            EXPECT_EQ(action(i), kPoses);
            EXPECT_EQ(read(ram, kKeptPose.at(i), HalfEntry::value), kFirstPose);
            // The CPU stays paused in every step of the sequence, step 0 included.
            EXPECT_NE(read(ram, record(i), R::flags_a) & xlate::bits(FlagsA::cpu_paused), 0u);
        }
    }
}

TEST_F(PoseSequence, TheWaitingPoseIsReleasedByTheStartOrByItsOwnEntrance) {
    struct Rules {
        const char* name;
        uint16_t a, b;
    };
    const Rules rules[] = {{"singles", 0x100, 0}, {"teams", 0x200, 0}, {"teams, all four active", 0x200, 0x40}};
    for (const Rules& r : rules) {
        write(ram, kMatchRules.address, MatchRules::type_a, r.a);
        write(ram, kMatchRules.address, MatchRules::type_b, r.b);
        for (uint32_t i = 0; i < kParticipants; i++) {
            SCOPED_TRACE(std::string{r.name} + " " + std::to_string(i));
            // Only under the teams rule without the all-four-active bit do participants 1 and 3 go
            // to the corner wait. In the other two sets of rules all four stand.
            const bool to_corner = r.a == 0x200 && r.b == 0 && (i & 1) != 0;
            // Step 2 is the loop of the waiting pose, where the start bits are looked at.
            in_step(i, kWaiting, 2, 0);
            write(ram, record(i), R::animation, kWaitingPose);
            // 0x01 alone releases everyone: no start or done bit of the participant itself is set.
            write(ram, kG, G::start_bits, uint16_t{0x01});
            write(ram, kBodyPointRadii.at(i), BodyPointRadii::radius, 1, kUntouched);
            run_as(i, kWaitingPoseRoutine);
            EXPECT_EQ(action(i), to_corner ? kCornerWait : kStanding);
            // The release pose belongs to standing; a participant sent to the corner does not get
            // it here.
            EXPECT_EQ(animation_of(i) == kReleasePose, !to_corner);
            EXPECT_NE(read(ram, kBodyPointRadii.at(i), BodyPointRadii::radius, 1), kUntouched) << "the radii";
        }
    }
    struct Bits {
        const char* name;
        uint16_t bits;
        int16_t want;
    };
    for (uint32_t i = 0; i < kParticipants; i++) {
        // The start bit counts only while the done bit is clear. For participant 1, 0x80 begins
        // the poses, 0x88 keeps it waiting because its entrance is over, and 0x40 belongs to
        // participant 0.
        const Bits cases[] = {
            {"its start bit", start_bit(i), kPoses},
            {"its start and done bits", static_cast<uint16_t>(start_bit(i) | done_bit(i)), kWaiting},
            {"another's start bit", start_bit(i ^ 1), kWaiting},
            {"no bit", 0, kWaiting},
        };
        for (const Bits& c : cases) {
            SCOPED_TRACE(std::to_string(i) + " " + c.name);
            in_step(i, kWaiting, 2, 0);
            write(ram, kG, G::start_bits, c.bits);
            write(ram, kBodyPointRadii.at(i), BodyPointRadii::radius, 1, kUntouched);
            run_as(i, kWaitingPoseRoutine);
            EXPECT_EQ(action(i), c.want);
            // Going into the poses leaves the radii as they were; only the release by the match
            // start writes them.
            EXPECT_EQ(read(ram, kBodyPointRadii.at(i), BodyPointRadii::radius, 1), kUntouched);
            // Entering the poses starts them at step 0, while a participant that keeps waiting
            // stays in step 2.
            EXPECT_EQ(step(i), c.want == kWaiting ? 2 : 0);
        }
    }
}

TEST_F(PoseSequence, TheWaitingPoseStartsItsPoseInItsFirstCallAndUpdatesTheEntity) {
    in_step(0, kWaiting, 0, 0);
    // A different animation beforehand, so that finding the waiting pose afterwards proves that
    // this call started it.
    write(ram, record(0), R::animation, kFirstPose);
    write(ram, kG, G::start_bits, uint16_t{0});
    run_as(0, kWaitingPoseRoutine);
    EXPECT_EQ(step(0), 2);
    EXPECT_EQ(animation_of(0), kWaitingPose);
    front_end::test::reset_trace();
    front_end::test::record_only({0x8000C6A0});
    // With this bit set, the call in the loop is expected to reach 0x8000C6A0 exactly once, with 0
    // as its first argument.
    write(ram, record(0), R::flags_b, xlate::bits(FlagsB::special_condition));
    run_as(0, kWaitingPoseRoutine);
    std::vector<uint32_t> tints;
    for (const front_end::test::TracedCall& c : front_end::test::trace()) {
        if (c.address == 0x8000C6A0) {
            tints.push_back(c.a0);
        }
    }
    EXPECT_EQ(tints, std::vector<uint32_t>{0});
}

// Two entrances through the match control from the set-up: the opening's
// 31 frames, participant 1's entrance and then 0's, each 31 frames of focus,
// 91 of the two poses and 16 to its end, the start's 16 frames, and the
// release of both into standing. A line is a frame where something changed.
class Entrances : public PoseSequence {
protected:
    void SetUp() override {
        // Has to come first, because the rules, the phase and the traced calls below are set on
        // top of the pose fixture.
        PoseSequence::SetUp();
        free_effect_slots(ram);
        front_end::test::record_only({0x8000DE1C});
        // Only the first two positions are filled, which is why the state lines follow
        // participants 0 and 1.
        brx::test::write_player_setup(
            ram, {brx::test::PositionValues{0x101, 1}, brx::test::PositionValues{0x102, 2}, {}, {}});
        write(ram, kMatchRules.address, MatchRules::type_a, uint16_t{0x100});
        write(ram, kMatchRules.address, MatchRules::type_b, uint16_t{0});
        // Phase 0 makes the match control begin at its set-up, which puts both into the waiting
        // pose in frame 1.
        write(ram, kG, G::phase, uint8_t{0});
    }
    void game_frame() {
        xlate::test::call(func_8000544C, ram, regs());
        xlate::test::call(func_800B099C, ram, regs());
    }
    // All numbers are decimal: action 0x74 reads 116, and bits 200 are 0x80, 0x40 and 0x08.
    std::string state() {
        std::string s = "p" + std::to_string(read(ram, kG, G::phase)) + " bits " + std::to_string(start_bits());
        for (uint32_t i = 0; i < 2; i++) {
            s += " | " + std::to_string(i) + ": " + std::to_string(action(i)) + "/" + std::to_string(step(i));
        }
        return s;
    }
    std::vector<std::string> run(int count) {
        std::vector<std::string> changes;
        // Starts empty, so the first frame of each run is listed even if nothing changed in it.
        // Frame numbers also start again at 1 with each run.
        std::string last;
        for (int f = 1; f <= count; f++) {
            game_frame();
            const std::string now = state();
            if (now != last) {
                changes.push_back("f" + std::to_string(f) + " " + now);
                last = now;
            }
        }
        return changes;
    }
};

TEST_F(Entrances, TwoEntrancesRunFromTheOpeningIntoTheMatch) {
    // Start bits: 0x80 and 0x40 allow 1 and 0, 0x08 and 0x04 are their ends,
    // 0x01 all done, 0x02 the match started. Actions 0 waiting, 116 (0x74)
    // the poses, 1 standing.
    const std::vector<std::string> want = {
        "f1 p1 bits 0 | 0: 0/2 | 1: 0/2",       // the set-up's step: the waiting pose
        "f32 p2 bits 0 | 0: 0/2 | 1: 0/2",      // after 31 opening frames
        "f33 p2 bits 128 | 0: 0/2 | 1: 116/0",  // 1 may enter
        "f34 p2 bits 128 | 0: 0/2 | 1: 116/1",  // 31 frames of focus
        "f65 p2 bits 128 | 0: 0/2 | 1: 116/2",  // the callout and the first pose
        "f156 p2 bits 128 | 0: 0/2 | 1: 116/3", // 91 frames of the two poses
        "f172 p2 bits 136 | 0: 0/2 | 1: 0/1",   // 16 frames to the end
        "f173 p2 bits 200 | 0: 116/0 | 1: 0/2", // 0 may enter, 1 waits again
        "f174 p2 bits 200 | 0: 116/1 | 1: 0/2", //
        "f205 p2 bits 200 | 0: 116/2 | 1: 0/2", //
        "f296 p2 bits 200 | 0: 116/3 | 1: 0/2", //
        "f312 p2 bits 204 | 0: 0/1 | 1: 0/2",   //
        "f313 p4 bits 205 | 0: 0/2 | 1: 1/0",   // all done: 1 released, 0 back in its loop
        "f314 p4 bits 205 | 0: 1/0 | 1: 1/0",   // 0 released
        "f329 p5 bits 207 | 0: 1/0 | 1: 1/0",   // 16 frames later the match starts
    };
    // Goes on for 31 frames after the last expected line, so a further change would add a line and
    // fail.
    EXPECT_EQ(run(360), want);
}

TEST_F(Entrances, AStartPressEndsEveryEntrance) {
    // Stops while participant 1 is in the focus step, which lasts from frame 34 to 64, and
    // participant 0 has not been allowed to enter.
    run(39);
    hold(2, kStart); // read in frame 41
    // 188 is 0x80 with the four done bits 0x3C; 0x01 and then 0x02 make it 189 and 191.
    // Participant 0's start bit 0x40 never appears. From the release in f3 to the match start in
    // f19 are the same 16 frames as in an uncut opening.
    const std::vector<std::string> want = {
        "f1 p2 bits 128 | 0: 0/2 | 1: 116/1", // frame 40
        "f2 p2 bits 188 | 0: 0/2 | 1: 0/1",   // every entrance done, 1's sequence over
        "f3 p4 bits 189 | 0: 1/0 | 1: 0/2",   // 0, which never entered, released
        "f4 p4 bits 189 | 0: 1/0 | 1: 1/0",   // 1 released from its loop
        "f19 p5 bits 191 | 0: 1/0 | 1: 1/0",  // the match starts
    };
    EXPECT_EQ(run(30), want);
}

} // namespace
} // namespace brx::match::test
