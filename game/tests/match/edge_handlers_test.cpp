// The edge and corner handlers through the real control loop and
// dispatcher, frame by frame. The situation rolls are answered by the test;
// the landing knock is still a stand-in here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/match/dispatcher.h"
#include "match/moves/move_frame.h"
#include "state_handler_fixture.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using xlate::read;
using xlate::write;

constexpr int16_t kCrossing = 0x0F;
constexpr int16_t kFall = 0x10;
constexpr int16_t kSentToCorner = 0x11;
constexpr int16_t kRunToCorner = 0x12;
constexpr uint32_t kCrossingHandler = 0x800A8F94;
constexpr uint32_t kFallHandler = 0x800A9A58;
constexpr uint32_t kSentHandler = 0x800A9F84;
constexpr uint32_t kRunHandler = 0x800AA3F8;
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr uint32_t kHit = 0x8009DF20;
constexpr uint32_t kCommonMove = 0x800A649C;

class EdgeHandlers : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({1, 0x27, 3, 0x28});
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_f32(rom::kSidePoints.address + 8 * k, 50.0f + static_cast<float>(k));
            ram.set_f32(rom::kSidePoints.address + 8 * k + 4, -20.0f - static_cast<float>(k));
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * k, 100 + k);
            ram.set_u32(rom::kSideHeadings.address + 4 * k, 200 + k);
            ram.set_u32(rom::kThrowHeadings.address + 4 * k, 300 + k);
            ram.set_u32(rom::kThrowTurns.address + 4 * k, 1000 + k);
        }
        rolls_.clear();
        animation_ending(0xBB3, 5, 4);
        animation_ending(0xBB4, 3, 4);
        animation_ending(0xBB5, 3, 4);
        animation_ending(3000, 2, 4);
        animation_ending(0xBB9, 30, 4);
        animation_ending(0xBBA, 2, 4);
        animation_ending(0xBBB, 30, 4);
        animation_ending(0xBBD, 2, 4);
        animation_ending(0xBC0, 30, 4);
        animation_ending(0xBC1, 2, 9);
        animation_ending(0xBC2, 2, 4);
        animation_ending(0xBC3, 4, 4);
        // Rating kind 2: 100 - 0 / 2 - 380 / 4 = 5.
        write(ram, record(0), R::health, int16_t{380});
        write(ram, record(0), R::meter, int16_t{0});
        on_call(kSituation, [this](uint8_t*, xlate_context* ctx) {
            rolls.push_back(static_cast<int>(recorder.lines().size()) + 1);
            ctx->r2 = rolls_.empty() ? 0 : rolls_.front();
            if (!rolls_.empty()) {
                rolls_.pop_front();
            }
        });
    }
    void crossing(uint16_t intent) {
        run_handler(kCrossing, kCrossingHandler);
        write(ram, record(0), R::movement_intent, intent);
        write(ram, record(0), R::target_side, int16_t{1});
    }
    // The common moves selected and the hits, "0x0B 0,0,0" (the records by
    // index).
    std::vector<std::string> credits() const {
        std::vector<std::string> out;
        const auto moves = calls_of(kCommonMove);
        const auto hits = calls_of(kHit);
        for (size_t k = 0; k < moves.size() && k < hits.size(); k++) {
            char line[32];
            std::snprintf(line, sizeof line, "0x%02X %u,%u,%u", moves[k].a1, index(hits[k].a0), index(hits[k].a1),
                          index(hits[k].a2));
            out.emplace_back(line);
        }
        return out;
    }
    static unsigned index(uint32_t r) { return r == record(0) ? 0 : r == record(1) ? 1 : 9; }
    // Meter full as the meter pass keeps it: the flag, a meter of 100 and
    // time left.
    void meter_full(uint32_t i) {
        set_flags_b(i, xlate::bits(FlagsB::meter_full));
        write(ram, record(i), R::meter, int16_t{100});
        write(ram, kMeterFullTimer.at(i), HalfEntry::value, int16_t{1000});
    }
    void answer_rolls(std::initializer_list<uint32_t> r) { rolls_.assign(r); }
    std::vector<int> rolls;
    FrameRecorder recorder{{0},
                           {watch("a", R::action), watch("s", R::step), watch("f", R::frame), watch("h", R::heading),
                            watch("x", R::x), watch("z", R::z), watch("i", R::movement_intent),
                            watch("c", R::struggle_countdown)}};

