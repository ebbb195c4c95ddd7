// The guard and the guarded-hit reaction through the real control loop and
// dispatcher, frame by frame, with R (command bit 0x10) held and let go.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "state_handler_fixture.h"

namespace brx::match::test {
namespace {

using xlate::read;
using xlate::write;

constexpr int16_t kGuard = 0x39;
constexpr int16_t kReaction = 0x3A;
constexpr uint32_t kGuardHandler = 0x800ACF6C;
constexpr uint32_t kReactionHandler = 0x800AD2EC;
constexpr uint32_t kHit = 0x8009DF20;
constexpr uint32_t kCommonMove = 0x800A649C;
constexpr uint16_t kPadR = 0x10;

class GuardHandlers : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({1, 0x27});
        // The situation animations of the kinds (3000 + 10 × (kind + 2)).
        for (const int16_t id : {3040, 3050, 3060, 3070, 3080, 3090, 3100}) {
            animation(id, 3);
        }
        write(ram, kActionTable.at(static_cast<uint32_t>(kGuard)), ActionEntry::function, kGuardHandler);
    }
    FrameRecorder recorder{{0}, {watch("a", R::action), watch("s", R::step), watch("n", R::step_counter)}};
};

// Never held: five frames up (f2..f6, counting 1..5), the release at 5 sets
// the counter to 100, six frames down to 106 and standing on the sixth.
TEST_F(GuardHandlers, RaisedAndLetGoAtOnceLastsFiveUpAndSixDown) {
    run_handler(kGuard, kGuardHandler);
    frames(13, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=57 s=1 n=0",
                                    "f2 | 0: a=57 s=1 n=1",
                                    "f3 | 0: a=57 s=1 n=2",
                                    "f4 | 0: a=57 s=1 n=3",
                                    "f5 | 0: a=57 s=1 n=4",
                                    "f6 | 0: a=57 s=2 n=100",
                                    "f7 | 0: a=57 s=2 n=101",
                                    "f8 | 0: a=57 s=2 n=102",
                                    "f9 | 0: a=57 s=2 n=103",
                                    "f10 | 0: a=57 s=2 n=104",
                                    "f11 | 0: a=57 s=2 n=105",
                                    "f12 | 0: a=1 s=0 n=106",
                                    "f13 | 0: a=1 s=0 n=106",
                                }));
    EXPECT_EQ(own_runs(), (std::vector<std::string>{"f12 0:0x01", "f13 0:0x01"}));
}

// Held for 120 frames: the counter stops at 100, and the release counts
// from there to 106 as after the shortest guard.
TEST_F(GuardHandlers, TheCounterIsHeldAtAHundred) {
    run_handler(kGuard, kGuardHandler);
    hold(0, kPadR);
    frames(120, &recorder);
    hold(0, 0);
    frames(8, &recorder);
    const std::vector<std::string>& l = recorder.lines();
    EXPECT_EQ(l[99], "f100 | 0: a=57 s=1 n=99");
    EXPECT_EQ(l[100], "f101 | 0: a=57 s=1 n=100");
    EXPECT_EQ(l[119], "f120 | 0: a=57 s=1 n=100");
    EXPECT_EQ(std::vector<std::string>(l.begin() + 120, l.end()), (std::vector<std::string>{
                                                                      "f121 | 0: a=57 s=1 n=100",
                                                                      "f122 | 0: a=57 s=2 n=100",
                                                                      "f123 | 0: a=57 s=2 n=101",
                                                                      "f124 | 0: a=57 s=2 n=102",
                                                                      "f125 | 0: a=57 s=2 n=103",
                                                                      "f126 | 0: a=57 s=2 n=104",
                                                                      "f127 | 0: a=57 s=2 n=105",
                                                                      "f128 | 0: a=1 s=0 n=106",
                                                                  }));
}

// The guarded hit: a three-frame stagger, then the guard raised at step 1
// with the counter at 100 in the same frame (run again, 101 held at 100);
// the button let go after it is read the next frame and the release starts
// there. The small hit is common move 3 on itself.
TEST_F(GuardHandlers, AGuardedHitResumesTheRaisedGuard) {
    run_handler(kReaction, kReactionHandler);
    write(ram, record(0), R::hit_descriptor, 0x800000u);
    hold(0, kPadR);
    frames(4, &recorder);
    hold(0, 0);
    frames(3, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=58 s=1 n=0",
                                    "f2 | 0: a=58 s=1 n=0",
                                    "f3 | 0: a=58 s=1 n=0",
                                    "f4 | 0: a=57 s=1 n=100",
                                    "f5 | 0: a=57 s=1 n=100",
                                    "f6 | 0: a=57 s=2 n=100",
                                    "f7 | 0: a=57 s=2 n=101",
                                }));
    const auto moves = calls_of(kCommonMove);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].a1, 3u);
    const auto hits = calls_of(kHit);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].a0, record(0));
    EXPECT_EQ(hits[0].a1, record(0));
    EXPECT_EQ(hits[0].a2, record(0));
}

// The stagger by the reaction bits, the later bit over the earlier one; the
// light table without any of 0xE1, and the guard's own kind 2 without any of
// the three bits.
TEST_F(GuardHandlers, TheStaggerFollowsTheReactionBits) {
    struct Case {
        uint32_t hit;
        int16_t animation;
    };
    const Case cases[] = {
        {0x800000, 3080},
        {0x1000000, 3090},
        {0x2000000, 3100},
        {0x2800000, 3100},
        {0x1800000, 3090},
        {0x2800000 | 0x01, 3070},
        {0x800000 | 0x80, 3050},
        {0x1000000 | 0x20, 3060},
        {0, 3040},
        {0xE1, 3040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hit));
        run_handler(kReaction, kReactionHandler);
        write(ram, record(0), R::hit_descriptor, c.hit);
        frame();
        EXPECT_EQ(read(ram, record(0), R::animation), c.animation);
        EXPECT_EQ(read(ram, record(0), R::step), 1);
    }
}

// Entered at step 3: the break animation, then common move 2 on itself and
// the common end.
TEST_F(GuardHandlers, TheBreakFromOutsideEndsWithItsOwnHit) {
    animation(0xB96, 2);
    run_handler(kGuard, kGuardHandler, 3);
    frames(3, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=57 s=4 n=0",
                                    "f2 | 0: a=57 s=4 n=0",
                                    "f3 | 0: a=39 s=0 n=0",
                                }));
    ASSERT_EQ(calls_of(kCommonMove).size(), 1u);
    EXPECT_EQ(calls_of(kCommonMove)[0].a1, 2u);
}

// The reaction's step 2 goes back to the guard, raised, without a hit; with
// nothing held the guard comes down in the same frame, its animation the
// far one of kind 1 (the opponent 80 away, past 50).
TEST_F(GuardHandlers, TheReactionFromOutsideTakesNoHit) {
    run_handler(kReaction, kReactionHandler, 2);
    frames(4, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=58 s=3 n=0",
                                    "f2 | 0: a=58 s=3 n=0",
                                    "f3 | 0: a=58 s=3 n=0",
                                    "f4 | 0: a=57 s=2 n=100",
                                }));
    EXPECT_EQ(read(ram, record(0), R::animation), 2929);
    EXPECT_TRUE(calls_of(kHit).empty());
}

} // namespace
} // namespace brx::match::test
