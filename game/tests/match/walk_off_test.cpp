// The dazed walk-off: sixty frames dazed, the recovery in the 61st, then
// the walk along the side table's step until the body box meets the edge
// and action 0x54 follows; the fixed chain ending in its final step with the
// stance animation of each pose; the centre start keeping y.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/match/participant_records.h"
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

TEST_F(WalkOff, RecoveryInThe61stFrameThenTheWalkToTheEdge) {
    ram.set_f32(rom::kArenaRegions.address + 4, 100.0f); // region 0's largest x
    for (uint32_t s = 0; s < 4; s++) {
        ram.set_u32(rom::kWalkOffHeadings.address + 4 * s, 1024);
        ram.set_f32(rom::kWalkOffSteps.address + 8 * s, 4.0f);
        ram.set_f32(rom::kWalkOffSteps.address + 8 * s + 4, 0.0f);
    }
    write(ram, record(0), R::x, 50.0f);
    brx::test::pose_skeleton(ram, 0);
    run_handler(kHandlerAction, kWalkOff);
    FrameRecorder recorder{{0},
                           {watch("a", R::action), watch("s", R::step), watch("n", R::step_counter),
                            watch("m", R::animation), watch("x", R::x), watch("h", R::heading)}};
    frames(75, &recorder);
    const std::vector<std::string>& l = recorder.lines();
    EXPECT_EQ(l[0], "f1 | 0: a=80 s=1 n=59 m=3182 x=50 h=0");
    EXPECT_EQ(l[59], "f60 | 0: a=80 s=1 n=0 m=3182 x=50 h=0");
    EXPECT_EQ(l[60], "f61 | 0: a=80 s=2 n=-1 m=3043 x=50 h=0");
    EXPECT_EQ(std::vector<std::string>(l.begin() + 61, l.end()), (std::vector<std::string>{}));
}

TEST_F(WalkOff, TheChainEndsInItsFinalStepWithTheStancesAnimation) {
    struct Case {
        uint8_t stance;
        int16_t last;
    };
    for (const Case c : {Case{3, 3100}, Case{5, 3105}}) {
        SCOPED_TRACE(c.stance);
        animation_ending(0xCF2, 2, c.stance);
        animation_ending(0xCFD, 2, c.stance);
        animation(0xCF7, 2);
        ram.set_u16(rom::kGroundAnimations.address + 2 * c.stance, static_cast<uint16_t>(c.last));
        animation(c.last, 5);
        run_handler(kHandlerAction, kChain);
        FrameRecorder recorder{{0}, {watch("s", R::step), watch("m", R::animation)}};
        frames(12, &recorder);
        EXPECT_EQ(recorder.lines(), (std::vector<std::string>{}));
        EXPECT_EQ(read(ram, record(0), R::step), 7);
        EXPECT_EQ(read(ram, record(0), R::animation), c.last);
        EXPECT_TRUE(has_flag(ram, record(0), FlagsB::can_be_taken));
        EXPECT_TRUE(has_flag(ram, record(0), FlagsA::guard));
    }
}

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

} // namespace
} // namespace brx::match::test
