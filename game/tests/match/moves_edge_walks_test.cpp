// The walks to the arena's border over real frames: the out-of-play walk's
// waiting point by arena side and side of the match, its arrival strictly
// below 10.0, a participant that has lost walking on, the give-up as soon
// as the permission test allows, the edge zone's hand-over at once and the
// corner walk before the match starts; the two pushes ending where an edge
// holds them back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/cpu_records.h"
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

// On the way it recovers (every 60 frames by the profile's amount) and
// steps the meter's drift; the frame it gives up does neither.
TEST_F(OutOfPlayWalk, RecoversAndDriftsTheMeterOnTheWayButNotWhenItGivesUp) {
    start(kOutside | kFirst, 170.0f, 250.0f);
    write(ram, read(ram, record(0), R::profile), ProfileBlock::recovery, int8_t{5});
    write(ram, record(0), R::health, int16_t{50});
    write(ram, record(0), R::health_ceiling, int16_t{100});
    write(ram, record(0), R::meter, int16_t{40});
    write(ram, kRecoveryCounter.at(0), HalfEntry::value, int16_t{58});
    write(ram, kMeterDriftTimer.at(0), HalfEntry::value, int16_t{2});
    frame();
    EXPECT_EQ(read(ram, kRecoveryCounter.at(0), HalfEntry::value), 59);
    EXPECT_EQ(read(ram, kMeterDriftTimer.at(0), HalfEntry::value), 1);
    EXPECT_EQ(read(ram, record(0), R::health), 50);
    frame();
    EXPECT_EQ(read(ram, kRecoveryCounter.at(0), HalfEntry::value), 0);
    EXPECT_EQ(read(ram, record(0), R::health), 55);
    EXPECT_EQ(read(ram, kMeterDriftTimer.at(0), HalfEntry::value), 120);
    EXPECT_EQ(read(ram, record(0), R::meter), 42);
    write(ram, record(1), R::flags_b, xlate::bits(FlagsB::active) | kOutside);
    frame();
    EXPECT_EQ(action(), kInPlay);
    EXPECT_EQ(read(ram, kRecoveryCounter.at(0), HalfEntry::value), 0);
    EXPECT_EQ(read(ram, kMeterDriftTimer.at(0), HalfEntry::value), 120);
}

TEST_F(OutOfPlayWalk, OnTheEdgeZoneItStandsAtItsSideAtOnce) {
    start(xlate::bits(FlagsB::edge_zone), 0.0f, 170.0f);
    write(ram, record(0), R::arena_side, int16_t{3});
    frame();
    EXPECT_EQ(action(), kSideStand);
    EXPECT_EQ(side(), read(ram, record(0), R::arena_side));
}

// From inside it walks to its side's corner (0 for the first side, 2 for
// the second), one walking step a frame, and stands at that side (0x54)
// once the corner is within reach. Before the match has started it walks
// through the participant in its way; once it has, that one holds it back.
TEST_F(OutOfPlayWalk, FromInsideItWalksToItsSidesCorner) {
    const float corners[4][2] = {{100.0f, 100.0f}, {100.0f, -100.0f}, {-100.0f, -100.0f}, {-100.0f, 100.0f}};
    for (uint32_t k = 0; k < 4; k++) {
        write(ram, rom::kCornerPoints.address + CornerPoint::size * k, CornerPoint::x, corners[k][0]);
        write(ram, rom::kCornerPoints.address + CornerPoint::size * k, CornerPoint::z, corners[k][1]);
        ram.set_f32(rom::kCornerReach.address + 4 * k, 10.0f);
    }
    struct Case {
        bool first, started;
        float x, z, step_z;
        int16_t corner;
    };
    const Case cases[] = {
        {true, false, 100.0f, 80.0f, 2.0f, 0},
        {false, false, -100.0f, -80.0f, -2.0f, 2},
        {true, true, 100.0f, 80.0f, 2.0f, 0},
    };
    const uint32_t inside = xlate::bits(FlagsB::inside);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.corner) + (c.started ? " started" : " before the start"));
        write(ram, kMatchGlobals.address, MatchGlobals::start_bits,
              c.started ? xlate::bits(StartBits::started) : uint16_t{0});
        // In the way, two steps ahead.
        place(1, c.x, c.z + 2.0f * c.step_z);
        write(ram, record(1), R::flags_b, inside);
        start(inside | (c.first ? kFirst : 0u), c.x, c.z);
        write(ram, record(0), R::down_counter, int16_t{5});
        int f = 0;
        while (action() == kWalk && f < 20) {
            frame();
            f++;
            EXPECT_EQ(read(ram, record(0), R::down_counter), 0);
        }
        const float z = read(ram, record(0), R::z);
        if (c.started) {
            EXPECT_EQ(action(), kWalk) << "held back";
            EXPECT_LE(z, c.z);
        } else {
            EXPECT_EQ(f, 5) << "a step of 2 from 20 away, within reach at exactly 10";
            EXPECT_EQ(action(), kSideStand);
            EXPECT_EQ(side(), c.corner);
            EXPECT_EQ(z, c.z + 5 * c.step_z);
        }
        EXPECT_EQ(read(ram, record(1), R::z), c.z + 2.0f * c.step_z) << "the other is not moved";
        place(1, -40.0f, -40.0f);
        write(ram, record(1), R::flags_b, 0u);
    }
}

