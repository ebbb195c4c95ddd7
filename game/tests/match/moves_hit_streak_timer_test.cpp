// The hit streak's timer: arming and running it per mode over the timer of
// the record's own index, and the streak over real frames, where the
// dispatcher runs the timer before every action routine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/match/moves/hit_streak_timer.h"
#include "game/match/participant_records.h"
#include "match/moves/move_frame.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// The entry is read as a signed halfword, which the case with a timer of -5 depends on.
int16_t timer_of(const uint8_t* rdram, uint32_t index) {
    return read(rdram, kHitStreakTimer.at(index), HalfEntry::value);
}

// The timer lives in a table apart from the record, so this column turns the record's address back
// into its index before it reads.
Watched timer() {
    return {"t", [](const uint8_t* rdram, uint32_t r) { return std::to_string(timer_of(rdram, index_of(rdram, r))); }};
}

class HitStreakTimer : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
    }
};

TEST_F(HitStreakTimer, EachModeArmsRunsOrLeavesTheTimerOfTheRecordsOwnIndex) {
    struct Case {
        const char* what;
        uint32_t mode;
        int16_t timer;
        uint8_t streak;
        int16_t timer_after;
        uint8_t streak_after;
    };
    // The second argument picks the work: 0 arms to 60, 1 runs one frame, and 2 or -1 must leave
    // both values alone. A step from 1 gives 0 with the streak kept; the streak falls on the
    // following step, which finds 0 and takes nothing off.
    const Case cases[] = {
        {"arming an idle timer", 0, 0, 1, 60, 1},
        {"arming a running timer starts it over", 0, 17, 3, 60, 3},
        {"a step counts down", 1, 60, 3, 59, 3},
        {"the last frame counts down to 0 and keeps the streak", 1, 1, 2, 0, 2},
        {"a run-out timer ends the streak", 1, 0, 4, 0, 0},
        {"a timer below 0 ends the streak and stays", 1, -5, 4, -5, 0},
        {"mode 2 does nothing", 2, 7, 2, 7, 2},
        {"mode -1 does nothing", 0xFFFFFFFF, 0, 2, 0, 2},
    };
    for (const Case& c : cases) {
        // 33 is a value that no case expects as its result, so a write to a wrong entry shows up
        // in the check of timers 0, 1 and 3.
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, kHitStreakTimer.at(i), HalfEntry::value, int16_t{33});
        }
        // Record 2 carries index 2; its timer is the third.
        write(ram, kHitStreakTimer.at(2), HalfEntry::value, c.timer);
        write(ram, record(2), R::hit_streak, c.streak);
        xlate::test::call(func_800CC14C, ram, regs(record(2), c.mode));
        EXPECT_EQ(timer_of(ram, 2), c.timer_after) << c.what;
        EXPECT_EQ(read(ram, record(2), R::hit_streak), c.streak_after) << c.what;
        for (uint32_t i : {0u, 1u, 3u}) {
            EXPECT_EQ(timer_of(ram, i), 33) << c.what << ": timer " << i;
        }
    }
}

class HitStreakFrames : public MoveFixture {};

// The timer is armed after frame 1's own step, so frame 2 shows 59 and frame 61 shows 60 - 60 = 0.
// Frame 62 finds the 0 and clears the streak, hence 1 + 60 + 1 = 62 frames.
TEST_F(HitStreakFrames, AStreakArmedByAHitEndsOnTheStepAfterSixtyQuietFrames) {
    constexpr int16_t kHit = 0x60;
    constexpr int16_t kStand = 0x61;
    place_pair(kStand);
    write(ram, record(0), R::action, kHit);
    // Frame 1's routine takes the hit as a grounded reaction would, after
    // the dispatcher ran the idle timer.
    bool hit = false;
    use_routine(kHit, 0, [&hit](uint8_t* rdram, xlate_context* ctx) {
        // The routine runs again on each frame that record 0 stays in this action. Without the
        // flag it would arm the timer to 60 each time and the streak would not end.
        if (!hit) {
            hit = true;
            const uint32_t cur = moves::current(rdram);
            write(rdram, cur, R::hit_streak, uint8_t{2});
            call(func_800CC14C, rdram, ctx, cur, 0);
        }
    });
    use_routine(kStand, 1, [](uint8_t*, xlate_context*) {});
    // Participant 1 is recorded too, to show that its own timer and streak stay at 0.
    FrameRecorder recorder({0, 1}, {watch("n", R::hit_streak), timer()});
    frames(62, &recorder);
    const auto& lines = recorder.lines();
    EXPECT_EQ(lines[0], "f1 | 0: n=2 t=60 | 1: n=0 t=0");
    EXPECT_EQ(lines[1], "f2 | 0: n=2 t=59 | 1: n=0 t=0");
    EXPECT_EQ(lines[60], "f61 | 0: n=2 t=0 | 1: n=0 t=0");
    EXPECT_EQ(lines[61], "f62 | 0: n=0 t=0 | 1: n=0 t=0");
}

} // namespace
} // namespace brx::match::test
