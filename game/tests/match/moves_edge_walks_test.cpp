// The walks to the arena's border over real frames: the out-of-play walk's
// waiting point by arena side and side of the match, its arrival strictly
// below 10.0, a participant that has lost walking on, the give-up as soon
// as the permission test allows, the edge zone's hand-over at once and the
// corner walk before the match starts; the two pushes ending where an edge
// holds them back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;

constexpr int16_t kWalk = 0x60;
constexpr int16_t kSideStand = 0x54;
constexpr int16_t kEdgeStand = 0x55;
constexpr int16_t kInPlay = 1;
constexpr int16_t kStanding = 0x30;
constexpr float kStep = 2.0f;

void stay(uint8_t*, xlate_context*) {}

constexpr uint32_t kOutside = xlate::bits(FlagsB::outside);
constexpr uint32_t kFirst = xlate::bits(FlagsB::first_side);
constexpr uint32_t kLost = xlate::bits(FlagsB::eliminated);

class OutOfPlayWalk : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_contact_step_tables(ram, 10.0);
        place_pair(kWalk);
        write(ram, record(1), R::action, kStanding);
        write(ram, kActionTable.at(kWalk), ActionEntry::function, 0x800B0238u);
        use_routine(kStanding, 0, stay);
        use_routine(kSideStand, 1, stay);
        use_routine(kEdgeStand, 2, stay);
        use_routine(kInPlay, 3, stay);
        for (uint32_t k = 0; k < rom::kStepRows.count; k++) {
            ram.set_f32(rom::kStepRows.address + 4 * k, kStep);
        }
        write(ram, read(ram, record(0), R::profile), ProfileBlock::size_class, int8_t{1});
        // The coordinates the image holds for the four points not on round numbers.
        const float coordinates[4] = {-150.0f, -130.0f, 150.0f, -190.0f};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_f32(rom::kWaitingPointCoordinates.address + 4 * k, coordinates[k]);
        }
        // Under the teams rule a waiting participant may not come back while
        // nobody of the match is active outside.
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, xlate::bits(engine::MatchTypeA::teams));
        place(1, -40.0f, -40.0f);
    }
    void place(uint32_t i, float x, float z) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        brx::test::pose_skeleton(ram, i);
    }
    void start(uint32_t flags_b, float x, float z) {
        write(ram, record(0), R::action, kWalk);
        write(ram, record(0), R::step, int16_t{0});
        write(ram, record(0), R::flags_b, flags_b);
        write(ram, record(0), R::target_side, int16_t{-1});
        place(0, x, z);
    }
    int16_t action() { return read(ram, record(0), R::action); }
    int16_t side() { return read(ram, record(0), R::target_side); }
};

TEST_F(OutOfPlayWalk, TheWaitingPointBySideAndSideOfTheMatch) {
    struct Case {
        int16_t side;
        bool first;
        float x, z; // the waiting point
    };
    const Case cases[] = {
        {0, true, 170.0f, 310.0f},   {0, false, 150.0f, 310.0f},   {1, true, 310.0f, 170.0f},
        {1, false, 310.0f, -190.0f}, {2, true, -150.0f, -310.0f},  {2, false, -170.0f, -310.0f},
        {3, true, -310.0f, -130.0f}, {3, false, -310.0f, -170.0f},
    };
    // Just inside the arrival distance on each axis arrives; just outside it
    // does not (a walk of 2.0 then closes in).
    const float offsets[][2] = {{9.5f, 0.0f}, {-9.5f, 0.0f}, {0.0f, 9.5f}, {0.0f, -9.5f}};
    for (const Case& c : cases) {
        for (const auto& o : offsets) {
            SCOPED_TRACE("side " + std::to_string(c.side) + (c.first ? " first" : " second") + " offset " +
                         std::to_string(o[0]) + ", " + std::to_string(o[1]));
            start(kOutside | (c.first ? kFirst : 0u), c.x + o[0], c.z + o[1]);
            frame();
            EXPECT_EQ(action(), kEdgeStand);
            EXPECT_EQ(side(), c.side);
            start(kOutside | (c.first ? kFirst : 0u), c.x + 4.0f * o[0] / 3.0f, c.z + 4.0f * o[1] / 3.0f);
            frame();
            EXPECT_EQ(action(), kWalk) << "12.67 away";
        }
    }
}

TEST_F(OutOfPlayWalk, ArrivesBelowTenAndStepsOnceMoreAtTen) {
    // Toward (170, 310) from 12.0 straight below: 12, then 10 (one more
    // step), then 8, where it arrives.
    start(kOutside | kFirst, 170.0f, 298.0f);
    frame();
    EXPECT_EQ(action(), kWalk);
    EXPECT_EQ(read(ram, record(0), R::z), 300.0f);
    frame();
    EXPECT_EQ(action(), kWalk) << "at exactly 10.0";
    EXPECT_EQ(read(ram, record(0), R::z), 302.0f);
    frame();
    EXPECT_EQ(action(), kEdgeStand);
    EXPECT_EQ(side(), 0);
    EXPECT_EQ(read(ram, record(0), R::down_counter), 0);
}

TEST_F(OutOfPlayWalk, OneThatHasLostWalksOnPastItsPoint) {
    start(kOutside | kFirst | kLost, 170.0f, 306.0f);
    frames(4);
    EXPECT_EQ(action(), kWalk);
    EXPECT_EQ(read(ram, record(0), R::z), 310.0f) << "onto the point";
    frames(4);
    EXPECT_EQ(action(), kWalk) << "and it keeps walking";
}

TEST_F(OutOfPlayWalk, GivesUpAsSoonAsThePermissionTestAllows) {
    start(kOutside | kFirst, 170.0f, 250.0f);
    frame();
    EXPECT_EQ(action(), kWalk);
    // Someone active outside lets every waiting participant back.
    write(ram, record(1), R::flags_b, xlate::bits(FlagsB::active) | kOutside);
    const float z = read(ram, record(0), R::z);
    frame();
    EXPECT_EQ(action(), kInPlay);
    EXPECT_EQ(read(ram, record(0), R::z), z) << "no step in that frame";
}

TEST_F(OutOfPlayWalk, OnTheEdgeZoneItStandsAtItsSideAtOnce) {
    start(xlate::bits(FlagsB::edge_zone), 0.0f, 170.0f);
    write(ram, record(0), R::arena_side, int16_t{3});
    frame();
    EXPECT_EQ(action(), kSideStand);
    EXPECT_EQ(side(), read(ram, record(0), R::arena_side));
}

} // namespace
} // namespace brx::match::test