// The two pushes against a real edge (the inside region ends at 100): the
// eight-way push by the sector of the position, facing the opponent, ends
// in 0x55 at the side of its body point; the side push, facing its side,
// ends in 0x54.
class EdgePushes : public MoveFixture {
protected:
    static constexpr int16_t kEightWay = 0x61, kSide = 0x62;
    void SetUp() override {
        MoveFixture::SetUp();
        place_contact_step_tables(ram, 10.0);
        place_arena_regions(ram);
        place_pair(kStanding);
        write(ram, kActionTable.at(kEightWay), ActionEntry::function, 0x800AEE48u);
        write(ram, kActionTable.at(kSide), ActionEntry::function, 0x800B0328u);
        use_routine(kStanding, 0, stay);
        use_routine(kSideStand, 1, stay);
        use_routine(kEdgeStand, 2, stay);
        for (uint32_t k = 0; k < rom::kStepRows.count; k++) {
            ram.set_f32(rom::kStepRows.address + 4 * k, kStep);
        }
        ram.set_f64(rom::kDiagonalStepFactors.address, 1.0);
        ram.set_f64(rom::kDiagonalStepFactors.address + 8, 1.0);
        // Sectors of 512, sector 4 around heading 0 (+z), and sides of 1024
        // from side 0 (+z): the direction toward each.
        const uint16_t sectors[8] = {0x400, 0x600, 0x200, 0xA00, 0x800, 0x900, 0x100, 0x500};
        for (uint32_t k = 0; k < 8; k++) {
            ram.set_u16(rom::kSectorDirections.address + 2 * k, sectors[k]);
        }
        const uint16_t sides[4] = {0x800, 0x100, 0x400, 0x200};
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u16(rom::kStartSideMasks.address + 2 * k, sides[k]);
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * k, static_cast<uint32_t>(1024 * static_cast<int32_t>(k)));
        }
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, read(ram, record(i), R::profile), ProfileBlock::size_class, int8_t{1});
            write(ram, record(i), R::flags_b, xlate::bits(FlagsB::inside));
        }
        write(ram, record(1), R::action, kStanding);
        place(1, 0.0f, 0.0f);
    }
    void place(uint32_t i, float x, float z) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        brx::test::pose_skeleton(ram, i);
    }
};

TEST_F(EdgePushes, PushUntilTheEdgeHoldsTheBodyBack) {
    struct Case {
        const char* name;
        int16_t action;
        float x, z;
        int16_t first_index; // after step 0: the sector, or the side
        int16_t ends_in, index;
        std::vector<int32_t> headings; // steps 1..4
        std::vector<bool> facing;      // the turn's flag in them
    };
    const Case cases[] = {
        {"eight-way, up",
         kEightWay,
         0.0f,
         60.0f,
         4,
         kEdgeStand,
         0,
         {1341, 1682, 2023, 2048},
         {false, false, false, true}},
        {"eight-way, right",
         kEightWay,
         60.0f,
         0.0f,
         6,
         kEdgeStand,
         1,
         {659, 318, -23, -364},
         {false, false, false, false}},
        {"side, up", kSide, 0.0f, 60.0f, 0, kSideStand, 0, {659, 318, 0, 0}, {false, false, false, false}},
        {"side, right", kSide, 60.0f, 0.0f, 1, kSideStand, 1, {1024, 1024, 1024, 1024}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(0, c.x, c.z);
        write(ram, record(0), R::heading, 1000);
        write(ram, record(0), R::action, c.action);
        write(ram, record(0), R::step, int16_t{0});
        frame();
        EXPECT_EQ(read(ram, record(0), R::target_side), c.first_index);
        EXPECT_EQ(read(ram, record(0), R::x), c.x) << "step 0 does not move";
        std::vector<int32_t> headings;
        std::vector<bool> facing;
        for (int f = 0; f < 4; f++) {
            frame();
            headings.push_back(read(ram, record(0), R::heading));
            facing.push_back((read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::turn_to_opponent)) != 0);
            EXPECT_NE(read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::guard), 0u);
        }
        EXPECT_EQ(headings, c.headings);
        EXPECT_EQ(facing, c.facing);
        const bool up = c.z != 0.0f;
        EXPECT_EQ(up ? read(ram, record(0), R::z) : read(ram, record(0), R::x), 60.0f + 4 * kStep);
        int f = 0;
        while (read(ram, record(0), R::action) == c.action && f < 40) {
            frame();
            f++;
        }
        EXPECT_EQ(read(ram, record(0), R::action), c.ends_in);
        EXPECT_EQ(read(ram, record(0), R::target_side), c.index);
        const float reached = up ? read(ram, record(0), R::z) : read(ram, record(0), R::x);
        EXPECT_GT(reached, 60.0f + 4 * kStep);
        EXPECT_LE(reached, 100.0f);
    }
}

} // namespace
} // namespace brx::match::test
