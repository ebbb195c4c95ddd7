// The flight of the edge and flying moves: the aim's heading and length by
// move at the inclusive bounds, the reach cut and the shortest jump, the
// landing zones and the frames of the window; the flight step's share of the
// way, its end frame and the withdrawn counter; the contact check's modes,
// the catch at its time limit, the touched one's reactions, the miss and the
// counter of a downed target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>

#include "game/calling.h"
#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/match/geometry.h"
#include "game/match/moves/flight.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::AnimPlayRecord;
using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Working memory for the geometry helpers below. The input point goes at the start, the planar
// relation comes back at +0x10 and the vector at +0x20, so a call to one helper does not overwrite
// the other's result area.
constexpr uint32_t kScratch = 0x80300000;
// These seven addresses are game routines that the tests hook or look up in the call trace. The
// first two get hooks in Contact's SetUp that decide the answer the game code receives. The others
// are counted through calls_of, some of them under record_only or a hook of the test's own.
constexpr uint32_t kContactTest = 0x800C98B8;
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr uint32_t kSound = 0x8000DE1C;
constexpr uint32_t kBodyBox = 0x800A46F0;
constexpr uint32_t kCommonMove = 0x800A649C;
constexpr uint32_t kDamage = 0x8009DF20;
constexpr uint32_t kEffect = 0x800D8094;

// Joins flight bits into the byte the record holds. The cast is needed because `|` promotes both
// operands to int.
uint8_t bits(std::initializer_list<FlightBits> list) {
    uint8_t b = 0;
    for (const FlightBits f : list) {
        b = static_cast<uint8_t>(b | xlate::bits(f));
    }
    return b;
}

// Shared setup for the aim and the flight step. Participant 0 (m) is the mover at the origin and
// participant 1 (o) is its target. A test writes the fields its rule depends on, calls aim() and
// reads the results back through landing(), frames_left() and flight(), or calls step() with a
// frame number and looks at the mover's body points. Expected positions come from the game's own
// geometry routines through vector(), so they can be compared exactly.
class Flight : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        m = brx::test::write_participant(ram, {.index = 0, .x = 0.0f, .z = 0.0f});
        // 45 and 60 are the legs of a 3-4-5 triangle scaled by 15, which makes the distance
        // exactly 75 and gives three distinct lengths: 45 across x, 60 along z and 75 straight.
        o = brx::test::write_participant(ram, {.index = 1, .x = 45.0f, .z = 60.0f, .opponent = 0});
        brx::test::write_current(ram, 0, 1);
        write(ram, m, R::flags_a, 0u);
        write(ram, m, R::flags_b, 0u);
        // Action 0x5D with move 172 is the neutral pair: its aim keeps both the heading h0 and the
        // length 75, so any difference a case shows comes from the field that case changed.
        write(ram, m, R::action, int16_t{0x5D});
        write(ram, m, R::move_index, int16_t{172});
        // Unlike h0, this is where the mover itself faces. Moves 178 and 179 are expected to fly
        // along it, and move 176 half a turn away from it, at 100 - 2048 = -1948.
        write(ram, m, R::heading, 100);
        write(ram, R::move.at(m), MoveParameters::target_point, uint8_t{1});
        write(ram, R::move.at(m), MoveParameters::contact_parts, 0, uint8_t{1});
        // Gives a reach of 10 * 100 / 5 = 200, well beyond the target's 75, so no cut happens
        // unless a test asks for one.
        reach(10, 100);
        window(3, 8);
        // Must come after the participants and the geometry constants are in place, because it is
        // measured by the game's routine from the mover's reference point.
        h0 = heading_to(45.0f, 60.0f);
    }
    // The reach comes from two records: the factor from profile 0, which is the mover's, and b
    // from its current move. The expected lengths follow factor * b / 5, so 10 and 30 give 60.
    void reach(int8_t factor, uint8_t b) {
        write(ram, kProfiles.at(0), ProfileBlock::reach_factor, factor);
        write(ram, R::move.at(m), MoveParameters::parameter_b, b);
    }
    // Both ends are inclusive: 3 and 8 make a window of six frames.
    void window(uint8_t first, uint8_t last) {
        write(ram, R::play.at(m), AnimPlayRecord::timing, AnimPlayRecord::flight_first, first);
        write(ram, R::play.at(m), AnimPlayRecord::timing, AnimPlayRecord::flight_last, last);
    }
    // The heading from M's reference point (the origin) to (x, z), as the
    // game's geometry measures it.
    int32_t heading_to(float x, float z) {
        engine::write_vec3f(ram.base(), kScratch, {x, 0.0f, z});
        xlate::test::call(func_8009FB94, ram, regs(R::body_points.at(m, kReferencePoint), kScratch, kScratch + 0x10));
        return read(ram, kScratch + 0x10, PlanarRelation::heading);
    }
    // The components of a flight of length d along heading h, taken from the game's routine so
    // that exact float comparison holds. The length is passed as its raw 32-bit word in an integer
    // register. The x part is read at +0 of the result and the z part at +8.
    std::pair<float, float> vector(int32_t h, float d) {
        xlate::test::call(func_8009FA94, ram, regs(static_cast<uint32_t>(h), float_word(d), kScratch + 0x20));
        return {ram.f32(kScratch + 0x20), ram.f32(kScratch + 0x28)};
    }
    // A point about 200 away whose measured heading is exactly `h`: the
    // heading truncates, so the point along h is nudged a little to its side.
    std::pair<float, float> point_toward(int32_t h) {
        const auto [x, z] = vector(h, 200.0f);
        // h + 1024 is a quarter turn, so the nudge runs across the line of sight. At distance 200
        // one heading unit is about 0.31 wide (200 * 2 * pi / 4096), and ten steps of 0.05 reach
        // 0.45, enough to cross into the next unit.
        for (int k = 0; k < 10; k++) {
            const auto [nx, nz] = vector(h + 1024, 0.05f * static_cast<float>(k));
            if (heading_to(x + nx, z + nz) == h) {
                return {x + nx, z + nz};
            }
        }
        // The failure is recorded without ending the test, so the caller still receives the
        // unnudged point and its later checks may fail as well.
        ADD_FAILURE() << "no point at " << h;
        return {x, z};
    }
    // Runs the aim for m against o and returns the heading it chose, read as signed because
    // expected headings can be negative. The landing point, the frame count, the flight bits and
    // the zone flags are left in memory for the other helpers to read.
    int32_t aim() { return xlate::test::call(func_800BC888, ram, regs(m, o)).v0_s32(); }
    // Landing points and flight frame counts are kept per participant outside the record. Entry 0
    // belongs to the mover.
    std::pair<float, float> landing() {
        return {read(ram, kLandingPoints.at(0), LandingPoint::x), read(ram, kLandingPoints.at(0), LandingPoint::z)};
    }
    int16_t frames_left() { return read(ram, kFlightFramesLeft.at(0), HalfEntry::value); }
    uint8_t flight() { return read(ram, m, R::flight_bits); }
    // Fills all four entries of the four heading tables with one word, the background on which
    // plant_rule sets the entry under test.
    void plant_headings(int32_t word) {
        for (const rom::RomData* t :
             {&rom::kDiagonalHeadings, &rom::kSideHeadings, &rom::kThrowHeadings, &rom::kThrowTurns}) {
            for (uint32_t k = 0; k < 4; k++) {
                ram.set_u32(t->address + 4 * k, static_cast<uint32_t>(word));
            }
        }
    }
    // The heading tables as a move's rule reads them: `word` in the entry of
    // the table and side the rule names, every other entry far off.
    void plant_rule(int16_t move, int16_t side, int16_t target, int32_t word) {
        // 2000 units lies beyond each bound the rules use (455, 1024 and 1479), so a rule that
        // reads another table or another side's entry gives a result its case does not expect.
        plant_headings(h0 + 2000);
        const auto put = [this, word](const rom::RomData& t, int16_t k) {
            ram.set_u32(t.address + 4 * static_cast<uint32_t>(k), static_cast<uint32_t>(word));
        };
        // Which table and which index each move uses: the throw tables go by the target's side,
        // moves 176, 178 and 179 by the mover's arena side, and move 180 by the target's side in
        // two tables at once. A move that matches no branch keeps the far-off value everywhere,
        // which is how 172 and 190 show that they read no table.
        if ((move >= 166 && move <= 169) || move == 181) {
            put(rom::kThrowTurns, target);
        } else if (move == 170 || move == 171 || move == 182) {
            put(rom::kThrowHeadings, target);
        } else if (move == 176) {
            put(rom::kDiagonalHeadings, side);
        } else if (move == 178 || move == 179) {
            put(rom::kSideHeadings, side);
        } else if (move == 180) {
            put(rom::kDiagonalHeadings, target);
            put(rom::kSideHeadings, target);
        }
    }
    // Runs one flight step as if the animation had reached the given frame. Nothing advances
    // between calls, so a test picks just the frames it wants, and skipped frames do not count as
    // flown.
    void step(int16_t frame) {
        write(ram, m, R::frame, frame);
        xlate::test::call(func_800BD244, ram, regs(m, o));
    }
    float point_x(uint32_t code) { return read(ram, R::body_points.at(m, code), BodyPoint::x); }
    float point_z(uint32_t code) { return read(ram, R::body_points.at(m, code), BodyPoint::z); }

    uint32_t m = 0, o = 0;
    int32_t h0 = 0;
};

