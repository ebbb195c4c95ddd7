// The dazed, collapse and dazed-fall handlers through the real control loop
// and dispatcher, frame by frame. The situation roll of the struggle is
// answered by the test; presses are A (command 0x8000) on port 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "state_handler_fixture.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using xlate::read;
using xlate::write;

constexpr int16_t kDazed = 0x25;
constexpr int16_t kCollapse = 0x26;
constexpr int16_t kDazedFall = 0x24;
constexpr int16_t kDown = 0x28;
constexpr uint32_t kDazedHandler = 0x800AB260;
constexpr uint32_t kCollapseHandler = 0x800AB7EC;
constexpr uint32_t kFallHandler = 0x800A9ED0;
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr uint32_t kTint = 0x8000C6A0;
constexpr uint32_t kHit = 0x8009DF20;
constexpr uint32_t kCommonMove = 0x800A649C;
constexpr uint8_t kLyingStance = 9;
constexpr int16_t kLying = 0xC50;

class DazedHandlers : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({1, 0x27, kDown});
        ram.set_u16(rom::kGroundAnimations.address + 2 * kLyingStance, static_cast<uint16_t>(kLying));
        animation_ending(0xCF2, 2, kLyingStance);
        animation_ending(kLying, 1, kLyingStance);
        animation_ending(0xCF7, 5, kLyingStance);
        animation_ending(0xCFD, 2, kLyingStance); // failed: lies on, down
        animation_ending(0xCFF, 2, 4);            // back on its feet: standing
        animation_ending(0xCF4, 2, 4);
        rolls_.clear();
        // The tint is noted: the engine's entities are not set up here.
        on_call(kTint, [](uint8_t*, xlate_context*) {});
        on_call(kSituation, [this](uint8_t*, xlate_context* ctx) {
            rolls.push_back(frame_no());
            ctx->r2 = rolls_.empty() ? 0 : rolls_.front();
            if (!rolls_.empty()) {
                rolls_.pop_front();
            }
        });
    }
    int frame_no() const { return static_cast<int>(recorder.lines().size()) + 1; }
    void answer_rolls(std::initializer_list<uint32_t> r) { rolls_.assign(r); }
    std::vector<int> rolls; // frames on which the struggle rolled
    FrameRecorder recorder{{0},
                           {watch("a", R::action), watch("s", R::step), watch("b", R::hit_reaction_bits),
                            watch_b("req", FlagsB::end_request_8000), watch_a("g", FlagsA::guard),
                            watch_b("sc", FlagsB::special_condition)}};
    // Step 0's stagger (two frames) runs out in f3, where the ground
    // animation plays with the guard bit at step 2; step 3's animation of
    // five frames from f4 runs out in f9, the last animation of two in f11.
    void struggle_without_presses() {
        run_handler(kDazed, kDazedHandler);
        frames(11, &recorder);
    }

private:
    std::deque<uint32_t> rolls_;
};

// A pressed in f5 rolls and fails; held in f6 it is no new press and does
// not roll; pressed again in f8 it succeeds, and the participant regains its
// feet when the struggle's animation runs out in f9.
TEST_F(DazedHandlers, TheStruggleSucceedsOnALaterPress) {
    run_handler(kDazed, kDazedHandler);
    answer_rolls({0, 1});
    frames(3, &recorder);
    hold(0, kButtonA);
    frames(2, &recorder);
    hold(0, 0);
    frames(1, &recorder);
    hold(0, kButtonA);
    frames(5, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=37 s=1 b=0 req=0 g=0 sc=0",
                                    "f2 | 0: a=37 s=1 b=0 req=0 g=0 sc=0",
                                    "f3 | 0: a=37 s=3 b=0 req=0 g=1 sc=0",
                                    "f4 | 0: a=37 s=4 b=0 req=0 g=0 sc=0",
                                    "f5 | 0: a=37 s=4 b=0 req=0 g=0 sc=0",
                                    "f6 | 0: a=37 s=4 b=0 req=0 g=0 sc=0",
                                    "f7 | 0: a=37 s=4 b=0 req=0 g=0 sc=0",
                                    "f8 | 0: a=37 s=4 b=16 req=0 g=0 sc=0",
                                    "f9 | 0: a=37 s=6 b=16 req=0 g=0 sc=0",
                                    "f10 | 0: a=37 s=6 b=16 req=0 g=0 sc=0",
                                    "f11 | 0: a=39 s=0 b=16 req=0 g=0 sc=0",
                                }));
    EXPECT_EQ(rolls, (std::vector<int>{5, 8}));
    EXPECT_EQ(read(ram, kContestCounters2.at(0), HalfEntry::value), 1) << "one dazed struggle counted";
}

