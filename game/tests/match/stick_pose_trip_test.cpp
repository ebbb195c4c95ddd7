// The stick move, the meter-full pose and the trip through the real control
// loop and dispatcher, frame by frame. Every own move plays animation 3458
// (its step table left empty); the start checks are the real ones, R held
// starting the guard.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "match/participant_state.h"
#include "state_handler_fixture.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using xlate::read;
using xlate::write;

constexpr int16_t kStickMove = 0x16;
constexpr int16_t kPose = 0x17;
constexpr int16_t kTrip = 0x18;
constexpr int16_t kTripped = 0x19;
constexpr int16_t kGuard = 0x39;
constexpr uint32_t kStickHandler = 0x800AA614;
constexpr uint32_t kPoseHandler = 0x800AAAB8;
constexpr uint32_t kTripHandler = 0x800AAD54;
constexpr uint32_t kHit = 0x8009DF20;
constexpr int16_t kOwnMoveAnimation = 3458;
constexpr uint32_t kChance = 0x800A0410;
constexpr uint32_t kEffect = 0x800D8094;

class StickPoseTrip : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({1, 0x27, kGuard, kTripped});
        animation_ending(kOwnMoveAnimation, 4, 4, 1, 2);
        animation_ending(0xD5C, 4, 4);
        animation_ending(0xD5D, 3, 4);
        animation_ending(0xD5E, 3, 4);
        // The opponent walks (or stands) on each of its steps.
        use_routine(kIdle, 0, [this](uint8_t* rdram, xlate_context*) {
            if (moving) {
                change_flags_b(rdram, xlate::read(rdram, kCurrentWords.address, CurrentWords::current), 0,
                               xlate::bits(FlagsB::moving));
            }
        });
    }
    bool moving = false;
    FrameRecorder recorder{
        {0, 1},
        {watch("a", R::action), watch("s", R::step), watch("h", R::heading), watch_b("pose", FlagsB::meter_full_pose)}};
    // The fall on collision's chance (300 per mille), which follows the
    // stick move's hit.
    static size_t falls_asked() {
        size_t n = 0;
        for (const auto& c : calls_of(kChance)) {
            n += c.a0 == 300 ? 1 : 0;
        }
        return n;
    }
};

// The own move 0x94 of four frames from f1, run out in f5: the hit on the
// opponent, standing (action 1, run again) and the fall on collision asked.
TEST_F(StickPoseTrip, TheStickMoveLandsAndStands) {
    run_handler(kStickMove, kStickHandler);
    frames(5, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=22 s=1 h=0 pose=0 | 1: a=65 s=0 h=-2048 pose=0",
                                    "f2 | 0: a=22 s=1 h=0 pose=0 | 1: a=65 s=0 h=-2048 pose=0",
                                    "f3 | 0: a=22 s=1 h=0 pose=0 | 1: a=65 s=0 h=-2048 pose=0",
                                    "f4 | 0: a=22 s=1 h=0 pose=0 | 1: a=65 s=0 h=-2048 pose=0",
                                    "f5 | 0: a=1 s=0 h=0 pose=0 | 1: a=65 s=0 h=-2048 pose=0",
                                }));
    EXPECT_EQ(read(ram, record(0), R::move_index), 0x94);
    const auto hits = calls_of(kHit);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].a1, record(0));
    EXPECT_EQ(hits[0].a2, record(1));
    EXPECT_EQ(falls_asked(), 1u);
}

// On the edge zone the move is 0x99.
TEST_F(StickPoseTrip, OnTheEdgeTheStickMoveIsAnother) {
    write(ram, record(0), R::flags_b, xlate::bits(FlagsB::edge_zone));
    run_handler(kStickMove, kStickHandler);
    frame();
    EXPECT_EQ(read(ram, record(0), R::move_index), 0x99);
}

// Entered at step 2 the move is 0x96 and ends in the common end.
TEST_F(StickPoseTrip, TheStickMovesVariantEndsInTheCommonEnd) {
    run_handler(kStickMove, kStickHandler, 2);
    frames(5, &recorder);
    EXPECT_EQ(read(ram, record(0), R::move_index), 0x96);
    EXPECT_EQ(recorder.lines()[3], "f4 | 0: a=22 s=3 h=0 pose=0 | 1: a=65 s=0 h=-2048 pose=0");
    EXPECT_EQ(recorder.lines()[4], "f5 | 0: a=39 s=0 h=0 pose=0 | 1: a=65 s=0 h=-2048 pose=0");
    EXPECT_EQ(calls_of(kHit).size(), 1u);
}

// R held before f1 is read in f2: the guard's start check ends the move at
// once, without its hit or the fall.
TEST_F(StickPoseTrip, AStartCheckCutsTheStickMoveShort) {
    run_handler(kStickMove, kStickHandler);
    hold(0, kButtonR);
    frames(6, &recorder);
    EXPECT_EQ(recorder.lines()[1], "f2 | 0: a=57 s=0 h=0 pose=0 | 1: a=65 s=0 h=-2048 pose=0");
    EXPECT_TRUE(calls_of(kHit).empty());
    EXPECT_EQ(falls_asked(), 0u);
}