// The opponent lies at (45, 60): 75 away, 45 across x, 60 along z, at h0.
TEST_F(Flight, TheAimBendsHeadingAndLengthByMove) {
    // Moves 166 to 169 and 181 may stray 455 from the table heading, and 170, 171 and 182 may
    // stray 1479. Past that the aim goes to the nearest allowed heading: a table entry at h0 + 456
    // gives h0 + 456 - 455 = h0 + 1. The other listed moves use the difference to choose a length,
    // and their limit of 1024 is a quarter turn. It already counts as off for 176 and 178, while
    // 180 needs 1025.
    struct Case {
        const char* name;
        int16_t move;
        int32_t table; // the entry the move's rule reads holds h0 + this
        int16_t side = 0, target = 0;
        int32_t want_h; // from h0, unless absolute
        bool absolute = false;
        float want_d = 75.0f;
        uint8_t want_bits = 0;
    };
    // Moves 168 and 171 follow the same heading rules as 166 and 170 but also mark the flight as
    // one the target may counter.
    const uint8_t counterable = bits({FlightBits::counterable});
    const Case cases[] = {
        {"166 at 455 keeps the heading", 166, 455, 0, 2, 0},
        {"166 at 456 goes to the bound", 166, 456, 0, 3, 1},
        {"181 at -455 keeps it", 181, -455, 0, 0, 0},
        {"181 at -456 goes to the bound", 181, -456, 0, 1, -1},
        {"168 counterable, as 166", 168, 456, 3, 1, 1, false, 75.0f, counterable},
        {"170 at 1479 keeps it", 170, 1479, 1, 2, 0},
        {"182 at -1480 goes to the bound", 182, -1480, 0, 3, -1},
        {"171 counterable, as 170", 171, 1480, 2, 1, 1, false, 75.0f, counterable},
        {"176 a quarter turn off: 50 the other way", 176, 1024, 0, 0, -1948, true, 50.0f},
        {"176 within it, odd side: the x way", 176, 1023, 1, 0, -1948, true, 45.0f},
        {"176 within it, even side: the z way", 176, -1023, 2, 0, -1948, true, 60.0f},
        {"178 a quarter turn off: 100 ahead", 178, -1024, 0, 3, 100, true, 100.0f},
        {"179 within it, odd side", 179, 1023, 3, 2, 100, true, 45.0f},
        {"180 beyond 1024: the target side's way", 180, 1025, 1, 2, 1025, false, 60.0f},
        {"180 at 1024: 50", 180, 1024, 2, 1, 1024, false, 50.0f},
        {"172 unchanged", 172, 600, 0, 0, 0},
        {"another move unchanged", 190, 600, 0, 0, 0},
    };
    // The cases share one setup, so each aim must also replace what the last one left. The
    // counterable bit set by 168 has to be gone when 170 is checked with no bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant_rule(c.move, c.side, c.target, h0 + c.table);
        write(ram, m, R::move_index, c.move);
        write(ram, m, R::arena_side, c.side);
        write(ram, m, R::target_side, c.target);
        const int32_t want_h = c.absolute ? c.want_h : h0 + c.want_h;
        EXPECT_EQ(aim(), want_h);
        EXPECT_EQ(landing(), vector(want_h, c.want_d));
        EXPECT_EQ(flight(), c.want_bits);
    }
}