private:
    std::deque<uint32_t> rolls_;
};

// No press: the crossing's two animations (five frames from f1, three from
// f6), then walking on the far side (action 3 at step 2, side 1 XOR 2), the
// crossed bit cleared; the landing knock asked every frame of step 1.
TEST_F(EdgeHandlers, ACrossingWalksOnOnTheFarSide) {
    crossing(0x60);
    frames(9, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=15 s=1 f=1 h=101 x=0 z=0 i=96 c=0",
                                    "f2 | 0: a=15 s=1 f=2 h=101 x=0 z=0 i=96 c=0",
                                    "f3 | 0: a=15 s=1 f=3 h=101 x=0 z=0 i=96 c=0",
                                    "f4 | 0: a=15 s=1 f=4 h=101 x=0 z=0 i=96 c=0",
                                    "f5 | 0: a=15 s=1 f=5 h=101 x=0 z=0 i=96 c=0",
                                    "f6 | 0: a=15 s=2 f=1 h=201 x=0 z=0 i=96 c=0",
                                    "f7 | 0: a=15 s=2 f=2 h=201 x=0 z=0 i=96 c=0",
                                    "f8 | 0: a=15 s=2 f=3 h=201 x=0 z=0 i=96 c=0",
                                    "f9 | 0: a=3 s=2 f=3 h=201 x=0 z=0 i=32 c=0",
                                }));
    EXPECT_EQ(read(ram, record(0), R::target_side), 3);
    EXPECT_EQ(read(ram, kEdgeCrossings.at(0), HalfEntry::value), 1);
    EXPECT_EQ(calls_of(0x800CA83C).size(), 6u);
    EXPECT_EQ(calls_of(0x800CA83C)[0].a2, 0x40004u);
}

// A crossing that may not end standing walks on with the walking intent.
TEST_F(EdgeHandlers, ACrossingOfAWalkSetsTheWalkingIntent) {
    crossing(0x04);
    frames(9, &recorder);
    EXPECT_EQ(recorder.lines()[8], "f9 | 0: a=3 s=2 f=3 h=201 x=0 z=0 i=3 c=0");
}

// The second crossing since the last short walk: no exit offered, and the
// crossing that may end standing stands (action 1).
TEST_F(EdgeHandlers, TheSecondCrossingOffersNoExitAndStands) {
    crossing(0x20);
    write(ram, kEdgeCrossings.at(0), HalfEntry::value, int16_t{1});
    answer_rolls({1});
    hold(0, kButtonB);
    frames(9, &recorder);
    EXPECT_TRUE(rolls.empty());
    EXPECT_EQ(recorder.lines()[8], "f9 | 0: a=1 s=0 f=3 h=201 x=0 z=0 i=32 c=0");
}

// The exit by the animation frame the press is read at: B held before f1
// is read in f2 (frame 1), held after f1 in f3 (frame 2), after f2 in f4
// (frame 3, too late: no roll). Frame 0 is reached by starting the crossing
// in f2 itself, from a state that waits for the press.
class CrossingExit : public EdgeHandlers, public ::testing::WithParamInterface<int> {};

TEST_P(CrossingExit, OnlyBelowFrameThree) {
    const int frame = GetParam();
    answer_rolls({1});
    if (frame == 0) {
        use_routine(0x42, 7, [](uint8_t* rdram, xlate_context* ctx) {
            if (xlate::read(rdram, kMatchGlobals.address, MatchGlobals::command_pressed) != 0) {
                call(func_800A553C, rdram, ctx, moves::current(rdram), 0x0Fu);
            }
        });
        crossing(0x20);
        write(ram, record(0), R::action, int16_t{0x42});
    } else {
        crossing(0x20);
        frames(frame - 1, &recorder);
    }
    hold(0, kButtonB);
    frames(frame == 0 ? 2 : 3 - (frame - 1), &recorder);
    const std::string& l = recorder.lines().back();
    const int read_in = frame == 0 ? 2 : frame + 1;
    EXPECT_EQ(static_cast<int>(recorder.lines().size()), frame == 0 ? 2 : 3);
    if (frame < 3) {
        EXPECT_EQ(rolls, (std::vector<int>{read_in}));
        EXPECT_NE(recorder.lines()[read_in - 1].find("s=3 f=1"), std::string::npos) << recorder.lines()[read_in - 1];
    } else {
        EXPECT_TRUE(rolls.empty());
        EXPECT_NE(l.find("s=1"), std::string::npos) << l;
    }
}
INSTANTIATE_TEST_SUITE_P(ByFrame, CrossingExit, ::testing::Values(0, 1, 2, 3));