// Once decided the stick move is the winner's closing loop: the closing bit
// of the match state, and a turn toward the opponent (heading 0) of at most
// 0x71 a frame, which never ends.
TEST_F(StickPoseTrip, TheClosingLoopTurnsForEver) {
    decide_match();
    run_handler(kStickMove, kStickHandler);
    write(ram, record(0), R::heading, 1000);
    frames(40, &recorder);
    const std::vector<std::string>& l = recorder.lines();
    EXPECT_EQ(l[0], "f1 | 0: a=22 s=5 h=1000 pose=0 | 1: a=65 s=0 h=-2048 pose=0");
    EXPECT_EQ(l[1], "f2 | 0: a=22 s=5 h=887 pose=0 | 1: a=65 s=0 h=-2048 pose=0");
    EXPECT_EQ(l[8], "f9 | 0: a=22 s=5 h=96 pose=0 | 1: a=65 s=0 h=-2048 pose=0");
    EXPECT_EQ(l[9], "f10 | 0: a=22 s=5 h=0 pose=0 | 1: a=65 s=0 h=-2048 pose=0");
    EXPECT_EQ(l[39], "f40 | 0: a=22 s=5 h=0 pose=0 | 1: a=65 s=0 h=-2048 pose=0");
    EXPECT_NE(read(ram, kMatchGlobals.address, MatchGlobals::state) & xlate::bits(MatchState::winner_closing), 0);
    EXPECT_TRUE(calls_of(kHit).empty());
}

// The pose sets its bit and starts the effect at once, plays three frames
// and ends in the common end.
TEST_F(StickPoseTrip, ThePoseIsShownOnce) {
    run_handler(kPose, kPoseHandler);
    frames(4, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=23 s=1 h=0 pose=1 | 1: a=65 s=0 h=-2048 pose=0",
                                    "f2 | 0: a=23 s=1 h=0 pose=1 | 1: a=65 s=0 h=-2048 pose=0",
                                    "f3 | 0: a=23 s=1 h=0 pose=1 | 1: a=65 s=0 h=-2048 pose=0",
                                    "f4 | 0: a=39 s=0 h=0 pose=1 | 1: a=65 s=0 h=-2048 pose=0",
                                }));
    const auto effects = calls_of(kEffect);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].a0, record(0));
    EXPECT_EQ(read(ram, record(0), R::animation), 0xD5D);
}

// A start check that cuts the pose short leaves the pose counted as shown.
TEST_F(StickPoseTrip, ACutPoseStillCounts) {
    run_handler(kPose, kPoseHandler);
    hold(0, kButtonR);
    frames(3, &recorder);
    EXPECT_EQ(recorder.lines()[1], "f2 | 0: a=57 s=0 h=0 pose=1 | 1: a=65 s=0 h=-2048 pose=0");
}

// The trip in the active frames 1..2 (read in f2 and f3): only a moving
// opponent whose heading differs from the heading toward it (0) by more
// than 0x100; the tripped opponent is set for its next step and linked.
TEST_F(StickPoseTrip, TheTripTakesOnlyAMovingOpponentTurnedAside) {
    struct Case {
        int32_t heading;
        bool moving;
        bool tripped;
    };
    const Case cases[] = {{-2048, true, true},   {0x101, true, true}, {-0x101, true, true}, {0x100, true, false},
                          {-0x100, true, false}, {0, true, false},    {-2048, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.heading) + (c.moving ? " moving" : ""));
        moving = c.moving;
        write(ram, record(1), R::action, kIdle);
        write(ram, record(1), R::heading, c.heading);
        write(ram, record(1), R::first_link, uint8_t{1});
        write(ram, record(0), R::animation, int16_t{-1}); // the own move starts afresh
        run_handler(kTrip, kTripHandler);
        frames(2);
        EXPECT_EQ(read(ram, record(1), R::action), c.tripped ? kTripped : kIdle);
        EXPECT_EQ(read(ram, record(0), R::step), c.tripped ? 2 : 1);
        EXPECT_EQ(read(ram, record(1), R::first_link), c.tripped ? 0 : 1);
        frames(3);
        EXPECT_EQ(read(ram, record(0), R::action), 0x27);
    }
}

// At most once: the opponent put back after the trip in f2 is not tripped
// again in f3, still inside the active frames.
TEST_F(StickPoseTrip, TheTripTripsOnce) {
    moving = true;
    run_handler(kTrip, kTripHandler);
    frames(2);
    ASSERT_EQ(read(ram, record(1), R::action), kTripped);
    write(ram, record(1), R::action, kIdle);
    frames(1);
    EXPECT_EQ(read(ram, record(1), R::action), kIdle);
}

} // namespace
} // namespace brx::match::test