TEST_F(Flight, MoveSeventySevenTurnsToTheSidePointAtMostFiveHundredTwelvePast) {
    // Without the side bit the heading may lie from 512 before the side point up to the point
    // itself, and with the bit from the point up to 512 past it. A point at h0 + 513 therefore
    // moves the aim to h0 + 513 - 512 = h0 + 1, while a point at h0 - 5 has already been passed
    // and pulls the aim back to h0 - 5.
    struct Case {
        const char* name;
        bool side_bit;
        int32_t point; // the side point's heading from h0
        int32_t want;  // from h0
    };
    const Case cases[] = {
        {"512 before the point keeps the heading", false, 512, 0},
        {"513 before it goes to the bound", false, 513, 1},
        {"past the point turns to it", false, -5, -5},
        {"with the side bit, 512 past keeps it", true, -512, 0},
        {"with the side bit, 513 past goes to the bound", true, -513, -1},
        {"with the side bit, before the point turns to it", true, 5, 5},
    };
    write(ram, m, R::move_index, int16_t{177});
    write(ram, m, R::arena_side, int16_t{2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [qx, qz] = point_toward(h0 + c.point);
        // This point goes into the table that should not be read. At 1000 units off it would give
        // a different heading in each case, so picking the table by the opposite flag state shows
        // up.
        const auto [fx, fz] = point_toward(h0 + 1000);
        // An entry is an x and a z float, 8 bytes, so arena side 2 starts at byte 16.
        const uint32_t used = (c.side_bit ? rom::kAimPointsSideBit : rom::kAimPoints).address + 16;
        const uint32_t other = (c.side_bit ? rom::kAimPoints : rom::kAimPointsSideBit).address + 16;
        ram.set_f32(used, qx);
        ram.set_f32(used + 4, qz);
        ram.set_f32(other, fx);
        ram.set_f32(other + 4, fz);
        write(ram, m, R::flags_a, c.side_bit ? xlate::bits(FlagsA::turn_side) : 0u);
        EXPECT_EQ(aim(), h0 + c.want);
        EXPECT_EQ(landing(), vector(h0 + c.want, 75.0f));
    }
}

TEST_F(Flight, TheReachLimitComesFirstAndTheShortestJumpLast) {
    // The reach applies when the distance is equal to or above it, so 15 * 25 / 5 = 75 sets the
    // cut bit although the length stays 75. The shortest jump is applied afterwards and can
    // lengthen a cut flight again: action 0x5B cut to 60 still flies 100, and the cut bit remains
    // set.
    struct Case {
        const char* name;
        int16_t action;
        int8_t factor;
        uint8_t b;
        float want_d;
        bool cut;
    };
    const Case cases[] = {
        {"within reach", 0x5D, 10, 100, 75.0f, false},
        {"exactly at the reach is cut", 0x5D, 15, 25, 75.0f, true},
        {"beyond the reach", 0x5D, 10, 30, 60.0f, true},
        {"a reach below the shortest jump gives the shortest", 0x5B, 10, 30, 100.0f, true},
        {"the shortest jump alone", 0x5B, 10, 100, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, m, R::action, c.action);
        reach(c.factor, c.b);
        EXPECT_EQ(aim(), h0);
        EXPECT_EQ(landing(), vector(h0, c.want_d));
        EXPECT_EQ(flight(), c.cut ? bits({FlightBits::reach_cut}) : 0);
    }
}

TEST_F(Flight, TheAimSetsTheLandingZoneAndShortestJumpByAction) {
    // The target is only 5 away, so an expected length of 5 means the action has no shortest jump
    // above that, and a larger number is the action's own minimum.
    struct Case {
        int16_t action;
        uint32_t want_zone;
        float shortest;
    };
    const Case cases[] = {
        {0x57, 0xC, 5.0f},   {0x58, 0xC, 5.0f},  {0x59, 0x14, 50.0f}, {0x5A, 0x14, 90.0f},
        {0x5B, 0x4, 100.0f}, {0x5C, 0xC, 50.0f}, {0x5D, 0x4, 5.0f},   {0x5E, 0x18, 5.0f},
        {0x5F, 0x4, 5.0f},   {0x60, 0x4, 5.0f},  {0x61, 0x18, 5.0f},  {0x30, 0xC, 5.0f},
    };
    // The opponent's target point 5 away along z: its point 3, not point 1.
    write(ram, R::move.at(m), MoveParameters::target_point, uint8_t{3});
    // Point 3 straight ahead along z gives heading 0 and distance 5. Point 1 still lies at (45,
    // 60), so aiming at it by mistake would return h0 and fail the heading check.
    write(ram, R::body_points.at(o, 3), BodyPoint::x, 0.0f);
    write(ram, R::body_points.at(o, 3), BodyPoint::z, 5.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        write(ram, m, R::action, c.action);
        // The zone bits start at 0xC in each case, so an action that expects 0x4, 0x14 or 0x18
        // shows that the aim removes old zone bits as well as adding new ones.
        write(ram, m, R::flags_b, 0xCu);
        EXPECT_EQ(aim(), 0);
        EXPECT_EQ(read(ram, m, R::flags_b), c.want_zone);
        EXPECT_EQ(landing(), vector(0, c.shortest));
    }
}

TEST_F(Flight, TheFlightFramesAreTheWindowAndAtLeastOne) {
    // The count is last - first + 1, raised to 1 when the window is empty or reversed: 6..5 would
    // give 0 and 6..3 would give -2. A full 0..255 window gives 256, which no longer fits a byte.
    // The rise per frame is the total of 45 divided by that count, so 45 / 6 = 7.5 and 45 / 256 =
    // 0.17578125, both exact in a float.
    struct Case {
        uint8_t first, last;
        int16_t frames;
        float rise;
    };
    const Case cases[] = {
        {3, 8, 6, 7.5f}, {5, 5, 1, 45.0f}, {6, 3, 1, 45.0f}, {6, 5, 1, 45.0f}, {0, 255, 256, 0.17578125f}};
    ram.set_f64(rom::kHighJumpRise.address, 45.0);
    for (const int16_t action : {int16_t{0x5E}, int16_t{0x61}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << action << " " << int{c.first} << ".." << int{c.last});
            write(ram, m, R::action, action);
            // -1 is a value no case expects from the rise, so it reveals an aim that leaves
            // shift_y unwritten. The check after the loops relies on the same value staying in
            // place for action 0x5D.
            write(ram, m, R::shift_y, -1.0f);
            window(c.first, c.last);
            aim();
            EXPECT_EQ(frames_left(), c.frames);
            EXPECT_EQ(read(ram, m, R::shift_y), c.rise);
        }
    }
    write(ram, m, R::action, int16_t{0x5D});
    write(ram, m, R::shift_y, -1.0f);
    aim();
    EXPECT_EQ(read(ram, m, R::shift_y), -1.0f) << "only the high jumps rise";
}

