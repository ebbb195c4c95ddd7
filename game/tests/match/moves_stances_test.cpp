// The stances: the opening chosen by the last hit and the health, the
// closing's turn (and a closing animation of no frames), the held stance's
// 150-frame limit, its counters of A and B and the move they turn into, and
// the fixed animation. Participant 0 stands outside, where it may always
// stay, so that the held stance reads only its commands.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/match/moves/stances.h"
#include "game/match/participant_records.h"
#include "match/participant_state.h"
#include "state_handler_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr int16_t kStance = 0x3B;
constexpr int16_t kHeldStance = 0x3C;
constexpr int16_t kFixed = 0x3E;
constexpr uint32_t kStanceStub = 0x800AD6D4;
constexpr uint32_t kHeldStanceStub = 0x800AD6FC;
constexpr uint32_t kFixedStub = 0x800AEC90;
constexpr uint16_t kPadA = 0x8000, kPadB = 0x4000, kPadL = 0x20, kPadR = 0x10;

class Stances : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({0x27, 0x16, 0x20, 0x1D, 0x3D});
        for (int16_t id = 0xBE3; id <= 0xBF5; id++) {
            animation(id, 3);
        }
        animation(0xB93, 4);
        animation(0xB94, 4);
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::outside));
    }
    int16_t opening() { return static_cast<int16_t>(xlate::test::call(func_800BBFC4, ram, regs(record(0))).v0_u32()); }
    int16_t counter_a() const { return read(ram, kHeldStanceA.at(0), HalfEntry::value); }
    int16_t counter_b() const { return read(ram, kHeldStanceB.at(0), HalfEntry::value); }
};

TEST_F(Stances, OpeningChoice) {
    struct Case {
        const char* name;
        int16_t last_hit, health;
        int16_t action = 0x41;
        bool meter_full = false, parity = false, other_openings = false;
        int16_t want;
    };
    const Case cases[] = {
        {"a hit of 14 leaves it to the health", 14, 128, 0x41, false, false, false, 0xBE3},
        {"a hit of 15: the middle one", 15, 128, 0x41, false, false, false, 0xBE4},
        {"a hit of 21: still the middle one", 21, 128, 0x41, false, false, false, 0xBE4},
        {"a hit of 22: the heaviest", 22, 128, 0x41, false, false, false, 0xBE5},
        {"health 127: the middle one", 0, 127, 0x41, false, false, false, 0xBE4},
        {"health 64: the middle one", 0, 64, 0x41, false, false, false, 0xBE4},
        {"health 63: the heaviest", 0, 63, 0x41, false, false, false, 0xBE5},
        {"action 0x3B ignores the last hit", 22, 128, 0x3B, false, false, false, 0xBE3},
        {"face down: six on", 22, 128, 0x41, false, true, false, 0xBEB},
        {"meter full", 22, 10, 0x41, true, false, false, 0xBF4},
        {"meter full face down", 0, 10, 0x41, true, true, false, 0xBF5},
        {"meter full with the other openings", 0, 10, 0x41, true, false, true, 0xBF2},
        {"meter full face down with the other openings", 0, 10, 0x41, true, true, true, 0xBF3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, kLastHitAmount.at(0), HalfEntry::value, c.last_hit);
        write(ram, record(0), R::health, c.health);
        write(ram, record(0), R::health_ceiling, c.health);
        write(ram, record(0), R::action, c.action);
        write(ram, record(0), R::flags_b,
              (c.meter_full ? xlate::bits(FlagsB::meter_full) : 0u) |
                  (c.parity ? xlate::bits(FlagsB::stance_parity) : 0u));
        write(ram, kProfiles.at(0), ProfileBlock::abilities,
              c.other_openings ? xlate::bits(Abilities::meter_full_opening) : 0u);
        EXPECT_EQ(opening(), c.want);
        EXPECT_EQ(read(ram, kStanceOpening.at(0), HalfEntry::value), c.want);
    }
}

// The closing matches the recorded opening and spreads the wrapped turn
// over its frames, truncated; a closing of no frames turns by nothing and
// divides by nothing.
TEST_F(Stances, ClosingTurnOverTheAnimationsFrames) {
    struct Case {
        int16_t opening, closing;
        int16_t frames;
        int32_t heading, target, turn;
    };
    const Case cases[] = {
        {0xBE3, 0xBE6, 3, 0, 100, 33},       {0xBF3, 0xBE6, 3, 0, -100, -33}, {0xBEA, 0xBE7, 7, 2000, -2000, 13},
        {0xBE5, 0xBE8, 3, -2000, 2000, -32}, {0xBEB, 0xBE8, 0, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opening);
        animation(c.closing, c.frames);
        write(ram, kStanceOpening.at(0), HalfEntry::value, c.opening);
        write(ram, record(0), R::animation, int16_t{-1});
        write(ram, record(0), R::heading, c.heading);
        xlate::test::call(func_800BC1B8, ram, regs(record(0), static_cast<uint32_t>(c.target)));
        EXPECT_EQ(read(ram, record(0), R::animation), c.closing);
        EXPECT_EQ(read(ram, record(0), R::path_turn), c.turn);
    }
}