// Against a meter-full opponent, not full itself: no exit and no roll; A
// declines an exit that rolled.
TEST_F(EdgeHandlers, NoExitAgainstAFullMeterAndADeclinedOne) {
    crossing(0x20);
    meter_full(1);
    hold(0, kButtonB);
    frames(3, &recorder);
    EXPECT_TRUE(rolls.empty());
    EXPECT_EQ(recorder.lines()[2].find("s=3"), std::string::npos);
}

TEST_F(EdgeHandlers, ADeclinedExitWalksOn) {
    crossing(0x20);
    answer_rolls({1});
    hold(0, kButtonA);
    frames(9, &recorder);
    EXPECT_EQ(rolls, (std::vector<int>{2}));
    EXPECT_EQ(recorder.lines()[1], "f2 | 0: a=15 s=1 f=2 h=101 x=0 z=0 i=288 c=0");
    EXPECT_EQ(recorder.lines()[8], "f9 | 0: a=3 s=2 f=3 h=201 x=0 z=0 i=259 c=0") << "0x100 stays, 0x03 set";
}

// The landing try of the fall: the first frame with a press uses it, the
// second press does not roll; a failed roll falls hard (knock-down by the
// lying end stance into 0x28), a good one lands (0x27).
TEST_F(EdgeHandlers, TheFallsLandingTryIsUsedOnce) {
    struct Case {
        uint32_t roll;
        bool opponent_full;
        std::vector<int> rolls;
        int16_t end_action;
    };
    const Case cases[] = {{0, false, {2}, 0x28}, {1, false, {2}, 0x27}, {1, true, {}, 0x28}};
    int base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.roll) + (c.opponent_full ? " full" : ""));
        rolls.clear();
        answer_rolls({c.roll, 1});
        write(ram, record(1), R::flags_b, xlate::bits(FlagsB::inside));
        if (c.opponent_full) {
            meter_full(1);
        }
        run_handler(kFall, kFallHandler);
        write(ram, record(0), R::action_scratch, int16_t{0});
        hold(0, kButtonB);
        frames(2, &recorder);
        hold(0, 0);
        frames(1, &recorder);
        hold(0, kButtonB);
        frames(1, &recorder);
        hold(0, 0);
        frames(4, &recorder);
        std::vector<int> want;
        for (int r : c.rolls) {
            want.push_back(base + r);
        }
        EXPECT_EQ(rolls, want);
        EXPECT_EQ(read(ram, record(0), R::action), c.end_action);
        base += 8;
    }
}

// The fall turns toward the side heading (action 0x10: the first table) in
// its first seven frames.
TEST_F(EdgeHandlers, TheFallTurnsInSevenFrames) {
    animation_ending(0xBC3, 9, 4);
    run_handler(kFall, kFallHandler);
    write(ram, record(0), R::heading, 30);
    frames(8, &recorder);
    const int16_t side = read(ram, record(0), R::target_side);
    const int32_t target = 100 + side;
    const int32_t turn = (target - 30) / 7;
    EXPECT_EQ(read(ram, record(0), R::path_turn), turn);
    EXPECT_EQ(read(ram, record(0), R::heading), 30 + 7 * turn);
}