// The flight from the window's first frame to its last, measured on the
// mover's contact body part 3. The way's heading is taken in whole units
// each frame, so the part lands within a unit's width of the point.
constexpr float kNear = 0.2f;
// With a count of 3, frame 3 covers a third of the way, and by frame 5 the part has arrived and
// the count is 0. Frames 2 and 6, on either side of the window, must move nothing and leave the
// count alone.
TEST_F(Flight, TheFlightCoversTheWayInTheWindowsFrames) {
    write(ram, R::move.at(m), MoveParameters::contact_parts, 0, uint8_t{3});
    // Puts the end frame far beyond the frames played here, so closing the attack window cannot
    // interfere with the flight or the not_nearby flag.
    write(ram, R::play.at(m), AnimPlayRecord::timing, AnimPlayRecord::marked_frame, uint8_t{200});
    window(3, 5);
    aim();
    const auto [lx, lz] = landing();
    const float x0 = point_x(3), z0 = point_z(3);
    const float x_before = read(ram, m, R::x), p1_before = point_x(1);
    step(2);
    EXPECT_EQ(point_x(3), x0);
    EXPECT_EQ(frames_left(), 3);
    // The flag is set by a step before the window opens, so it does not depend on the body having
    // started to move.
    EXPECT_TRUE(read(ram, m, R::flags_a) & xlate::bits(FlagsA::not_nearby));
    step(3);
    EXPECT_NEAR(point_x(3), x0 + (lx - x0) / 3.0f, kNear);
    EXPECT_NEAR(point_z(3), z0 + (lz - z0) / 3.0f, kNear);
    EXPECT_EQ(frames_left(), 2);
    step(4);
    step(5);
    EXPECT_NEAR(point_x(3), lx, kNear);
    EXPECT_NEAR(point_z(3), lz, kNear);
    EXPECT_EQ(frames_left(), 0);
    // The whole body moved with the part.
    EXPECT_NEAR(read(ram, m, R::x) - x_before, point_x(3) - x0, 1e-3);
    EXPECT_NEAR(point_x(1) - p1_before, point_x(3) - x0, 1e-3);
    const float x = point_x(3);
    step(6);
    EXPECT_EQ(point_x(3), x);
    EXPECT_EQ(frames_left(), 0);
}

