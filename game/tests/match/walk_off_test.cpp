// The centre start: the participant at the centre facing heading 0, its y
// kept, the animation chosen by the held directions, then action 1.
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
