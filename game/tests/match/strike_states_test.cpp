// The strike states through the real control loop and dispatcher: 0 strikes
// 1 and drives the pair; the moves of both sets are synthetic, each set's
// step animation telling the set apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/match/animation_play.h"
#include "game/match/move_selection.h"
#include "strike_fixture.h"
#include "testsupport/call.h"

namespace brx::match::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kRest = 0x27;
constexpr int16_t kStrikeAction = 0x4C;
constexpr int16_t kChosenAction = 0x51;
constexpr int16_t kFlyingAction = 0x54;
constexpr uint32_t kInProgress = 0x800AE400, kChosen = 0x800AE7E8, kFlying = 0x800AFEFC;
// Every move of set 0 plays 3200 for its step 0, every move of set 1 3201.
constexpr int16_t kOwnAnimation = 3200, kOpponentsAnimation = 3201;
constexpr int16_t kFlyingAnimation = 3300;
constexpr int16_t kCodeMoves[] = {7, 8, 103, 104, 136, 137, 138, 139, 140, 141, 142, 143, 144};

class StrikeStates : public StrikeFixture {
protected:
    void SetUp() override {
        StrikeFixture::SetUp();
        hand_over_to({kRest});
        step_animation(kOwnAnimation, 3, 4);
        step_animation(kOpponentsAnimation, 3, 4);
        step_animation(kFlyingAnimation, 4, 4);
        for (const int16_t k : kCodeMoves) {
            const bool flying = k == 103 || k == 104;
            put_move(0, k, 20, 0, k, {flying ? kFlyingAnimation : kOwnAnimation});
            put_move(1, k, 20, 0, k, {kOpponentsAnimation});
        }
        pair_up();
    }
    FrameRecorder recorder{{0, 1},
                           {watch("a", R::action), watch("s", R::step), watch("l", R::frames_left),
                            watch("hp", R::health), watch_b("dr", FlagsB::drives_pair), watch("held", R::first_held)}};
    // Frames in which a hit came, one entry a hit; the frame in which 0
    // came to rest.
    int rests_from = 0;
    std::vector<int> hit_frames(int count) {
        std::vector<int> out;
        rests_from = 0;
        for (int f = 1; f <= count; f++) {
            const size_t before = calls_of(kHit).size();
            frame();
            recorder.record(ram);
            if (rests_from == 0 && read(ram, record(0), R::action) == kRest) {
                rests_from = f;
            }
            for (size_t k = before; k < calls_of(kHit).size(); k++) {
                out.push_back(f);
            }
        }
        return out;
    }
};

// The paired-move code +0x30 names the move: any bit of 0x17C takes the
// opponent's set, where a later bit of the list overrides an earlier one and
// 0x200 counts only beside one of them; otherwise the own set's 136, plus 2
// for bit 1 and 1 for bit 2. The move's step 0 plays and the participant
// faces its opponent at once.
TEST_F(StrikeStates, TheStrikeIsChosenFromThePairedMoveCode) {
    struct Case {
        uint16_t code;
        int8_t owner;
        int16_t move;
    };
    const Case cases[] = {
        {0x10 | 0x200, 1, 8}, {0x200, 0, 136},      {0, 0, 136},         {0x1, 0, 138},       {0x2, 0, 137},
        {0x1 | 0x2, 0, 139},  {0x4, 1, 140},        {0x8, 1, 141},       {0x10, 1, 142},      {0x20, 1, 143},
        {0x40, 1, 144},       {0x100, 1, 7},        {0x4 | 0x8, 1, 141}, {0x100 | 0x4, 1, 7}, {0x80, 0, 136},
        {0x80 | 0x1, 0, 138}, {0x3 | 0x40, 1, 144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code));
        fresh();
        handler(0, kChosenAction, kChosen);
        write(ram, record(0), R::paired_move_code, static_cast<int16_t>(c.code));
        write(ram, record(0), R::heading, 700);
        frame();
        EXPECT_EQ(read(ram, record(0), R::move_owner), c.owner);
        EXPECT_EQ(read(ram, record(0), R::move_index), c.move);
        EXPECT_EQ(read(ram, record(0), R::animation), c.owner == 0 ? kOwnAnimation : kOpponentsAnimation);
        EXPECT_EQ(read(ram, kLastPlayMode.at(0), WordEntry::value), 2);
        EXPECT_EQ(read(ram, record(0), R::step), 1);
        EXPECT_EQ(read(ram, record(0), R::heading), 0) << "toward 1, along +z";
        EXPECT_TRUE(calls_of(kHit).empty());
    }
}