TEST_F(Flight, AOneFrameWindowAndACountOfZeroOrLessLandAtOnce) {
    // A count of zero or less must not be used as a divisor. The step covers the whole remaining
    // way at once and still counts down, so 0 becomes -1 and -1 becomes -2.
    struct Case {
        const char* name;
        uint8_t first, last;
        int16_t count; // written after the aim, or 1 to keep its own
        int16_t after;
    };
    const Case cases[] = {
        {"a one-frame window", 5, 5, 1, 0},
        {"a count of 0", 3, 8, 0, -1},
        {"a count of -1", 3, 8, -1, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case flies the mover to its landing point, so it has to be put back at the origin
        // before the next aim.
        SetUp();
        window(c.first, c.last);
        aim();
        // Written after the aim because the aim sets the count itself, and it would replace a
        // value planted earlier.
        write(ram, kFlightFramesLeft.at(0), HalfEntry::value, c.count);
        const auto [lx, lz] = landing();
        // Frame 5 lies in both windows used here, 5..5 and 3..8.
        step(5);
        EXPECT_TRUE(std::isfinite(point_x(1)) && std::isfinite(point_z(1)));
        EXPECT_NEAR(point_x(1), lx, kNear);
        EXPECT_NEAR(point_z(1), lz, kNear);
        EXPECT_EQ(frames_left(), c.after);
    }
}

// No aim is made here; shift_y is set by hand, which checks the rise apart from the division that
// produces it. Frame 4 is inside the 3..8 window and adds 7.5 once, and frame 9 is outside and
// adds nothing, so y ends at 97.5. Action 0x5D has the same shift_y but stays at 90.
TEST_F(Flight, TheHighJumpsRiseEachWindowFrame) {
    for (const int16_t action : {int16_t{0x5D}, int16_t{0x5E}, int16_t{0x61}}) {
        SCOPED_TRACE(action);
        write(ram, m, R::action, action);
        write(ram, m, R::y, 90.0f);
        write(ram, m, R::shift_y, 7.5f);
        step(4);
        step(9);
        EXPECT_EQ(read(ram, m, R::y), action == 0x5D ? 90.0f : 97.5f);
    }
}

TEST_F(Flight, TheEndFrameClosesTheAttackWindow) {
    front_end::test::record_only({kBodyBox});
    // Frame 6 still lies inside the 3..8 flight window, so what happens there follows the marked
    // frame and not the end of the flight.
    write(ram, R::play.at(m), AnimPlayRecord::timing, AnimPlayRecord::marked_frame, uint8_t{6});
    write(ram, m, R::flags_b, xlate::bits(FlagsB::edge_zone) | xlate::bits(FlagsB::inside));
    step(5);
    // The whole word is compared, not just the bit: at frame 5 not_nearby is the only flag set,
    // and at frame 6 it is gone again. From the zone bits 0xC, the end frame clears 0x8 and keeps
    // 0x4.
    EXPECT_EQ(read(ram, m, R::flags_a), xlate::bits(FlagsA::not_nearby));
    EXPECT_EQ(read(ram, m, R::flags_b), 0xCu);
    EXPECT_TRUE(calls_of(kBodyBox).empty());
    step(6);
    EXPECT_EQ(read(ram, m, R::flags_a), 0u);
    EXPECT_EQ(read(ram, m, R::flags_b), 0x4u);
    ASSERT_EQ(calls_of(kBodyBox).size(), 1u);
    const front_end::test::TracedCall c = calls_of(kBodyBox)[0];
    EXPECT_EQ(c.a0, m);
    // The second argument is the float 4.0 passed as its raw word.
    EXPECT_EQ(c.a1, float_word(4.0f));
    EXPECT_EQ(c.a3, 0xFFFFEu);
}

TEST_F(Flight, TheCounterMarkIsWithdrawnUnlessTheTargetWaitsToRise) {
    // Waiting to rise means action 0x28 in step 3, both together: the same action in step 2 loses
    // the mark. Only the countered bit is withdrawn and counterable stays. A flight that was never
    // counterable is left as it is, even with countered set.
    struct Case {
        const char* name;
        uint8_t flight;
        int16_t action, step;
        uint8_t want;
    };
    const uint8_t marked = bits({FlightBits::counterable, FlightBits::countered});
    const Case cases[] = {
        {"waiting to rise", marked, 0x28, 3, marked},
        {"down at another step", marked, 0x28, 2, bits({FlightBits::counterable})},
        {"standing", marked, 0x01, 3, bits({FlightBits::counterable})},
        {"not counterable", bits({FlightBits::countered}), 0x01, 3, bits({FlightBits::countered})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, m, R::flight_bits, c.flight);
        write(ram, o, R::action, c.action);
        write(ram, o, R::step, c.step);
        // Frame 20 lies past the flight window, so the mark is withdrawn whether or not the mover
        // is still being carried.
        step(20);
        EXPECT_EQ(flight(), c.want);
    }
}

// ---- Contact, catch and reaction ----------------------------------------------

class Contact : public Flight {
protected:
    void SetUp() override {
        Flight::SetUp();
        // The touched one faces the mover 60 ahead of it along z.
        write(ram, m, R::x, 0.0f);
        place(o, 0.0f, 60.0f, 2048);
        // The defaults from here to the guard limit make o able to catch: action 0x39, a counter
        // of 12, and a limit of 12 stored at index 2 of a table of 16-bit values, hence byte 4.
        // The link of 1 is o's own index, which stands for not being linked to anyone.
        write(ram, o, R::flags_b, xlate::bits(FlagsB::inside));
        write(ram, o, R::action, int16_t{0x39});
        write(ram, o, R::step_counter, int16_t{12});
        write(ram, o, R::first_link, uint8_t{1});
        write(ram, kProfiles.at(1), ProfileBlock::catch_time_index, int8_t{2});
        ram.set_u16(rom::kGuardCountLimits.address + 4, 12);
        // Starts above zero so that a reaction that resets the streak can be seen.
        write(ram, m, R::hit_streak, uint8_t{3});
        // With both levels at 0 the knock-out test does not claim the touched one, even though the
        // chance hook answers yes by default.
        write(ram, R::move.at(m), MoveParameters::situation_level_1, uint8_t{0});
        write(ram, R::move.at(m), MoveParameters::situation_level_2, uint8_t{0});
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, 0u);
        // The hooks read touched and chance when they are called, so a test may change either one
        // after SetUp has run.
        on_call(kContactTest, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::n64_reg(touched); });
        on_call(kSituation, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = chance ? 1 : 0; });
    }
    // Moves only the reference point and the heading. The record's own x and the other body points
    // stay where they were.
    void place(uint32_t r, float x, float z, int32_t heading) {
        write(ram, R::body_points.at(r, kReferencePoint), BodyPoint::x, x);
        write(ram, R::body_points.at(r, kReferencePoint), BodyPoint::z, z);
        write(ram, r, R::heading, heading);
    }
    // A new case: the trace, its hooks and the records as SetUp leaves them.
    void fresh() {
        // The trace has to be reset first, since SetUp is what registers the hooks and they must
        // be in place for the next case. The fixture's touched and chance members are not
        // restored, so a test that changes them keeps its value.
        front_end::test::reset_trace();
        SetUp();
    }
    // The catcher comes first here and the mover second, the opposite of react(), which takes the
    // mover first.
    uint32_t catch_call() { return xlate::test::call(func_800BD684, ram, regs(o, m)).v0_u32(); }
    uint32_t check() { return xlate::test::call(func_800BD508, ram, regs(m)).v0_u32(); }
    void react() { xlate::test::call(func_800BD810, ram, regs(m, o)); }
    int16_t scratch(uint32_t r) { return read(ram, r, R::action_scratch); }

    uint32_t touched = 1;
    bool chance = true;
};

