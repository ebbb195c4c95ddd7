// The stances' opening chosen by the last hit and the health, and the
// closing's turn over its animation's frames (a closing of no frames turns
// by nothing); the held stance's 150 frames of turning, its counts of A and
// B and the move they become; the fixed animation.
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
    // One frame; the test routines participant 0 ran in it ("0x3D").
    std::vector<std::string> frame_runs() {
        const size_t before = runs.size();
        frame();
        std::vector<std::string> out;
        for (size_t k = before; k < runs.size(); k++) {
            if (runs[k].find(" 0:") != std::string::npos) {
                out.push_back(runs[k].substr(runs[k].find(':') + 1));
            }
        }
        return out;
    }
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

// The held stance with R kept held: the opening runs out, the turn of step 2
// runs from 150 down and the step ends in its 151st frame, where the count
// falls below 0.
TEST_F(Stances, TheHeldStanceLeavesItsTurnInTheHundredAndFiftyFirstFrame) {
    hold(0, kPadR);
    frame();
    run_handler(kHeldStance, kHeldStanceStub);
    std::vector<int16_t> steps;
    for (int f = 0; f < 170 && read(ram, record(0), R::step) < 3; f++) {
        frame();
        steps.push_back(read(ram, record(0), R::step));
    }
    // The opening of three frames runs out in f4, where the turn begins.
    std::vector<int16_t> want(3, 1);
    want.insert(want.end(), 151, 2);
    want.push_back(3);
    EXPECT_EQ(steps, want);
    EXPECT_EQ(read(ram, record(0), R::step_counter), -1);
    EXPECT_EQ(read(ram, record(0), R::animation), 0xBEE);
    frame(); // the closing
    EXPECT_EQ(read(ram, record(0), R::step), 4);
    EXPECT_EQ(read(ram, record(0), R::animation), 0xBE6);
}

// A counts in the opening's frames; in the frame where the stick or L ends
// the turn the counts stand still, and after L they go on in the
// alternative's frames.
TEST_F(Stances, TheHeldStancesCountsStandStillWhereTheStickOrLEndTheTurn) {
    struct Case {
        const char* name;
        uint16_t buttons_in_turn;
        bool stick;
        std::vector<int16_t> counts;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"the stick", kPadR | kPadA, true, {1, 2, 3, 4, 4}, {"f5 0x16"}},
        {"L", kPadR | kPadA | kPadL, false, {1, 2, 3, 4, 4, 5, 6, 7}, {"f8 0x3D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hold(0, kPadR | kPadA);
        push_stick(0, false);
        frame();
        run_handler(kHeldStance, kHeldStanceStub);
        std::vector<int16_t> counts;
        std::vector<std::string> ran;
        for (size_t f = 0; f < c.counts.size(); f++) {
            if (f == 3) { // shows in f5, the turn's first frame
                hold(0, c.buttons_in_turn);
                push_stick(0, c.stick);
            }
            for (const std::string& r : frame_runs()) {
                ran.push_back("f" + std::to_string(f + 1) + " " + r);
            }
            counts.push_back(counter_a());
        }
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(ran, c.runs);
        EXPECT_EQ(counter_b(), 0);
    }
}

// The end of the held stance: the counts become the move that follows, at
// its step 1; with ability bit 2 a count of A gives 0x1D with both counts
// equal; no count, or a participant inside who may not act, stands again.
TEST_F(Stances, TheHeldStancesCountsChooseTheMoveThatFollows) {
    struct Case {
        const char* name;
        uint16_t buttons;
        bool ability_2, inside_waiting;
        const char* run;
        int16_t a, b;
        bool pair_ability;
    };
    const Case cases[] = {
        {"A", kPadA, false, false, "0x3D", 6, 0, false},
        {"A and B", kPadA | kPadB, false, false, "0x3D", 6, 3, false},
        {"A with ability bit 2", kPadA, true, false, "0x1D", 6, 6, true},
        {"B", kPadB, false, false, "0x1D", 0, 3, false},
        {"nothing held", 0, false, false, "0x27", 0, 0, false},
        {"A inside, not permitted", kPadA, false, true, "0x27", 6, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hold(0, c.buttons);
        frame();
        write(ram, kHeldStanceA.at(0), HalfEntry::value, int16_t{5});
        write(ram, kHeldStanceB.at(0), HalfEntry::value, int16_t{2});
        write(ram, kProfiles.at(0), ProfileBlock::abilities, c.ability_2 ? xlate::bits(Abilities::no_pair_33_34) : 0u);
        write(ram, record(0), R::flags_a, 0u);
        write(ram, record(0), R::flags_b, xlate::bits(c.inside_waiting ? FlagsB::inside : FlagsB::outside));
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a,
              c.inside_waiting ? xlate::bits(engine::MatchTypeA::teams) : 0u);
        run_handler(kHeldStance, kHeldStanceStub, 5);
        write(ram, record(0), R::frames_left, int16_t{0});
        EXPECT_EQ(frame_runs(), std::vector<std::string>{c.run});
        EXPECT_EQ(counter_a(), c.a);
        EXPECT_EQ(counter_b(), c.b);
        EXPECT_EQ(read(ram, record(0), R::step), std::string(c.run).ends_with("0x27") ? 0 : 1);
        EXPECT_EQ((read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::pair_33_34_ability)) != 0, c.pair_ability);
    }
}