// Held R only: three frames of opening, then the turn step counts 150 down
// and ends in its 151st frame; the closing, then standing with nothing
// counted.
TEST_F(Stances, TheHeldStanceLeavesItsTurnInIts151stFrame) {
    run_handler(kHeldStance, kHeldStanceStub);
    hold(0, kPadR);
    frame(); // the press reaches the commands from the next frame
    FrameRecorder recorder{{0}, {watch("a", R::action), watch("s", R::step), watch("n", R::step_counter)}};
    frames(160, &recorder);
    const std::vector<std::string>& l = recorder.lines();
    std::vector<std::string> turning;
    for (const std::string& line : l) {
        if (line.find("s=2 ") != std::string::npos) {
            turning.push_back(line);
        }
    }
    ASSERT_EQ(turning.size(), 151u);
    EXPECT_NE(turning.front().find("n=150"), std::string::npos) << turning.front();
    EXPECT_NE(turning[149].find("n=0"), std::string::npos) << turning[149];
    EXPECT_EQ(counter_a(), 0);
    EXPECT_EQ(own_runs().front().substr(own_runs().front().find(' ')), " 0:0x27");
}

// A and L held from the start: A counts through the opening, the frame in
// which L ends the turn step counts nothing, then the counting goes on and
// A's count becomes action 0x3D; with ability 0x2 both counts take A's and
// the action is 0x1D; B alone gives 0x1D.
TEST_F(Stances, HeldStanceCountsBecomeItsMove) {
    struct Case {
        const char* name;
        uint16_t buttons;
        uint32_t abilities;
        int16_t action;
        bool both_equal;
    };
    const Case cases[] = {
        {"A: 0x3D", kPadR | kPadA | kPadL, 0, 0x3D, false},
        {"A with ability 2: 0x1D, both counts A's", kPadR | kPadA | kPadL, xlate::bits(Abilities::no_pair_33_34), 0x1D,
         true},
        {"B alone: 0x1D", kPadR | kPadB | kPadL, 0, 0x1D, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, kProfiles.at(0), ProfileBlock::abilities, c.abilities);
        run_handler(kHeldStance, kHeldStanceStub);
        hold(0, c.buttons);
        frame();
        std::vector<int16_t> counts;
        std::vector<int16_t> steps;
        for (int f = 0; f < 12 && read(ram, record(0), R::action) == kHeldStance; f++) {
            frame();
            counts.push_back((c.buttons & kPadA) != 0 ? counter_a() : counter_b());
            steps.push_back(read(ram, record(0), R::step));
        }
        // Opening f1..f3 (counts 1..3, the third ending it into step 2), the
        // turn step's frame with L (no count), then 0xBEF's three frames.
        EXPECT_EQ(steps, (std::vector<int16_t>{1, 1, 2, 5, 5, 5, 1}));
        EXPECT_EQ(counts, (std::vector<int16_t>{1, 2, 3, 3, 4, 5, 6}));
        EXPECT_EQ(read(ram, record(0), R::action), c.action);
        if (c.both_equal) {
            EXPECT_EQ(counter_b(), counter_a());
            EXPECT_TRUE(has_flag(ram, record(0), FlagsA::pair_33_34_ability));
        }
    }
}

// 0xB93 from step 0 and 0xB94 from step 3, each to its last frame, then
// standing in the same frame.
TEST_F(Stances, FixedAnimationEndsStanding) {
    for (const int16_t from : {int16_t{0}, int16_t{3}}) {
        SCOPED_TRACE(from);
        run_handler(kFixed, kFixedStub, from);
        FrameRecorder recorder{{0}, {watch("a", R::action), watch("s", R::step), watch("m", R::animation)}};
        frames(4, &recorder);
        const std::string id = from == 0 ? "2963" : "2964";
        const std::string end = from == 0 ? "1" : "4";
        EXPECT_EQ(recorder.lines()[0], "f" + std::to_string(1 + 4 * (from / 3)) + " | 0: a=62 s=" + end + " m=" + id);
        EXPECT_EQ(read(ram, record(0), R::action), 0x27);
    }
}

} // namespace
} // namespace brx::match::test