TEST_F(Contact, TheContactModeFollowsTheAction) {
    // The contact test receives a mode chosen by action. Action 0x5B is split further by move, 178
    // giving mode 8 and 179 giving mode 9. Where the mode is -1, the check must return 0 without
    // calling the contact test at all.
    struct Case {
        int16_t action, move;
        int32_t mode; // -1: no contact test
    };
    const Case cases[] = {
        {0x57, 172, 10}, {0x58, 172, 5}, {0x59, 172, 6},  {0x5A, 172, 6},  {0x5B, 178, 8},
        {0x5B, 179, 9},  {0x5C, 172, 7}, {0x5D, 167, -1}, {0x61, 167, -1}, {0x30, 172, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " move " << c.move);
        fresh();
        // Makes the contact test report that nobody was touched, so the check ends there and the
        // single recorded call can be examined by itself.
        touched = 0xFFFFFFFFu;
        write(ram, m, R::action, c.action);
        write(ram, m, R::move_index, c.move);
        EXPECT_EQ(check(), 0u);
        const auto calls = calls_of(kContactTest);
        if (c.mode < 0) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].a0, m);
        EXPECT_EQ(calls[0].a1, static_cast<uint32_t>(c.mode));
    }
}

// With the default setup the touched one catches the mover, and the check reports 0 just as if
// nothing had been touched; the catch shows only in the move to step 3. Once o is in action 0x01
// it cannot catch, so the same contact becomes a hit and puts it in action 0x24.
TEST_F(Contact, ACatchReturnsNoContactAndAHitReturnsOne) {
    write(ram, m, R::action, int16_t{0x57});
    EXPECT_EQ(check(), 0u) << "caught";
    EXPECT_EQ(read(ram, o, R::action), 0x39);
    EXPECT_EQ(read(ram, o, R::step), 3);
    fresh();
    write(ram, m, R::action, int16_t{0x57});
    write(ram, o, R::action, int16_t{0x01});
    EXPECT_EQ(check(), 1u) << "hit";
    EXPECT_EQ(read(ram, o, R::action), 0x24);
}

TEST_F(Contact, TheCatchAtTheTimeLimit) {
    // A participant in action 0x39 catches while its counter is at or below the limit, so 12
    // succeeds and 13 fails. One in action 0x29 needs scratch bit 2 and a successful chance roll
    // instead. Facing matters too: 2048 looks straight at the mover, 1024 is exactly a quarter
    // turn off and is refused, and 1025 is 1023 off and is accepted.
    struct Case {
        const char* name;
        int16_t action, counter, scratch = 0;
        bool chance = true;
        int32_t heading = 2048;
        bool teams = false;
        uint32_t want;
    };
    const Case cases[] = {
        {.name = "at the limit frame", .action = 0x39, .counter = 12, .want = 1},
        {.name = "one frame later", .action = 0x39, .counter = 13, .want = 0},
        {.name = "bracing, may reverse, the chance holds", .action = 0x29, .counter = 0, .scratch = 2, .want = 1},
        {.name = "bracing, the chance fails", .action = 0x29, .counter = 0, .scratch = 2, .chance = false, .want = 0},
        {.name = "bracing without the mark", .action = 0x29, .counter = 0, .scratch = 4, .want = 0},
        {.name = "in another action", .action = 0x01, .counter = 0, .want = 0},
        {.name = "turned a quarter away", .action = 0x39, .counter = 0, .heading = 1024, .want = 0},
        {.name = "just inside a quarter turn", .action = 0x39, .counter = 0, .heading = 1025, .want = 1},
        {.name = "a team mate", .action = 0x39, .counter = 0, .teams = true, .want = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Replaces the hook that fresh() has just registered, so the answer follows the case and
        // not the fixture's chance member.
        on_call(kSituation, [&c](uint8_t*, xlate_context* ctx) { ctx->r2 = c.chance ? 1 : 0; });
        write(ram, o, R::action, c.action);
        write(ram, o, R::step_counter, c.counter);
        write(ram, o, R::action_scratch, c.scratch);
        write(ram, o, R::heading, c.heading);
        // The partner is named in each case, so only the teams bit in the match rules decides
        // whether o counts as a team mate.
        write(ram, m, R::partner, uint8_t{1});
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a,
              c.teams ? xlate::bits(engine::MatchTypeA::teams) : 0u);
        EXPECT_EQ(catch_call(), c.want);
        // The chance is rolled only for a bracing participant that carries the mark. The other
        // refusals and catches must be settled without it.
        EXPECT_EQ(calls_of(kSituation).size(), c.action == 0x29 && c.scratch == 2 ? 1u : 0u);
        if (c.want == 0) {
            EXPECT_EQ(read(ram, o, R::action), c.action);
            EXPECT_TRUE(calls_of(kSound).empty());
            continue;
        }
        EXPECT_EQ(read(ram, o, R::action), 0x39);
        EXPECT_EQ(read(ram, o, R::step), 3);
        // A catch ties the two together from both sides: o takes 0 as its opponent, and m takes 1
        // as both its link and its opponent.
        EXPECT_EQ(read(ram, o, R::opponent), 0);
        EXPECT_EQ(read(ram, m, R::first_link), 1);
        EXPECT_EQ(read(ram, m, R::opponent), 1);
        ASSERT_EQ(calls_of(kSound).size(), 1u);
        EXPECT_EQ(calls_of(kSound)[0].a0, 1u);
        EXPECT_EQ(calls_of(kSound)[0].a1, 279u);
    }
}

// Someone already in a hold is not put into a hit reaction. The mark 0x10 goes to the holder: o
// itself in actions 0x31, 0x35 and 0x37, or o's opponent when o is the held one in 0x32, 0x36 or
// 0x38. The mover's streak is still reset, but no effect is played.
TEST_F(Contact, AParticipantInAPairedHoldIsOnlyMarked) {
    for (const int16_t holding : {int16_t{0x31}, int16_t{0x35}, int16_t{0x37}}) {
        SCOPED_TRACE(holding);
        fresh();
        write(ram, o, R::action, holding);
        react();
        EXPECT_EQ(scratch(o), 0x10);
        EXPECT_EQ(read(ram, o, R::action), holding);
        EXPECT_EQ(read(ram, o, R::first_link), 1) << "not linked";
        EXPECT_EQ(read(ram, m, R::hit_streak), 0);
        EXPECT_TRUE(calls_of(kEffect).empty());
    }
    for (const int16_t held : {int16_t{0x32}, int16_t{0x36}, int16_t{0x38}}) {
        SCOPED_TRACE(held);
        fresh();
        // Index 2 matches the opponent written into o below, which is how the reaction finds the
        // holder.
        const uint32_t holder = brx::test::write_participant(ram, {.index = 2});
        write(ram, holder, R::action_scratch, int16_t{0});
        write(ram, o, R::action, held);
        write(ram, o, R::opponent, int8_t{2});
        react();
        EXPECT_EQ(scratch(holder), 0x10);
        EXPECT_EQ(scratch(o), 0);
        EXPECT_EQ(read(ram, o, R::action), held);
        EXPECT_EQ(read(ram, o, R::opponent), 2);
    }
}