// The chosen strike's three frames run out in frame 4: the hit (20 off 1's
// health) and, the resolution having nothing for kind 0, the rest in 0x27
// in the same frame, the lead given up.
TEST_F(StrikeStates, TheChosenStrikeHitsWhenItsAnimationRunsOut) {
    handler(0, kChosenAction, kChosen);
    EXPECT_EQ(hit_frames(5), std::vector<int>{4});
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=81 s=1 l=2 hp=200 dr=1 held=1 | 1: a=65 s=0 l=0 hp=200 dr=0 held=255",
                                    "f2 | 0: a=81 s=1 l=1 hp=200 dr=1 held=1 | 1: a=65 s=0 l=0 hp=200 dr=0 held=255",
                                    "f3 | 0: a=81 s=1 l=0 hp=200 dr=1 held=1 | 1: a=65 s=0 l=0 hp=200 dr=0 held=255",
                                    "f4 | 0: a=39 s=0 l=0 hp=200 dr=0 held=255 | 1: a=65 s=0 l=0 hp=180 dr=0 held=255",
                                    "f5 | 0: a=39 s=0 l=0 hp=200 dr=0 held=255 | 1: a=65 s=0 l=0 hp=180 dr=0 held=255",
                                }));
    EXPECT_EQ(own_runs(), (std::vector<std::string>{"f4 0:0x27", "f5 0:0x27"}));
}

// A strike in progress hits once, on the frame whose countdown is 1, and
// closes the frame after; entered with a countdown of 0 it closes at once
// without a hit.
TEST_F(StrikeStates, AStrikeInProgressHitsOnceWithOneFrameLeft) {
    struct Case {
        int16_t left;
        std::vector<int> hits;
        int closes;
    };
    const Case cases[] = {{3, {3}, 4}, {1, {1}, 2}, {0, {}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left));
        fresh();
        handler(0, kStrikeAction, kInProgress);
        xlate::test::call(func_800A63F8, ram, regs(record(0), 0, 136));
        xlate::test::call(func_800A0E48, ram, regs(record(0), kOwnAnimation, 1));
        write(ram, record(0), R::frames_left, c.left);
        EXPECT_EQ(hit_frames(5), c.hits);
        EXPECT_EQ(rests_from, c.closes);
        EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
    }
}

// The flying attack takes move 103 while 1 faces within a quarter turn of
// its side's heading (side 2 here, heading 100), 104 from a quarter turn on.
TEST_F(StrikeStates, TheFlyingAttackChoosesItsMoveByTheOpponentsFacing) {
    struct Case {
        int32_t heading;
        int16_t move;
    };
    const Case cases[] = {{100, 103},        {100 + 1023, 103}, {100 + 1024, 104},
                          {100 - 1023, 103}, {100 - 1024, 104}, {100 + 2048, 104}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.heading));
        fresh();
        ram.set_u32(rom::kThrowTurns.address + 4 * 2, 100u);
        handler(0, kFlyingAction, kFlying);
        write(ram, record(1), R::target_side, int16_t{2});
        write(ram, record(1), R::heading, c.heading);
        frame();
        EXPECT_EQ(read(ram, record(0), R::move_index), c.move);
        EXPECT_EQ(read(ram, record(0), R::move_owner), 0);
        EXPECT_EQ(read(ram, record(0), R::target_side), 2);
        EXPECT_EQ(read(ram, record(0), R::last_result_code), 21) << "the result code of moves 103 and 104";
    }
}

// The flying attack's path of six frames starts in its first frame, which
// goes on into the path's first step; its four frames of animation land the
// hit in frame 4 and close in frame 5, while the path still has a frame.
TEST_F(StrikeStates, TheFlyingAttackHitsOnceAlongItsPath) {
    handler(0, kFlyingAction, kFlying);
    write(ram, record(1), R::target_side, int16_t{0});
    recorder = FrameRecorder{{0},
                             {watch("a", R::action), watch("s", R::step), watch("l", R::frames_left),
                              watch("path", R::step_counter), watch_b("dr", FlagsB::drives_pair)}};
    EXPECT_EQ(hit_frames(6), std::vector<int>{4});
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=84 s=1 l=3 path=5 dr=1",
                                    "f2 | 0: a=84 s=1 l=2 path=4 dr=1",
                                    "f3 | 0: a=84 s=1 l=1 path=3 dr=1",
                                    "f4 | 0: a=84 s=1 l=0 path=2 dr=1",
                                    "f5 | 0: a=39 s=0 l=0 path=1 dr=0",
                                    "f6 | 0: a=39 s=0 l=0 path=1 dr=0",
                                }));
}

} // namespace
} // namespace brx::match::test
