// The dazed walk-off (60 frames dazed, the recovery in the 61st, the walk
// by the side tables until the edge holds the body back), the fixed chain
// ending in its final step with the stance animations of the poses, and the
// centre start: the participant at the centre facing heading 0, its y kept,
// the animation chosen by the held directions, then action 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/match/participant_records.h"
#include "game/match/placement_records.h"
#include "game/rom_data.h"
#include "match/participant_state.h"
#include "state_handler_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using xlate::read;
using xlate::write;

constexpr int16_t kHandlerAction = 0x50;
constexpr uint32_t kWalkOff = 0x800AEE70;
constexpr uint32_t kChain = 0x800B0350;
constexpr uint32_t kCentreStart = 0x800B06A0;
constexpr uint16_t kPadUp = 0x0800;

class WalkOff : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({0x54, 1});
        for (const int16_t id : {0xC6E, 0xC6F, 0xBE3, 0xBE9}) {
            animation(id, 3);
        }
        write(ram, record(1), R::x, 500.0f);
        write(ram, record(1), R::z, 500.0f);
        brx::test::pose_skeleton(ram, 1);
    }
};

TEST_F(WalkOff, TheCentreStartKeepsYAndChoosesByTheDirections) {
    for (const bool direction : {false, true}) {
        SCOPED_TRACE(direction);
        animation(0xC9A, 2);
        animation(0xC9B, 2);
        write(ram, record(0), R::x, 30.0f);
        write(ram, record(0), R::y, 12.5f);
        write(ram, record(0), R::z, -40.0f);
        write(ram, record(0), R::heading, 700);
        hold(0, direction ? kPadUp : 0);
        frame();
        run_handler(kHandlerAction, kCentreStart);
        frame();
        EXPECT_EQ(read(ram, record(0), R::x), 0.0f);
        EXPECT_EQ(read(ram, record(0), R::y), 12.5f);
        EXPECT_EQ(read(ram, record(0), R::z), 0.0f);
        EXPECT_EQ(read(ram, record(0), R::heading), 0);
        EXPECT_EQ(read(ram, record(0), R::animation), direction ? 0xC9B : 0xC9A);
        frames(3);
        EXPECT_EQ(read(ram, record(0), R::action), 1);
    }
}