TEST_F(Contact, TheTouchedOnesReaction) {
    // The defaults describe the plain hit, and each case overrides what differs. The hit
    // descriptor is 0x400 from the front and 0xC00 from behind. A takeable target goes to action
    // 0x50 and keeps its old descriptor 0x55. Action 0x66 keeps its action and receives mark 4,
    // yet its descriptor is still written.
    struct Case {
        const char* name;
        int16_t action;
        uint32_t flags_b = xlate::bits(FlagsB::inside);
        int32_t heading = 2048;
        bool teams = false;
        int16_t want_action;
        uint32_t want_hit = 0x400;
        int16_t want_meter = 50;
        int8_t want_opponent = 0;
        int16_t want_scratch = 0;
    };
    const uint32_t inside = xlate::bits(FlagsB::inside);
    const Case cases[] = {
        {.name = "a plain hit", .action = 0x01, .want_action = 0x24},
        {.name = "from behind", .action = 0x01, .heading = 0, .want_action = 0x24, .want_hit = 0xC00},
        {.name = "a team mate keeps its opponent",
         .action = 0x01,
         .teams = true,
         .want_action = 0x24,
         .want_opponent = 3},
        {.name = "takeable", .action = 0x01, .flags_b = inside | 0x10000, .want_action = 0x50, .want_hit = 0x55},
        {.name = "in action 0x16 loses meter", .action = 0x16, .want_action = 0x24, .want_meter = 40},
        {.name = "on the edge zone", .action = 0x01, .flags_b = xlate::bits(FlagsB::edge_zone), .want_action = 0x56},
        {.name = "in action 0x66 only marked", .action = 0x66, .want_action = 0x66, .want_scratch = 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        write(ram, o, R::action, c.action);
        write(ram, o, R::flags_b, c.flags_b);
        // The mover is at z = 0 and o at z = 60, so heading 0 turns o's back to the mover and 2048
        // faces it.
        write(ram, o, R::heading, c.heading);
        write(ram, o, R::meter, int16_t{50});
        // Opponent 3, descriptor 0x55 and held index 2 differ from what the reaction writes, so a
        // field left alone can be told from one rewritten. The team-mate case relies on this: the
        // link becomes 0 while the opponent remains 3.
        write(ram, o, R::opponent, int8_t{3});
        write(ram, o, R::hit_descriptor, 0x55u);
        write(ram, o, R::first_held, uint8_t{2});
        write(ram, m, R::partner, uint8_t{1});
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a,
              c.teams ? xlate::bits(engine::MatchTypeA::teams) : 0u);
        react();
        EXPECT_EQ(read(ram, m, R::hit_streak), 0);
        EXPECT_EQ(read(ram, o, R::first_link), 0);
        EXPECT_EQ(read(ram, o, R::opponent), c.want_opponent);
        EXPECT_EQ(read(ram, o, R::action), c.want_action);
        EXPECT_EQ(read(ram, o, R::hit_descriptor), c.want_hit);
        EXPECT_EQ(read(ram, o, R::meter), c.want_meter);
        EXPECT_EQ(scratch(o), c.want_scratch);
        // The hit reaction and the knock-over let go of what the touched one held.
        EXPECT_EQ(read(ram, o, R::first_held), (c.want_action == 0x24 || c.want_action == 0x56) ? 0xFF : 2);
        ASSERT_EQ(calls_of(kEffect).size(), 1u);
        EXPECT_EQ(calls_of(kEffect)[0].a0, o);
    }
}

TEST_F(Contact, TheKnockOutTestMayClaimTheTouchedOne) {
    write(ram, o, R::action, int16_t{0x01});
    // Raising the level from 0 is the only change from a plain hit. With the chance hook answering
    // yes, o then ends in action 0x26 instead of 0x24.
    write(ram, R::move.at(m), MoveParameters::situation_level_1, uint8_t{1});
    react();
    EXPECT_EQ(read(ram, o, R::action), 0x26);
}

// In action 0x67 the mark goes to the first participant in action 0x66,
// which becomes the touched one's opponent; the quarter-turn bit of both
// follows the mover's place behind or before the touched one.
TEST_F(Contact, ATouchedOneInActionSixtySevenPassesTheMark) {
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind);
        fresh();
        const uint32_t first = brx::test::write_participant(ram, {.index = 2});
        // Also in action 0x66 but at a higher index, so it must get neither the mark nor a change
        // to its bit.
        const uint32_t second = brx::test::write_participant(ram, {.index = 3});
        for (const uint32_t r : {first, second}) {
            write(ram, r, R::action, int16_t{0x66});
            write(ram, r, R::action_scratch, int16_t{0});
            // The bit starts in the opposite state to the one expected, so the first participant's
            // bit has to be changed in both directions, and the second one's untouched bit stays
            // distinguishable.
            write(ram, r, R::flags_b, behind ? 0u : 0x800000u);
        }
        write(ram, o, R::action, int16_t{0x67});
        write(ram, o, R::heading, behind ? 0 : 2048);
        react();
        EXPECT_EQ(scratch(first), 0x10);
        EXPECT_EQ(scratch(second), 0);
        EXPECT_EQ(read(ram, o, R::opponent), 2);
        EXPECT_EQ(read(ram, o, R::second_link), 0);
        EXPECT_EQ(read(ram, o, R::action), 0x67);
        EXPECT_EQ(read(ram, first, R::flags_b) & 0x800000u, behind ? 0x800000u : 0u);
        EXPECT_EQ(read(ram, o, R::flags_b) & 0x800000u, behind ? 0x800000u : 0u);
        EXPECT_EQ(read(ram, second, R::flags_b) & 0x800000u, behind ? 0u : 0x800000u) << "left alone";
    }
}

