// Placement: the arena side at its borders, the relation and steps toward a
// point, turning under a flag mask, the ray to the arena square, the corner
// in reach, the side by direction pad, a carried pair moved and turned, a
// curved path that ends on its target and the animations' slides.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/engine/vector_records.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/match/placement.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;

// Checks the placement functions through simulated memory: the tests write participant records,
// points and table values to ram, call a function and read back its result register or the records
// it changed. SetUp puts participant 0 at (10, 20) and participant 1 at (-50, 60) as each other's
// opponents, and a test then overrides only the fields its case needs. Tables are planted with
// small made-up numbers so that the expected results can be worked out by hand. Headings are
// signed whole units with 4096 to the full turn, so 2000 and -2000 are 96 apart.
constexpr uint32_t kPoint = 0x80300000;
constexpr uint32_t kOut = 0x80300010;
// The path has 64 bytes before kTarget begins, and a curved path test uses both at once, so
// neither may move into the other.
constexpr uint32_t kPath = 0x80300020;
constexpr uint32_t kTarget = 0x80300060;
// Callees that tests replace through on_call, which puts the decoding of direction bits under the
// test's control.
constexpr uint32_t kEightWay = 0x800A4010;
constexpr uint32_t kDiagonal = 0x800A40EC;

// Keeps the two's complement bits, so -1 travels as 0xFFFFFFFF in a register or memory word.
uint32_t word(int32_t v) {
    return static_cast<uint32_t>(v);
}

class Placement : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        brx::test::open_arena_regions(ram);
        me = brx::test::write_participant(ram, {.index = 0, .x = 10.0f, .z = 20.0f, .opponent = 1});
        other = brx::test::write_participant(ram, {.index = 1, .x = -50.0f, .z = 60.0f, .opponent = 0});
        // Only the two records written above take part; the others are set apart by slot code -1.
        for (uint32_t i = 2; i < kParticipants; i++) {
            write(ram, record(i), R::slot_code, int16_t{-1});
        }
        for (const uint32_t r : {me, other}) {
            write(ram, r, R::flags_b, xlate::bits(FlagsB::inside));
        }
    }
    // Tests take their expected headings from the heading function itself, so they need not repeat
    // its rounding.
    int32_t heading(float x, float z) {
        CallArgs a;
        a.f12 = x;
        a.f14 = z;
        return xlate::test::call(func_8009F988, ram, a).v0_s32();
    }
    // A point whose heading from the centre is exactly h (the heading
    // grows with x along a line of fixed z).
    void point_at(int32_t h) {
        // Bisects x on one of two lines. On z = -500 the heading falls as x grows, so the
        // comparison is reversed there: for 1536 the midpoint 0 reads too high and the search
        // moves right, toward x = 500. As x stops at 1000, headings near 1024 or -1024 are on
        // neither line.
        float lo = -1000.0f, hi = 1000.0f;
        const float z = h >= -1024 && h <= 1024 ? 500.0f : -500.0f;
        const bool rising = z > 0.0f;
        for (int n = 0; n < 200; n++) {
            const float mid = (lo + hi) / 2.0f;
            const int32_t got = heading(mid, z);
            if (got == h) {
                engine::write_vec3f(ram.base(), kPoint, {mid, 0.0f, z});
                return;
            }
            if ((got < h) == rising) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        // FAIL needs a void function and leaves only this one, which is why the point is handed
        // over in kPoint instead of being returned.
        FAIL() << "no point at heading " << h;
    }
    // Reads the point at kPoint, so that must be written first.
    int32_t side() { return xlate::test::call(func_800A5D70, ram, regs(kPoint)).v0_s32(); }
    uint32_t turn(int32_t target, int32_t step, uint64_t mask) {
        CallArgs a = regs(me, word(target), word(step));
        // The 64-bit mask needs an aligned register pair, so the fourth argument register is
        // skipped and the mask goes on the stack, high word first.
        a.stack = {static_cast<uint32_t>(mask >> 32), static_cast<uint32_t>(mask)};
        return xlate::test::call(func_800A56E0, ram, a).v0;
    }

    uint32_t me = 0, other = 0;
};