// The fixed animation: 0xB93 from step 0, counting its frames, 0xB94 from
// step 3; each stands again in the frame where one frame is left.
TEST_F(Stances, TheFixedAnimationEndsStandingOnItsLastFrame) {
    struct Case {
        int16_t from_step, animation, counted;
    };
    // From step 3 the frames are not counted: the count keeps its 7.
    for (const Case c : {Case{0, 0xB93, 3}, Case{3, 0xB94, 7}}) {
        SCOPED_TRACE(c.from_step);
        run_handler(kFixed, kFixedStub, c.from_step);
        write(ram, record(0), R::step_counter, int16_t{7});
        std::vector<std::string> ran;
        for (int f = 1; f <= 4; f++) {
            for (const std::string& r : frame_runs()) {
                ran.push_back("f" + std::to_string(f) + " " + r);
            }
            if (f == 1) {
                EXPECT_EQ(read(ram, record(0), R::animation), c.animation);
            }
        }
        EXPECT_EQ(ran, std::vector<std::string>{"f4 0x27"});
        EXPECT_EQ(read(ram, record(0), R::step_counter), c.counted);
    }
}

// The stance re-entered at its step 2 records the opening without playing
// it and waits in the same frame: the stick hands over to the stick move
// at its step 2, in the winner phase the stance closes whatever is held,
// and with nothing held it closes with the closing of the recorded opening
// and stands again when that runs out.
TEST_F(Stances, TheReenteredStanceWaitsThenHandsOverOrCloses) {
    struct Case {
        const char* name;
        bool stick, decided;
        int16_t step, animation;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"the stick", true, false, 2, 0xBEE, {"0x16"}},
        {"the stick once decided", true, true, 4, 0xBE7, {}},
        {"nothing held", false, false, 4, 0xBE7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, record(0), R::health, int16_t{127}); // the middle opening
        write(ram, record(0), R::health_ceiling, int16_t{127});
        write(ram, kMatchGlobals.address, MatchGlobals::state, c.decided ? xlate::bits(MatchState::winner_phase) : 0);
        push_stick(0, c.stick);
        frame();
        write(ram, record(0), R::animation, int16_t{0xBEE});
        run_handler(kStance, kStanceStub, 2);
        EXPECT_EQ(frame_runs(), c.runs);
        EXPECT_EQ(read(ram, kStanceOpening.at(0), HalfEntry::value), 0xBE4);
        EXPECT_EQ(read(ram, record(0), R::step), c.step);
        EXPECT_EQ(read(ram, record(0), R::animation), c.animation);
        if (c.step == 4) {
            std::vector<std::string> later;
            for (int f = 0; f < 3; f++) {
                for (const std::string& r : frame_runs()) {
                    later.push_back(std::to_string(f + 2) + " " + r);
                }
            }
            EXPECT_EQ(later, std::vector<std::string>{"4 0x27"}) << "the closing of three frames runs out";
        }
    }
}

} // namespace
} // namespace brx::match::test
