// The standing movement steps called one at a time on the synthetic arena:
// the planner's table of zones, held directions and opponent positions; the
// meeting test's branches; the walk step's edge reactions and corner
// arrivals; the run step's gates; the side position at its bounds; the
// corner command window; the two short steps; and the side choice.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/moves/standing_movement.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match/participant_state.h"
#include "standing_movement_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kInside = 0x4, kEdge = 0x8, kOutside = 0x10;
constexpr int32_t kUnwritten = 7777;
constexpr int16_t kNoSide = 9;
constexpr uint16_t kUp = 0x800, kRight = 0x100, kDown = 0x400, kLeft = 0x200;

class StandingMovement : public StandingMovementFixture {
protected:
    uint32_t p = record(0), q = record(1);
    uint32_t target() { return kStandingTargetHeading.at(0); }
    int32_t target_heading() { return read(ram, target(), WordEntry::value); }
    uint16_t intent() { return read(ram, p, R::movement_intent); }
    int16_t side() { return read(ram, p, R::target_side); }
    int16_t action(uint32_t r) { return read(ram, r, R::action); }
    int16_t step(uint32_t r) { return read(ram, r, R::step); }
    bool turn_side() { return has_flag(ram, p, FlagsA::turn_side); }
};

// ---- The planner -----------------------------------------------------------------

struct PlanCase {
    const char* name;
    float x, z;
    uint32_t zone;
    int16_t arena_side;
    uint16_t held;
    int32_t opponent_heading;
    uint32_t result;
    uint16_t intent;
    int16_t target_side;
    int32_t target; // kUnwritten: not written
    bool turn_side;
};

TEST_F(StandingMovement, ThePlannersTable) {
    const PlanCase cases[] = {
        {"inside, a diagonal away from its corner (45 degrees is 511)", 0, 0, kInside, 0, kUp | kRight, 0, 0, 0x09, 0,
         511, false},
        {"inside, the diagonal of the corner it stands at", 90, 90, kInside, 0, kUp | kRight, 0, 1, 0, 0, kUnwritten,
         false},
        {"inside, a single direction", 0, 0, kInside, 0, kUp, 0, 0, 0x03, 0, 100, false},
        {"inside, right", 0, 0, kInside, 0, kRight, 0, 0, 0x03, 1, 1100, false},
        {"outside, a diagonal", 0, 150, kOutside, 0, kUp | kLeft, 0, 0, 0x13, kNoSide, -700, false},
        {"outside, a single direction", 0, 150, kOutside, 0, kRight, 0, 0, 0x03, 1, 1100, false},
        {"edge, the first mask of side 1", 120, 0, kEdge, 1, kUp, 0, 0, 0x03, 0, 100, true},
        {"edge, the second mask of side 1", 120, 0, kEdge, 1, kDown, 0, 0, 0x03, 2, 2100, false},
        {"edge, the first mask of side 0: side 3", 0, 120, kEdge, 0, kLeft, 0, 0, 0x03, 3, -1000, true},
        {"edge, neither mask", 120, 0, kEdge, 1, kRight, 0, 1, 0x03, kNoSide, kUnwritten, false},
        {"no direction inside, toward a side", 0, 0, kInside, 0, 0, 0, 0, 0x06, 0, 0, false},
        {"no direction on the edge, opponent before the side heading", 0, -120, kEdge, 2, 0, 2100, 0, 0x06, 1, 1100,
         true},
        {"no direction on the edge, opponent after it", 0, -120, kEdge, 2, 0, 2000, 0, 0x06, 3, -1000, false},
        {"no direction outside", 0, 150, kOutside, 0, 0, 777, 0, 0x04, kNoSide, 777, false},
        {"the step would leave the edge zone", 120, 108, kEdge, 1, kUp, 0, 1, 0x03, 0, 100, true},
        {"the step would leave the inside", 0, 68, kInside, 0, kUp, 0, 0, 0x03, 0, 100, false},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        stand_at(0, c.x, c.z, c.zone);
        write(ram, p, R::arena_side, c.arena_side);
        write(ram, p, R::movement_intent, uint16_t{0xFFFF});
        write(ram, p, R::flags_a, xlate::bits(FlagsA::turn_side));
        write(ram, p, R::flags_b, c.zone | xlate::bits(FlagsB::walking_blocked));
        write(ram, p, R::shift_x, 0.5f);
        write(ram, kOpponentHeading, c.opponent_heading);
        write(ram, target(), WordEntry::value, kUnwritten);
        const uint32_t r = xlate::test::call(func_800B7430, ram, regs(p, c.held, target())).v0_u32();
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(intent(), c.intent);
        EXPECT_EQ(side(), c.target_side);
        EXPECT_EQ(target_heading(), c.target);
        EXPECT_EQ(turn_side(), c.turn_side);
        EXPECT_FALSE(has_flag(ram, p, FlagsB::walking_blocked));
        if (c.target == kUnwritten) {
            EXPECT_EQ(read(ram, p, R::shift_x), 0.5f) << "no step vector";
        }
    }
}

// With no direction inside, a corner in reach of the arena point toward the
// opponent makes a corner walk: corner 2 moved onto the point (230, 5).
TEST_F(StandingMovement, ThePlannerTurnsAWalkTowardTheOpponentIntoACornerWalk) {
    stand_at(0, 0, 5, kInside);
    corner(2, 230, 5);
    write(ram, kOpponentHeading, 1024);
    EXPECT_EQ(xlate::test::call(func_800B7430, ram, regs(p, 0, target())).v0_u32(), 0u);
    EXPECT_EQ(intent(), 0x0C);
    EXPECT_EQ(side(), 2);
    EXPECT_EQ(target_heading(), 1024);
    EXPECT_FLOAT_EQ(read(ram, p, R::shift_x), 5.0f);
}

// The probe refuses a step into another participant: 42 away, 37 after it.
TEST_F(StandingMovement, ThePlannerRefusesAStepIntoAnother) {
    stand_at(1, -42, 0, kInside);
    EXPECT_EQ(xlate::test::call(func_800B7430, ram, regs(p, kLeft, target())).v0_u32(), 1u);
    EXPECT_EQ(target_heading(), -1000);
    stand_at(1, -48, 0, kInside);
    EXPECT_EQ(xlate::test::call(func_800B7430, ram, regs(p, kLeft, target())).v0_u32(), 0u);
}

} // namespace
} // namespace brx::match::test