TEST_F(Placement, TheArenaSideTurnsOverAt512AndMinus513) {
    struct Case {
        int32_t heading, side;
    };
    // Each border is tried from both neighbours: 511 and -512 still belong to side 0, while 512 is
    // side 1 and -513 is side 3.
    const Case cases[] = {{512, 1}, {511, 0}, {-512, 0}, {-513, 3}, {1536, 2}, {1535, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        point_at(c.heading);
        EXPECT_EQ(side(), c.side);
    }
    engine::write_vec3f(ram.base(), kPoint, {0.0f, 0.0f, -10.0f});
    EXPECT_EQ(side(), 2);
}

TEST_F(Placement, TurningReachesPassesOrFallsShortUnderAFlagMask) {
    struct Case {
        const char* name;
        int32_t from, target, step;
        int32_t heading;
        uint32_t result;
    };
    // The high half is meant for flags_a and the low half for flags_b; both are set only when the
    // turn reports its target reached.
    const uint64_t mask = (uint64_t{0x400} << 32) | 0x80;
    // Reached means the remaining turn is smaller than the step. From 100 to 120 a step of 21
    // reports 1, but a step of 20 lands on 120 and still reports 0. From -2000 to 2000 the short
    // way is 96 downwards, so a step of 50 gives -2050, stored as 2046.
    const Case cases[] = {
        {"a step of 0 never turns", 100, 100, 0, 100, 0},
        {"within the step: reached", 100, 120, 21, 120, 1},
        {"the step exactly: one step", 100, 120, 20, 120, 0},
        {"short of it", 100, 200, 30, 130, 0},
        {"the short way round", 2000, -2000, 100, -2000, 1},
        {"backwards across the half turn", -2000, 2000, 50, -2050 + 4096, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, me, R::heading, c.from);
        write(ram, me, R::flags_a, 0u);
        write(ram, me, R::flags_b, 0u);
        EXPECT_EQ(turn(c.target, c.step, mask), c.result);
        EXPECT_EQ(read(ram, me, R::heading), c.heading);
        EXPECT_EQ(read(ram, me, R::flags_a), c.result == 1 ? 0x400u : 0u);
        EXPECT_EQ(read(ram, me, R::flags_b), c.result == 1 ? 0x80u : 0u);
    }
    // A turn with nothing left counts as reached when the step is not 0, unlike the first case
    // above.
    write(ram, me, R::flags_b, 0u);
    write(ram, me, R::heading, int32_t{120});
    EXPECT_EQ(turn(120, 5, mask), 1u) << "already there";
    EXPECT_EQ(read(ram, me, R::flags_b), 0x80u);
}

TEST_F(Placement, TheRelationStepsAndSnapFollowBodyPointOne) {
    const uint32_t heading_out = kOut, distance_out = kOut + 4;
    // A preset that no heading can equal, so a missing write shows up.
    ram.set_u32(heading_out, 0xDEAD);
    xlate::test::call(func_800A5658, ram, regs(me, other, heading_out, 0));
    // The difference is taken from me to other: (-50 - 10, 60 - 20). Its length is the square root
    // of 5200, about 72.111.
    EXPECT_EQ(ram.s32(heading_out), heading(-60.0f, 40.0f));
    xlate::test::call(func_800A5658, ram, regs(me, other, 0, distance_out));
    EXPECT_NEAR(ram.f32(distance_out), 72.111f, 1e-3);
    engine::write_vec3f(ram.base(), kTarget, {30.0f, 0.0f, 60.0f});
    // The way from (10, 20) to (30, 60) is (20, 40); split into 4 steps it gives a shift of (5,
    // 10).
    xlate::test::call(func_800A57D8, ram, regs(me, kTarget, 4));
    EXPECT_EQ(read(ram, me, R::shift_x), 5.0f);
    EXPECT_EQ(read(ram, me, R::shift_z), 10.0f);
    // Only the record's position is moved away; body point 1 stays at (10, 20), and the snap
    // brings the record back to it. That moves the record by 10 in x, and the body points get the
    // same shift, so point 1 ends at 20.
    write(ram, me, R::x, 0.0f);
    write(ram, me, R::z, 0.0f);
    xlate::test::call(func_800A581C, ram, regs(me));
    EXPECT_EQ(read(ram, me, R::x), 10.0f);
    EXPECT_EQ(read(ram, me, R::z), 20.0f);
    EXPECT_EQ(read(ram, R::body_points.at(me, 1), BodyPoint::x), 20.0f) << "the points move along";
}

TEST_F(Placement, TheRayMeetsTheSquareOnAZLineInsideTheRangeElseOnAnXLine) {
    engine::write_vec3f(ram.base(), kPoint, {10.0f, 0.0f, 20.0f});
    const auto ray = [&](int32_t h) {
        // The marker in the middle word shows that only x and z of the result are written.
        ram.set_u32(kOut + 4, 0x12345678);
        const int32_t s = xlate::test::call(func_800A37F8, ram, regs(kPoint, word(h), kOut)).v0_s32();
        EXPECT_EQ(ram.u32(kOut + 4), 0x12345678u) << "y is not written";
        return std::to_string(s) + " " + std::to_string(ram.f32(kOut)) + "," + std::to_string(ram.f32(kOut + 8));
    };
    EXPECT_EQ(ray(1024), "1 230.000000,20.000000");
    EXPECT_EQ(ray(-1024), "3 -230.000000,20.000000");
    EXPECT_EQ(ray(0), "0 10.000000,230.000000");
    EXPECT_EQ(ray(2048), "2 10.000000,-230.000000");
    // The pair holds the lowest and highest x at which a hit on a z line is accepted.
    ram.set_f64(rom::kRayRange.address, -230.0);
    ram.set_f64(rom::kRayRange.address + 8, 230.0);
    // Along 1 the z line is met a hair to the right of x = 10.
    const std::string along_one = ray(1);
    EXPECT_EQ(along_one.substr(0, 6), "0 10.3") << along_one;
    EXPECT_EQ(along_one.substr(along_one.size() - 10), "230.000000");
    // The hit at about x = 10.3 is now past the upper bound of 10, so the ray runs on to x = 230.
    // The side returned is still 0.
    ram.set_f64(rom::kRayRange.address + 8, 10.0);
    EXPECT_EQ(ray(1).substr(0, 13), "0 230.000000,") << "outside the range: the x line, far up";
}

TEST_F(Placement, TheCornerInReachIsTheLowestNumberedWithinTheModesLimit) {
    const float corners[4][2] = {{200.0f, 200.0f}, {10.0f, 40.0f}, {10.0f, 30.0f}, {-200.0f, -200.0f}};
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_f32(rom::kCornerPoints.address + 8 * k, corners[k][0]);
        ram.set_f32(rom::kCornerPoints.address + 8 * k + 4, corners[k][1]);
    }
    // From (10, 20) corner 2 is 10 away and corner 1 is 20 away, exactly the limits of modes 1 and
    // 2, so these cases also show that a distance equal to the limit is in reach.
    const float limits[4] = {5.0f, 10.0f, 20.0f, 500.0f};
    for (uint32_t m = 0; m < 4; m++) {
        ram.set_f32(rom::kCornerReach.address + 4 * m, limits[m]);
    }
    const auto corner = [&](uint32_t point, uint32_t mode) {
        return xlate::test::call(func_800A52D8, ram, regs(me, point, mode)).v0_s32();
    };
    // Point 0 stands for the participant's own place.
    EXPECT_EQ(corner(0, 0), -1);
    EXPECT_EQ(corner(0, 1), 2);
    EXPECT_EQ(corner(0, 2), 1) << "two in reach: the lower-numbered";
    EXPECT_EQ(corner(0, 3), 0);
    EXPECT_EQ(corner(0, 4), -1) << "no fifth mode";
    // This point is 5 from corner 3, again just the limit of mode 0.
    engine::write_vec3f(ram.base(), kPoint, {-195.0f, 0.0f, -200.0f});
    EXPECT_EQ(corner(kPoint, 0), 3);
}