// Without a press the struggle fails: the end request is filed in the
// frame of the knock-down, which the lying end stance sends down (0x28).
TEST_F(DazedHandlers, AFailedStruggleFilesTheEndRequestAndFalls) {
    struggle_without_presses();
    EXPECT_EQ(std::vector<std::string>(recorder.lines().begin() + 8, recorder.lines().end()),
              (std::vector<std::string>{
                  "f9 | 0: a=37 s=5 b=0 req=0 g=0 sc=0",
                  "f10 | 0: a=37 s=5 b=0 req=0 g=0 sc=0",
                  "f11 | 0: a=40 s=0 b=0 req=1 g=0 sc=0",
              }));
    EXPECT_TRUE(rolls.empty());
    EXPECT_EQ(own_runs(), (std::vector<std::string>{"f11 0:0x28"}));
}

// Outside, eliminated, or waiting under teams rules: up without a press.
class DazedAlwaysRises : public DazedHandlers, public ::testing::WithParamInterface<int> {};

TEST_P(DazedAlwaysRises, WhateverIsPressed) {
    const uint32_t zone[] = {xlate::bits(FlagsB::outside),
                             xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::eliminated),
                             xlate::bits(FlagsB::inside)};
    write(ram, record(0), R::flags_b, zone[GetParam()]);
    if (GetParam() == 2) {
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, xlate::bits(engine::MatchTypeA::teams));
    }
    struggle_without_presses();
    EXPECT_EQ(recorder.lines()[8], "f9 | 0: a=37 s=6 b=16 req=0 g=0 sc=0");
    EXPECT_EQ(recorder.lines()[10], "f11 | 0: a=39 s=0 b=16 req=0 g=0 sc=0");
    EXPECT_TRUE(rolls.empty());
}
INSTANTIATE_TEST_SUITE_P(OutsideEliminatedWaiting, DazedAlwaysRises, ::testing::Values(0, 1, 2));

// Under teams rules the active participant still has to struggle.
TEST_F(DazedHandlers, TheActiveMemberOfATeamStruggles) {
    write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, xlate::bits(engine::MatchTypeA::teams));
    set_flags_b(0, xlate::bits(FlagsB::active));
    struggle_without_presses();
    EXPECT_EQ(recorder.lines()[10], "f11 | 0: a=40 s=0 b=0 req=1 g=0 sc=0");
}

// The collapse takes on the special condition and the tint at once, and
// both outlast the knock-down into standing (the end stance 4).
TEST_F(DazedHandlers, TheCollapsesSpecialConditionStays) {
    run_handler(kCollapse, kCollapseHandler);
    frames(4, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=38 s=2 b=0 req=0 g=0 sc=1",
                                    "f2 | 0: a=38 s=2 b=0 req=0 g=0 sc=1",
                                    "f3 | 0: a=1 s=0 b=0 req=0 g=0 sc=1",
                                    "f4 | 0: a=1 s=0 b=0 req=0 g=0 sc=1",
                                }));
    const auto tints = calls_of(kTint);
    ASSERT_EQ(tints.size(), 1u);
    EXPECT_EQ(tints[0].a0, 0u);
    EXPECT_EQ(read(ram, record(0), R::animation), 0xCF4);
}

// Fallen lying (+0x2D bit 8): the ground animation, then the lying
// collapse by the stance parity.
TEST_F(DazedHandlers, TheCollapseFromLying) {
    animation_ending(0xCF9, 2, kLyingStance);
    write(ram, record(0), R::hit_reaction_bits, uint8_t{0x08});
    write(ram, record(0), R::stance, kLyingStance);
    run_handler(kCollapse, kCollapseHandler);
    frames(4, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=38 s=1 b=8 req=0 g=0 sc=1",
                                    "f2 | 0: a=38 s=2 b=8 req=0 g=0 sc=1",
                                    "f3 | 0: a=38 s=2 b=8 req=0 g=0 sc=1",
                                    "f4 | 0: a=40 s=0 b=8 req=0 g=0 sc=1",
                                }));
    EXPECT_EQ(read(ram, record(0), R::animation), 0xCF9);
}

// The dazed fall's hit is common move 10 with the opponent as attacker;
// the lying end stance sends it down.
TEST_F(DazedHandlers, TheDazedFallsHitIsTheOpponents) {
    run_handler(kDazedFall, kFallHandler);
    frames(3, &recorder);
    EXPECT_EQ(recorder.lines(), (std::vector<std::string>{
                                    "f1 | 0: a=36 s=0 b=0 req=0 g=0 sc=0",
                                    "f2 | 0: a=36 s=0 b=0 req=0 g=0 sc=0",
                                    "f3 | 0: a=40 s=0 b=0 req=0 g=0 sc=0",
                                }));
    const auto moves = calls_of(kCommonMove);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].a1, 10u);
    const auto hits = calls_of(kHit);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].a0, record(0));
    EXPECT_EQ(hits[0].a1, record(1));
    EXPECT_EQ(hits[0].a2, record(0));
}

} // namespace
} // namespace brx::match::test
