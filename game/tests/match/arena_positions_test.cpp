// The floor positions: a shift of the position and both point arrays, the
// step lengths by size class, attribute, kind and zone, the direction masks
// of an arena side and the heading toward a corner.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/calling.h"
#include "game/engine/vector_records.h"
#include "game/match/arena_positions.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kVector = 0x80300000;
// Sixteen bytes after kVector, so the two three-float vectors do not overlap.
constexpr uint32_t kLengths = 0x80300010;

// Thresholds of classes 1 (halfwords 0, 1), 2 (2..5) and 3 (6..9), and the
// rows {toward, away} 0..3.
constexpr int16_t kThresholds[10] = {30, -1000, 50, 30, -1000, -1000, 60, 40, 20, -1000};
// These values and the sums and products expected from them are exact in binary, which is why the
// step cases can compare with EXPECT_EQ.
constexpr float kRows[4][2] = {{1.0f, 0.5f}, {2.0f, 1.0f}, {3.5f, 1.75f}, {5.0f, 2.5f}};

// Thresholds are halfwords, two bytes apart; a row is two floats, so rows lie eight bytes apart
// with the away length at offset 4.
void place_step_tables(xlate::test::Rdram& ram) {
    for (uint32_t k = 0; k < 10; k++) {
        ram.set_u16(rom::kSizeClassThresholds.address + 2 * k, static_cast<uint16_t>(kThresholds[k]));
    }
    for (uint32_t r = 0; r < 4; r++) {
        ram.set_f32(rom::kStepRows.address + 8 * r, kRows[r][0]);
        ram.set_f32(rom::kStepRows.address + 8 * r + 4, kRows[r][1]);
    }
}

class ArenaPositions : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        place_step_tables(ram);
        me = brx::test::write_participant(ram, {.index = 0, .x = 10.0f, .z = -20.0f});
    }
    // Returns the length from f0. The other two lengths go to the vector at out, and an address of
    // 0 asks for the result alone.
    float step(StepKind kind, uint32_t out) {
        return xlate::test::call(func_800A2574, ram, regs(me, out, static_cast<uint32_t>(kind))).f0;
    }

    uint32_t me = 0;
};

TEST_F(ArenaPositions, AShiftMovesThePositionAndPointsOneToNineteenOfBothArraysOnTheFloor) {
    // The y of 100 must have no effect: the position's y is still 90 afterwards.
    engine::write_vec3f(ram.base(), kVector, {1.5f, 100.0f, -2.5f});
    // Taken before the call, because these two values are expected to stay as they are: the y of a
    // point that does move, and the x of point 0, which the shift leaves out.
    const float y = read(ram, R::body_points.at(me, 7), BodyPoint::y);
    const float point0 = read(ram, R::body_points.at(me, 0), BodyPoint::x);
    xlate::test::call(func_800A2490, ram, regs(me, kVector));
    EXPECT_EQ(read(ram, me, R::x), 11.5f);
    EXPECT_EQ(read(ram, me, R::z), -22.5f);
    EXPECT_EQ(read(ram, me, R::y), 90.0f);
    for (uint32_t k = 1; k < kBodyPointCount; k++) {
        SCOPED_TRACE(k);
        // The fixture spaces the points by their number. For k = 7, d is 6: the first array's x
        // goes from 16 to 17.5 and the second array's z from -38 to -40.5.
        const float d = static_cast<float>(k) - 1.0f;
        EXPECT_EQ(read(ram, R::body_points.at(me, k), BodyPoint::x), 10.0f + d + 1.5f);
        EXPECT_EQ(read(ram, R::second_body_points.at(me, k), BodyPoint::z), -20.0f - 3.0f * d - 2.5f);
    }
    EXPECT_EQ(read(ram, R::body_points.at(me, 7), BodyPoint::y), y);
    EXPECT_EQ(read(ram, R::body_points.at(me, 0), BodyPoint::x), point0);
}