// Dazed for 60 frames, the recovery in the 61st; when it runs out the walk
// takes its step and heading from the side tables of the side it stands on
// (turning 341 a frame from 700), and the edge at z = 100 starts 0x54.
TEST_F(WalkOff, RecoversInTheSixtyFirstFrameAndWalksToTheEdge) {
    place_arena_regions(ram);
    const float steps[4][2] = {{0.0f, 3.0f}, {3.0f, 0.0f}, {0.0f, -3.0f}, {-3.0f, 0.0f}};
    const int32_t headings[4] = {10, 1030, 2050, -1010};
    for (uint32_t s = 0; s < 4; s++) {
        ram.set_f32(rom::kWalkOffSteps.address + 8 * s, steps[s][0]);
        ram.set_f32(rom::kWalkOffSteps.address + 8 * s + 4, steps[s][1]);
        ram.set_u32(rom::kWalkOffHeadings.address + 4 * s, static_cast<uint32_t>(headings[s]));
    }
    write(ram, record(0), R::z, 50.0f);
    write(ram, record(0), R::heading, 700);
    set_flags_b(0, xlate::bits(FlagsB::stance_parity));
    brx::test::pose_skeleton(ram, 0);
    run_handler(kHandlerAction, kWalkOff);
    std::vector<int16_t> steps_seen;
    for (int f = 1; f <= 61; f++) {
        frame();
        steps_seen.push_back(read(ram, record(0), R::step));
        if (f == 1) {
            EXPECT_EQ(read(ram, record(0), R::animation), 0xC6F);
        }
        EXPECT_NE(read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::guard), 0u) << f;
    }
    std::vector<int16_t> want(60, 1);
    want.push_back(2);
    EXPECT_EQ(steps_seen, want);
    EXPECT_EQ(read(ram, record(0), R::step_counter), -1);
    EXPECT_EQ(read(ram, record(0), R::animation), 0xBE9) << "the face-down recovery";
    EXPECT_EQ(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::stance_parity), 0u);

    // The recovery of three frames runs out in f64, where the walk starts
    // and takes its first step.
    frames(2);
    EXPECT_EQ(read(ram, record(0), R::step), 2);
    frame();
    EXPECT_EQ(read(ram, record(0), R::step), 3);
    EXPECT_EQ(read(ram, record(0), R::target_side), 0);
    EXPECT_EQ(read(ram, record(0), R::shift_z), 3.0f);
    EXPECT_EQ(read(ram, kPlacementSlots.at(0), PlacementSlot::heading), 10);
    EXPECT_EQ(read(ram, record(0), R::z), 53.0f);
    EXPECT_EQ(read(ram, record(0), R::heading), 359);
    frame();
    EXPECT_EQ(read(ram, record(0), R::heading), 18);
    frame();
    EXPECT_EQ(read(ram, record(0), R::heading), 10);
    EXPECT_EQ(read(ram, record(0), R::z), 59.0f);
    int f = 0;
    runs.clear();
    while (own_runs().empty() && f < 30) {
        frame();
        f++;
    }
    ASSERT_EQ(own_runs().size(), 1u);
    EXPECT_NE(own_runs()[0].find("0:0x54"), std::string::npos);
    EXPECT_EQ(read(ram, record(0), R::action), 0x54);
    EXPECT_LE(read(ram, record(0), R::z), 100.0f);
    EXPECT_GT(read(ram, record(0), R::z), 59.0f + 3.0f * static_cast<float>(f - 2));
}

// Each pose is followed by the stance animation of the stance it left, so
// the chain's last animation follows the second pose's stance; the chain
// then stays in its final step.
TEST_F(WalkOff, TheChainEndsInItsFinalStepWithThePosesStances) {
    struct Case {
        uint8_t second_stance;
        int16_t last;
    };
    for (const Case c : {Case{9, 0xD0A}, Case{12, 0xD0D}, Case{0, 0xD01}}) {
        SCOPED_TRACE(c.second_stance);
        for (int32_t code = -1; code < 28; code++) {
            ram.set_u16(rom::kGroundAnimations.address + static_cast<uint32_t>(2 * code),
                        static_cast<uint16_t>(0xD00 + code + 1));
            animation(static_cast<int16_t>(0xD00 + code + 1), 2);
        }
        animation_ending(0xCF2, 2, 7);
        animation(0xCF7, 2);
        animation_ending(0xCFD, 2, c.second_stance);
        run_handler(kHandlerAction, kChain);
        FrameRecorder trace{{0}, {watch("s", R::step), watch("an", R::animation)}};
        frames(10, &trace);
        const std::string last = std::to_string(c.last);
        const std::vector<std::string> want = {
            "f1 | 0: s=1 an=3314", // 0xCF2
            "f2 | 0: s=1 an=3314",
            "f3 | 0: s=3 an=3336", // run out: the stance 7 animation 0xD08
            "f4 | 0: s=4 an=3319", // 0xCF7
            "f5 | 0: s=4 an=3319",
            "f6 | 0: s=5 an=3325", // 0xCFD
            "f7 | 0: s=5 an=3325",
            "f8 | 0: s=7 an=" + last, // the second stance's animation
            "f9 | 0: s=7 an=" + last, "f10 | 0: s=7 an=" + last,
        };
        EXPECT_EQ(trace.lines(), want);
        EXPECT_EQ(read(ram, record(0), R::action), kHandlerAction);
        EXPECT_NE(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::can_be_taken), 0u);
    }
}

} // namespace
} // namespace brx::match::test