TEST_F(Placement, TheDirectionPadChoosesASideTurnedByTheHeading) {
    // Stands in for the diagonal decoder: the four diagonals give 0 to 3, and other bits give -1.
    on_call(kDiagonal, [](uint8_t*, xlate_context* ctx) {
        const uint32_t codes[] = {0x900, 0x500, 0x600, 0xA00};
        ctx->r2 = sx(word(-1));
        for (uint32_t k = 0; k < 4; k++) {
            if ((arg(ctx, 0) & 0xF00) == codes[k]) {
                ctx->r2 = k;
            }
        }
    });
    const int32_t headings[4] = {512, 1536, -1536, -512};
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_u32(rom::kDiagonalHeadings.address + 4 * k, word(headings[k]));
    }
    struct Case {
        uint16_t bits;
        int32_t heading, side;
    };
    // Diagonal k lies between side k and the next one. The cases give side k while its heading and
    // the participant's differ by 512 or less, and the next side beyond that: 0x900 is planted as
    // 512, so heading 1024 gives 0 and 1025 gives 1. Opposite or no directions fall back to side
    // 0.
    const Case cases[] = {{0x800, 0, 0},     {0x100, 0, 1},    {0x400, 0, 2},  {0x200, 0, 3}, {0x900, 0, 0},
                          {0x900, 1024, 0},  {0x900, 1025, 1}, {0x500, -1, 2}, {0xA00, 0, 3}, {0x600, 0, 3},
                          {0x600, -1536, 2}, {0x300, 0, 0},    {0x000, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " at " + std::to_string(c.heading));
        write(ram, me, R::heading, c.heading);
        EXPECT_EQ(xlate::test::call(func_800A5C08, ram, regs(me, c.bits)).v0_s32(), c.side);
    }
}