TEST_F(ArenaPositions, StepLengthsFollowTheClassRowLoweredByAttributeThreeThenKindAndZone) {
    struct Case {
        const char* name;
        int8_t size_class, attribute;
        StepKind kind;
        bool edge;
        float result, toward, away;
    };
    // The class picks the highest row it can reach, and each threshold the attribute falls below
    // lowers it by one: class 2 with 45 misses 50, meets 30 and gets row 1, {2, 1}. A run doubles
    // both lengths, while a carry or short step sets toward to 1.5 and leaves away. The fixed step
    // and the edge zone change the returned length but not the vector: an edge run in row 3
    // returns 12 beside {10, 5}.
    const Case cases[] = {
        {"class 1", 1, 43, StepKind::walk, false, 2.0f, 2.0f, 1.0f},
        {"class 1 below 30", 1, 29, StepKind::walk, false, 1.0f, 1.0f, 0.5f},
        {"class 2", 2, 55, StepKind::walk, false, 3.5f, 3.5f, 1.75f},
        {"class 2 at 50", 2, 50, StepKind::walk, false, 3.5f, 3.5f, 1.75f},
        {"class 2 below 50", 2, 45, StepKind::walk, false, 2.0f, 2.0f, 1.0f},
        {"class 2 below 30", 2, 10, StepKind::walk, false, 1.0f, 1.0f, 0.5f},
        {"class 3", 3, 60, StepKind::walk, false, 5.0f, 5.0f, 2.5f},
        {"class 3 below 20", 3, 19, StepKind::walk, false, 1.0f, 1.0f, 0.5f},
        {"a run", 3, 60, StepKind::run, false, 10.0f, 10.0f, 5.0f},
        {"a carry", 3, 60, StepKind::carry, false, 1.5f, 1.5f, 2.5f},
        {"a short step", 2, 45, StepKind::short_step, false, 1.5f, 1.5f, 1.0f},
        {"the fixed step", 3, 60, StepKind::fixed, false, 8.0f, 5.0f, 2.5f},
        {"edge walk, class 3", 3, 60, StepKind::walk, true, 3.0f, 5.0f, 2.5f},
        {"edge walk, class 1", 1, 29, StepKind::walk, true, 3.0f, 1.0f, 0.5f},
        {"edge run", 3, 60, StepKind::run, true, 12.0f, 10.0f, 5.0f},
        {"edge fixed", 1, 43, StepKind::fixed, true, 8.0f, 2.0f, 1.0f},
        {"class 7 as class 1", 7, 43, StepKind::walk, false, 2.0f, 2.0f, 1.0f},
        {"class 0 as class 1", 0, 29, StepKind::walk, false, 1.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, kProfiles.at(0), ProfileBlock::size_class, c.size_class);
        write(ram, me, R::attributes, 3, c.attribute);
        // Replaces the whole flag word, so an edge case leaves no zone bit behind for the next
        // one.
        write(ram, me, R::flags_b, c.edge ? xlate::bits(FlagsB::edge_zone) : 0u);
        // The -1 values make a length that was not written visible, and 77 shows that y is left
        // alone.
        engine::write_vec3f(ram.base(), kLengths, {-1.0f, 77.0f, -1.0f});
        EXPECT_EQ(step(c.kind, kLengths), c.result);
        EXPECT_EQ(engine::read_vec3f(ram.base(), kLengths).x, c.toward);
        EXPECT_EQ(engine::read_vec3f(ram.base(), kLengths).y, 77.0f);
        EXPECT_EQ(engine::read_vec3f(ram.base(), kLengths).z, c.away);
        EXPECT_EQ(step(c.kind, 0), c.result) << "without an output vector";
    }
}

TEST_F(ArenaPositions, TheSideMasksGiveOneForTheFirstTwoForTheSecondOnlyAndZeroForNeither) {
    const uint16_t first[4] = {0x800, 0x100, 0x400, 0x200};
    // Each side's second mask is the first mask of the next side, with side 3 wrapping round to
    // side 0. A routine that read the wrong row would therefore return 1 where 2 is due.
    const uint16_t second[4] = {0x100, 0x400, 0x200, 0x800};
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_u16(rom::kSideDirectionMasks.address + 2 * k, first[k]);
        ram.set_u16(rom::kSecondSideMasks.address + 2 * k, second[k]);
    }
    struct Case {
        int16_t side;
        uint16_t bits;
        uint32_t want;
    };
    // When both masks match, the first wins: side 0 with 0x900 holds 0x800 and 0x100 and gives 1.
    // 0x600 holds the bits of neither of its masks and gives 0.
    const Case cases[] = {{0, 0x800, 1}, {0, 0x100, 2}, {0, 0x900, 1}, {0, 0x600, 0},
                          {1, 0x100, 1}, {1, 0x400, 2}, {3, 0xA00, 1}, {3, 0x000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        write(ram, me, R::arena_side, c.side);
        EXPECT_EQ(xlate::test::call(func_800A2830, ram, regs(me, c.bits)).v0, c.want);
    }
}

TEST_F(ArenaPositions, TheCornerHeadingIsTheHeadingFromPointOneToTheCorner) {
    // Corner 0 shares its x, 10, with point 1 at (10, -20), so it lies straight along larger z.
    const float corners[4][2] = {{10.0f, 200.0f}, {230.0f, 230.0f}, {230.0f, -230.0f}, {-230.0f, -230.0f}};
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_f32(rom::kCornerPoints.address + 8 * k, corners[k][0]);
        ram.set_f32(rom::kCornerPoints.address + 8 * k + 4, corners[k][1]);
    }
    // This fixes the zero direction by itself; the loop below only compares two routines with each
    // other and would miss an error they share.
    EXPECT_EQ(xlate::test::call(func_800A28D4, ram, regs(me, 0)).v0_s32(), 0);
    for (uint32_t k = 1; k < 4; k++) {
        SCOPED_TRACE(k);
        xlate::test::CallArgs along;
        // The offset from point 1 to the corner, with + 20 because the point's z is -20: corner 1
        // gives (220, 250).
        along.f12 = corners[k][0] - 10.0f;
        along.f14 = corners[k][1] + 20.0f;
        EXPECT_EQ(xlate::test::call(func_800A28D4, ram, regs(me, k)).v0_s32(),
                  xlate::test::call(func_8009F988, ram, along).v0_s32());
    }
}

} // namespace
} // namespace brx::match::test