// Sent into corner 2: on its point (52, -22) from the first frame, turning
// 0x155 a frame from 0 to 1002; the hit when the second animation has run
// out, then stuck with a countdown of 5 at step 3, free when it drops below
// 0, and the common end after the last two frames.
TEST_F(EdgeHandlers, SentIntoACorner) {
    run_handler(kSentToCorner, kSentHandler);
    write(ram, record(0), R::target_side, int16_t{2});
    frames(13, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=17 s=0 f=1 h=341 x=52 z=-22 i=0 c=0",
                                    "f2 | 0: a=17 s=0 f=2 h=682 x=52 z=-22 i=0 c=0",
                                    "f3 | 0: a=17 s=1 f=1 h=1002 x=52 z=-22 i=0 c=0",
                                    "f4 | 0: a=17 s=1 f=2 h=1002 x=52 z=-22 i=0 c=0",
                                    "f5 | 0: a=17 s=3 f=1 h=1002 x=52 z=-22 i=0 c=5",
                                    "f6 | 0: a=17 s=3 f=2 h=1002 x=52 z=-22 i=0 c=4",
                                    "f7 | 0: a=17 s=3 f=3 h=1002 x=52 z=-22 i=0 c=3",
                                    "f8 | 0: a=17 s=3 f=4 h=1002 x=52 z=-22 i=0 c=2",
                                    "f9 | 0: a=17 s=3 f=5 h=1002 x=52 z=-22 i=0 c=1",
                                    "f10 | 0: a=17 s=3 f=6 h=1002 x=52 z=-22 i=0 c=0",
                                    "f11 | 0: a=17 s=4 f=1 h=1002 x=52 z=-22 i=0 c=-1",
                                    "f12 | 0: a=17 s=4 f=2 h=1002 x=52 z=-22 i=0 c=-1",
                                    "f13 | 0: a=39 s=0 f=2 h=1002 x=52 z=-22 i=0 c=-1",
                                }));
    EXPECT_EQ(credits(), (std::vector<std::string>{"0x0D 0,1,0"}));
}

// Held by the stick the countdown restarts at 0; a decided match lets the
// winner leave at once.
TEST_F(EdgeHandlers, TheStickHoldsInTheCornerAndTheWinnerLeaves) {
    run_handler(kSentToCorner, kSentHandler);
    write(ram, record(0), R::target_side, int16_t{2});
    push_stick(0, true);
    frames(14, &recorder);
    EXPECT_EQ(recorder.lines()[11], "f12 | 0: a=17 s=3 f=8 h=1002 x=52 z=-22 i=0 c=0");
    EXPECT_EQ(recorder.lines()[13], "f14 | 0: a=17 s=3 f=10 h=1002 x=52 z=-22 i=0 c=0");
    decide_match();
    set_flags_b(0, xlate::bits(FlagsB::last_winner));
    frames(1, &recorder);
    EXPECT_EQ(recorder.lines()[14], "f15 | 0: a=17 s=4 f=1 h=1002 x=52 z=-22 i=0 c=0");
}

// Running into corner 1 turns toward its second corner heading (301) and
// faces the first (1001) at the end; its own hit, common move 0x0C.
TEST_F(EdgeHandlers, RunningIntoACorner) {
    animation_ending(0xBC0, 2, 4);
    run_handler(kRunToCorner, kRunHandler);
    write(ram, record(0), R::target_side, int16_t{1});
    write(ram, record(0), R::heading, 0);
    frames(3, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=18 s=1 f=1 h=301 x=51 z=-21 i=0 c=0",
                                    "f2 | 0: a=18 s=1 f=2 h=301 x=51 z=-21 i=0 c=0",
                                    "f3 | 0: a=39 s=0 f=2 h=1001 x=51 z=-21 i=0 c=0",
                                }));
    EXPECT_EQ(credits(), (std::vector<std::string>{"0x0C 0,0,0"}));
}

// Who is credited: the crossing's exit hits itself, the fall's two ends
// count as the opponent's.
TEST_F(EdgeHandlers, TheCreditOfTheCrossingsExit) {
    crossing(0x20);
    answer_rolls({1});
    hold(0, kButtonB);
    frames(8);
    EXPECT_EQ(read(ram, record(0), R::action), 0x27);
    EXPECT_EQ(credits(), (std::vector<std::string>{"0x0B 0,0,0"}));
}

TEST_F(EdgeHandlers, TheCreditOfTheFall) {
    run_handler(kFall, kFallHandler);
    write(ram, record(0), R::action_scratch, int16_t{0});
    hold(0, 0);
    frames(8);
    answer_rolls({1});
    run_handler(kFall, kFallHandler);
    write(ram, record(0), R::action_scratch, int16_t{0});
    hold(0, kButtonB);
    frames(8);
    EXPECT_EQ(credits(), (std::vector<std::string>{"0x0F 0,1,0", "0x10 0,1,0"}));
}

} // namespace
} // namespace brx::match::test