TEST_F(Placement, ACarriedPairMovesDiagonallyScaledAndTurnsTogether) {
    on_call(kEightWay, [](uint8_t*, xlate_context* ctx) { ctx->r2 = (arg(ctx, 0) & 0xF00) == 0x900 ? 2 : 1; });
    // Different factors for x and z, so swapping them would fail: 1.5 becomes 0.75 in x and 0.375
    // in z.
    ram.set_f64(rom::kCarryDiagonalFactors.address, 0.5);
    ram.set_f64(rom::kCarryDiagonalFactors.address + 8, 0.25);
    write(ram, kProfiles.at(0), ProfileBlock::size_class, int8_t{1});
    write(ram, other, R::x, 10.0f);
    write(ram, other, R::z, 300.0f);
    write(ram, me, R::heading, int32_t{4000 - 4096});
    write(ram, other, R::heading, int32_t{100});
    const auto carry = [&](uint32_t bits) { xlate::test::call(func_800A30F8, ram, regs(me, other, bits)); };
    // The two turning bits together cancel out.
    carry(0x8000 | 0x4000);
    EXPECT_EQ(read(ram, me, R::heading), 4000 - 4096);
    EXPECT_EQ(read(ram, other, R::heading), 100);
    carry(0x800 | 0x100 | 0x8000); // a step of 1.5 on both axes, scaled
    EXPECT_EQ(read(ram, me, R::x), 10.75f);
    EXPECT_EQ(read(ram, me, R::z), 20.375f);
    EXPECT_EQ(read(ram, other, R::x), 10.75f);
    EXPECT_EQ(read(ram, other, R::z), 300.375f);
    // One turn adds 34 to both headings, -96 to -62 and 100 to 134; the opposite bit takes it off
    // again.
    EXPECT_EQ(read(ram, me, R::heading), 4034 - 4096);
    EXPECT_EQ(read(ram, other, R::heading), 134);
    carry(0x4000);
    EXPECT_EQ(read(ram, other, R::heading), 100);
}