// Without anyone in action 0x66 there is nobody to pass the mark to. It must not fall back on the
// touched one, so its scratch stays 0 and its second link stays 3.
TEST_F(Contact, ATouchedOneInActionSixtySevenWithNobodyInSixtySixKeepsItsLinks) {
    write(ram, o, R::action, int16_t{0x67});
    write(ram, o, R::second_link, uint8_t{3});
    react();
    EXPECT_EQ(read(ram, o, R::action), 0x67);
    EXPECT_EQ(read(ram, o, R::opponent), 0);
    EXPECT_EQ(read(ram, o, R::second_link), 3);
    EXPECT_EQ(scratch(o), 0);
}

TEST_F(Contact, TheMissHurtsTheMoverAndItFalls) {
    // The meter changes only in stance 9, where 50 - 7 gives 43. The damage and the fall happen in
    // both stances, because the fall follows the animation's end stance, set to 9 for both runs.
    for (const uint8_t stance : {uint8_t{2}, uint8_t{9}}) {
        SCOPED_TRACE(int{stance});
        fresh();
        front_end::test::record_only({kDamage});
        // The -7 appears only when common move 35 is set up, so a meter of 43 also shows that the
        // parameter is read after that call and not before it.
        on_call(kCommonMove, [this](uint8_t*, xlate_context*) {
            write(ram, R::move.at(m), MoveParameters::parameter_a, int8_t{-7});
        });
        write(ram, m, R::stance, stance);
        write(ram, m, R::meter, int16_t{50});
        write(ram, R::play.at(m), AnimPlayRecord::end_posture, uint8_t{0});
        write(ram, R::play.at(m), AnimPlayRecord::end_stance, uint8_t{9});
        xlate::test::call(func_800BD484, ram, regs(m));
        ASSERT_EQ(calls_of(kCommonMove).size(), 1u);
        EXPECT_EQ(calls_of(kCommonMove)[0].a1, 35u);
        ASSERT_EQ(calls_of(kDamage).size(), 1u);
        EXPECT_EQ(calls_of(kDamage)[0].a0, m);
        // The mover fills all three participant arguments, so the damage of a miss goes from the
        // mover to itself.
        EXPECT_EQ(calls_of(kDamage)[0].a1, m);
        EXPECT_EQ(calls_of(kDamage)[0].a2, m);
        EXPECT_EQ(read(ram, m, R::meter), stance == 9 ? 43 : 50);
        EXPECT_EQ(read(ram, m, R::action), 0x28) << "knocked down by its end stance";
    }
}

// ---- The counter of a downed target ---------------------------------------------

TEST_F(Flight, TheCounterTestMarksTheFirstFlyerAtTheDownedOne) {
    // Here the roles are turned round: m is the downed one asking, and o is the flyer being
    // examined. The defaults satisfy the whole test, and each refused case breaks one condition:
    // an action from 0x5D to 0x5F, step 2 or 3, counterable without a reach cut, aimed at
    // participant 0, and a slot code other than -1.
    struct Case {
        const char* name;
        int16_t action = 0x5D, step = 2;
        uint8_t flight = xlate::bits(FlightBits::counterable);
        int8_t opponent = 0;
        int16_t slot = 0x202;
        bool want;
    };
    const Case cases[] = {
        {.name = "0x5D in step 2", .want = true},
        {.name = "0x5E in step 3", .action = 0x5E, .step = 3, .want = true},
        {.name = "0x5F", .action = 0x5F, .want = true},
        {.name = "0x60 is ignored", .action = 0x60, .want = false},
        {.name = "0x61 is ignored", .action = 0x61, .want = false},
        {.name = "a cut flight is ignored",
         .flight = bits({FlightBits::counterable, FlightBits::reach_cut}),
         .want = false},
        {.name = "not counterable", .flight = 0, .want = false},
        {.name = "still turning", .step = 1, .want = false},
        {.name = "landing", .step = 4, .want = false},
        {.name = "aimed at another", .opponent = 2, .want = false},
        {.name = "an empty record", .slot = -1, .want = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, o, R::action, c.action);
        write(ram, o, R::step, c.step);
        write(ram, o, R::flight_bits, c.flight);
        write(ram, o, R::opponent, c.opponent);
        write(ram, o, R::slot_code, c.slot);
        EXPECT_EQ(xlate::test::call(func_800BC460, ram, regs(m)).v0_u32(), c.want ? 1u : 0u);
        // A refusal must leave the flyer's bits exactly as they were, and an accepted flyer gains
        // the countered bit and loses nothing.
        EXPECT_EQ(read(ram, o, R::flight_bits),
                  c.want ? static_cast<uint8_t>(c.flight | xlate::bits(FlightBits::countered)) : c.flight);
    }
}

TEST_F(Flight, OnlyTheFirstOfTwoFlyersIsMarked) {
    // Both flyers meet every condition, so only their order in the records separates them: index 1
    // is marked, and index 3 stays merely counterable.
    const uint32_t later = brx::test::write_participant(ram, {.index = 3, .opponent = 0});
    for (const uint32_t r : {o, later}) {
        write(ram, r, R::action, int16_t{0x5D});
        write(ram, r, R::step, int16_t{2});
        write(ram, r, R::flight_bits, bits({FlightBits::counterable}));
    }
    EXPECT_EQ(xlate::test::call(func_800BC460, ram, regs(m)).v0_u32(), 1u);
    EXPECT_EQ(read(ram, o, R::flight_bits), bits({FlightBits::counterable, FlightBits::countered}));
    EXPECT_EQ(read(ram, later, R::flight_bits), bits({FlightBits::counterable}));
}

} // namespace
} // namespace brx::match::test
