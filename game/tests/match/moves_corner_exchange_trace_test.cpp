// A corner exchange over real frames, two sides of two: the active 0 meets
// its waiting partner 1 at the corner quadrant, the exchange check starts
// the pair, 0 goes out along the thrown path to 80 in front of 1 while 1
// plays the hand-over, takes the active flag at its end and the links of the
// other side, and runs its first frame as the active one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/moves/corner_exchange.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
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

constexpr int16_t kStay = 0x10;
constexpr int16_t kComingIn = 0x71;
constexpr int16_t kGoingOut = 0x72;

void stay(uint8_t*, xlate_context*) {}

class CornerExchangeTrace : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kStay);
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, xlate::bits(engine::MatchTypeA::teams));
        ram.set_f64(rom::kAlongSideLimit.address, 50.0);
        write(ram, kActionTable.at(kComingIn), ActionEntry::function, 0x800B0260u);
        write(ram, kActionTable.at(kGoingOut), ActionEntry::function, 0x800B0288u);
        use_routine(kStay, 0, stay);
        use_routine(0x27, 1, stay);
        animation(0xD12, 6);
        animation(0xD13, 8);
        // Sides {0, 1} and {2, 3}; 0 and 2 active, each linked to the other.
        const int8_t links[4] = {2, 3, 0, 0};
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, record(i), R::slot_code, static_cast<int16_t>(0x101 * (i + 1)));
            write(ram, record(i), R::partner, static_cast<uint8_t>(i ^ 1));
            write(ram, record(i), R::opponent, links[i]);
            write(ram, record(i), R::heading, 0);
        }
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::active));
        write(ram, record(1), R::flags_b, xlate::bits(FlagsB::edge_zone) | xlate::bits(FlagsB::first_side));
        write(ram, record(2), R::flags_b, xlate::bits(FlagsB::active));
        // 0 faces side 0, where 1 waits in the corner quadrant.
        write(ram, record(0), R::target_side, int16_t{0});
        write(ram, record(1), R::arena_side, int16_t{0});
        place(0, 40.0f, 130.0f);
        place(1, 30.0f, 190.0f);
        place(2, -100.0f, -100.0f);
        place(3, -150.0f, -100.0f);
    }
    void place(uint32_t i, float x, float z) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        // The frames' pose update carries the body points along from here.
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::x, x);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::z, z);
        brx::test::pose_skeleton(ram, i);
    }
};

TEST_F(CornerExchangeTrace, TheTagAtTheCornerHandsTheActiveFlagToThePartner) {
    write(ram, record(1), R::action, int16_t{1}); // standing
    ASSERT_EQ(xlate::test::call(func_800DDF9C, ram, regs(record(0))).v0_u32(), 1u);
    FrameRecorder recorder({0, 1}, {watch("a", R::action), watch("s", R::step), watch("x", R::x), watch("z", R::z),
                                    watch("h", R::heading), watch_b("on", FlagsB::active), watch("o", R::opponent)});
    frames(10, &recorder);
    // 0 goes out: 8 frames of (-1.25, 17.5) and -256 toward 80 in front of
    // 1 facing it, the first from frame 2. 1 comes in: its 6 frames of
    // 0xD12 run out in frame 7, where it takes the active flag and links to
    // 2, the active one of the other side.
    const std::vector<std::string> want = {
        "f1 | 0: a=114 s=1 x=40 z=130 h=0 on=1 o=2 | 1: a=113 s=1 x=30 z=190 h=0 on=0 o=3",
        "f2 | 0: a=114 s=1 x=38.75 z=147.5 h=-256 on=1 o=2 | 1: a=113 s=1 x=30 z=190 h=0 on=0 o=3",
        "f3 | 0: a=114 s=1 x=37.5 z=165 h=-512 on=1 o=2 | 1: a=113 s=1 x=30 z=190 h=0 on=0 o=3",
        "f4 | 0: a=114 s=1 x=36.25 z=182.5 h=-768 on=1 o=2 | 1: a=113 s=1 x=30 z=190 h=0 on=0 o=3",
        "f5 | 0: a=114 s=1 x=35 z=200 h=-1024 on=1 o=2 | 1: a=113 s=1 x=30 z=190 h=0 on=0 o=3",
        "f6 | 0: a=114 s=1 x=33.75 z=217.5 h=-1280 on=1 o=2 | 1: a=113 s=1 x=30 z=190 h=0 on=0 o=3",
        "f7 | 0: a=114 s=1 x=32.5 z=235 h=-1536 on=0 o=2 | 1: a=39 s=0 x=30 z=190 h=0 on=1 o=2",
        "f8 | 0: a=114 s=1 x=31.25 z=252.5 h=-1792 on=0 o=2 | 1: a=39 s=0 x=30 z=190 h=0 on=1 o=2",
        "f9 | 0: a=39 s=0 x=30 z=270 h=-2048 on=0 o=2 | 1: a=39 s=0 x=30 z=190 h=0 on=1 o=2",
        "f10 | 0: a=39 s=0 x=30 z=270 h=-2048 on=0 o=2 | 1: a=39 s=0 x=30 z=190 h=0 on=1 o=2",
    };
    EXPECT_EQ(recorder.lines(), want);
    // The other side links back to the one coming in.
    EXPECT_EQ(read(ram, record(2), R::opponent), 1);
    EXPECT_EQ(read(ram, record(3), R::opponent), 1);
    // Its rest action runs in the frame of the hand-over and in the next.
    EXPECT_NE(std::find(runs.begin(), runs.end(), "f7 1:0x27"), runs.end());
    EXPECT_NE(std::find(runs.begin(), runs.end(), "f8 1:0x27"), runs.end());
}

} // namespace
} // namespace brx::match::test