TEST_F(Placement, ACurvedPathEndsOnItsTargetAfterItsFrameCountAndStaysThere) {
    for (uint32_t k = 0; k < 19; k++) {
        ram.set_f32(rom::kPathSpeedFactors.address + 4 * k, 0.5f);
    }
    // The current index picks the entry of the parameter and step tables, hence the at(1) reads
    // below.
    write(ram, kCurrentIndex.address, CurrentIndex::index, int8_t{1});
    write(ram, me, R::x, 0.0f);
    write(ram, me, R::z, 0.0f);
    write(ram, other, R::x, 0.0f);
    write(ram, other, R::z, 60.0f);
    engine::write_vec3f(ram.base(), kTarget, {60.0f, 0.0f, 0.0f});
    const int32_t frames = xlate::test::call(func_800A3390, ram, regs(me, other, kTarget, kPath)).v0_s32();
    EXPECT_GT(frames, 2);
    EXPECT_EQ(read(ram, kPathParameter.at(1), FloatEntry::value), 0.0f);
    const float step = read(ram, kPathStep.at(1), FloatEntry::value);
    // The count covers t from 0 to 1 with both ends, so frames - 1 steps come to 1, give or take
    // one step.
    EXPECT_NEAR(step * static_cast<float>(frames - 1), 1.0f, step);
    for (int f = 0; f < frames; f++) {
        EXPECT_EQ(xlate::test::call(func_800A365C, ram, regs(other, kPath)).v0_u32() & 0xFFFF, 0u) << f;
        if (f == 0) {
            EXPECT_NEAR(read(ram, other, R::x), 0.0f, 1e-3) << "it starts where it stands";
            EXPECT_NEAR(read(ram, other, R::z), 60.0f, 1e-3);
        }
    }
    // The frames have taken t past 1: the next frame lands on the target (as
    // near as the mirror points' whole-unit headings allow) and every later
    // one stays there.
    EXPECT_GE(read(ram, kPathParameter.at(1), FloatEntry::value), 1.0f);
    // The result turns to 1 only when a call begins with t at 1 or more; t is then held at exactly
    // 1, so further calls change nothing.
    for (int f = 0; f < 2; f++) {
        EXPECT_EQ(xlate::test::call(func_800A365C, ram, regs(other, kPath)).v0_u32() & 0xFFFF, 1u) << "placed";
        EXPECT_EQ(read(ram, kPathParameter.at(1), FloatEntry::value), 1.0f);
        EXPECT_NEAR(read(ram, other, R::x), 60.0f, 0.05);
        EXPECT_NEAR(read(ram, other, R::z), 0.0f, 0.05);
    }
    // Unlike the snap, the path moves only the record; body point 1 keeps its x from SetUp.
    EXPECT_EQ(read(ram, R::body_points.at(other, 1), BodyPoint::x), -50.0f) << "the points stay";
}

TEST_F(Placement, TheSlidesOfFourAnimationsGoTowardTheTargetSide) {
    // The two tables hold different values in every entry, so a result tells which table and frame
    // were read.
    for (uint32_t f = 0; f < 6; f++) {
        ram.set_f32(rom::kSlidesA.address + 4 * f, 1.0f + f);
        ram.set_f32(rom::kSlidesB.address + 4 * f, 10.0f + f);
    }
    struct Case {
        int16_t animation, frame, side;
        float dx, dz;
    };
    // Sides 0 to 3 slide along +z, +x, -z and -x. 0xBB4 at frame 1 takes 11 from the second table
    // and goes to z = -11. Animation 0xBB6 and side -1 leave the position alone.
    const Case cases[] = {{0xBB3, 2, 0, 0.0f, 3.0f},   {0xBB5, 0, 1, 1.0f, 0.0f}, {0xBB4, 1, 2, 0.0f, -11.0f},
                          {0xBB8, 5, 3, -15.0f, 0.0f}, {0xBB6, 1, 0, 0.0f, 0.0f}, {0xBB3, 1, -1, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animation);
        write(ram, me, R::x, 0.0f);
        write(ram, me, R::z, 0.0f);
        write(ram, me, R::animation, c.animation);
        write(ram, me, R::frame, c.frame);
        write(ram, me, R::target_side, c.side);
        xlate::test::call(func_800A5F00, ram, regs(me));
        EXPECT_EQ(read(ram, me, R::x), c.dx);
        EXPECT_EQ(read(ram, me, R::z), c.dz);
    }
}

} // namespace
} // namespace brx::match::test
