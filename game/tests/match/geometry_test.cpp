// Angles and planar geometry: the integer wraps and sectors, the conversions
// and headings over the library's trigonometry, the relations in their three
// planes, the limit tests, facing codes, rotated offsets, the reach radius
// over positions and headings, and the curve weights.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "game/engine/vector_records.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "trig_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::Vec3;
using R = ParticipantRecord;
using xlate::read;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;

// The slots are 16 bytes apart, enough for a three-float vector or a four-word relation record
// without touching the next one.
constexpr uint32_t kA = 0x80300000;
constexpr uint32_t kB = 0x80300010;
constexpr uint32_t kOut = 0x80300020;
// Reach terms of the ellipse lx^2 / 4 + lz^2 / 9 = 1: D1 = D4 / D3, D2 = D4.
constexpr std::array<double, 4> kReach = {2.25, 9.0, 4.0, 9.0};

uint32_t word(int32_t v) {
    return static_cast<uint32_t>(v);
}

// Holds the constants in memory and wraps the calls by argument shape. The tests reuse the same
// slots, so a value left at kOut stays there until something overwrites it.
class Geometry : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, kReach);
    }
    void point(uint32_t at, Vec3 v) { engine::write_vec3f(ram.base(), at, v); }
    Vec3 vec(uint32_t at) { return engine::read_vec3f(ram.base(), at); }
    // One-argument routines are called through here too; their second register is then simply 0.
    int32_t int_call(xlate_func_t* fn, uint32_t a0, uint32_t a1 = 0) {
        return xlate::test::call(fn, ram, regs(sx(a0), sx(a1))).v0_s32();
    }
    // Angles count from +z toward +x, so (1, 0) is a quarter turn, 1024, and not 0. Swapping the
    // two registers would mirror the result.
    int32_t heading(float x, float z) {
        CallArgs args;
        args.f12 = x;
        args.f14 = z;
        return xlate::test::call(func_8009F988, ram, args).v0_s32();
    }
    // Rewrites both points on each call, so no case depends on the one before it. The heading h is
    // in units of 4096 to a turn.
    float reach(Vec3 a, Vec3 b, int32_t h) {
        point(kA, a);
        point(kB, b);
        return xlate::test::call(func_800A0100, ram, regs(kA, kB, sx(word(h)))).f0;
    }
};

TEST_F(Geometry, IntegerAngleRoutines) {
    struct Case {
        const char* name;
        xlate_func_t* fn;
        int32_t a, b, want;
    };
    // Wrapping gives -2048 to 2047, while a difference keeps both 2048 and -2048: -1048 - 1000
    // stays, and -1049 - 1000 = -2049 becomes 2047. The sectors fit (angle + 2304) / 512 cut
    // toward zero and kept to three bits: 256 gives 2560 / 512 = 5, and -6401 gives -4097 / 512 =
    // -8, so 0, where rounding down would give 7.
    const Case cases[] = {
        {"wrap 2048", func_8009F6C4, 2048, 0, -2048},
        {"wrap 4095", func_8009F6C4, 4095, 0, -1},
        {"wrap 2047", func_8009F6C4, 2047, 0, 2047},
        {"wrap -4097", func_8009F6C4, -4097, 0, -1},
        {"sum wraps", func_8009F6FC, 2000, 100, -1996},
        {"difference folds down", func_8009F8A8, -2000, 2000, 96},
        {"difference of 2048 stays", func_8009F8A8, 1000, -1048, 2048},
        {"difference of -2048 stays", func_8009F8A8, -1048, 1000, -2048},
        {"difference folds up", func_8009F8A8, -1049, 1000, 2047},
        {"sector of 0", func_8009F7E8, 0, 0, 4},
        {"sector below +256", func_8009F7E8, 255, 0, 4},
        {"sector at +256", func_8009F7E8, 256, 0, 5},
        {"sector at -256", func_8009F7E8, -256, 0, 4},
        {"sector below -256", func_8009F7E8, -257, 0, 3},
        {"sector division toward zero", func_8009F7E8, -6401, 0, 0},
        {"sector of a negative quotient", func_8009F7E8, -6913, 0, 7},
        {"absolute value", func_8009F650, -7, 0, 7},
        {"absolute value of a positive", func_8009F650, 7, 0, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(int_call(c.fn, word(c.a), word(c.b)), c.want) << c.name;
    }
}

TEST_F(Geometry, ConversionsAndHeadings) {
    // 2048 units make half a turn, so 1024 is pi / 2. The expected value is worked out in double
    // and rounded to float once, which the exact comparison relies on.
    EXPECT_EQ(xlate::test::call(func_8009F73C, ram, regs(1024)).f0, static_cast<float>(brx::test::kPi / 2));
    EXPECT_EQ(xlate::test::call(func_8009F73C, ram, regs(sx(word(-2048)))).f0, static_cast<float>(-brx::test::kPi));
    CallArgs back;
    back.f12 = -1.5f; // -977.9 units: toward zero, not wrapped or rounded
    EXPECT_EQ(xlate::test::call(func_8009F780, ram, back).v0_s32(), -977);
    back.f12 = 3.0f * static_cast<float>(brx::test::kPi); // three half turns
    // The result is not folded into one turn: 3 * 2048 = 6144 comes back whole, and a caller that
    // needs a wrapped angle must wrap it.
    EXPECT_EQ(xlate::test::call(func_8009F780, ram, back).v0_s32(), 6144);
    EXPECT_EQ(heading(0.0f, 1.0f), 0);
    EXPECT_EQ(heading(1.0f, 0.0f), 1024);
    // Straight back comes out as +2048, a value the integer wrap would turn into -2048.
    EXPECT_EQ(heading(0.0f, -1.0f), 2048);
    EXPECT_EQ(heading(-1.0f, 0.0f), -1024);
    CallArgs abs;
    abs.f12 = -2.5f;
    EXPECT_EQ(xlate::test::call(func_8009F680, ram, abs).f0, 2.5f);
}

TEST_F(Geometry, LengthsStepsAndOffsets) {
    CallArgs both;
    both.f12 = 3.0f;
    both.f14 = -4.0f;
    EXPECT_EQ(xlate::test::call(func_8009F9E0, ram, both).f0, 5.0f);
    // The two floats use up the first two argument slots, so the output addresses follow in a2 and
    // a3: length first, heading second.
    both.a2 = kOut;
    both.a3 = kOut + 4;
    xlate::test::call(func_8009FA2C, ram, both);
    EXPECT_EQ(ram.f32(kOut), 5.0f);
    // The angle of (3, -4) is no round number, so it is checked against the heading routine
    // instead of a literal.
    EXPECT_EQ(static_cast<int32_t>(ram.u32(kOut + 4)), heading(3.0f, -4.0f));

    point(kA, {1.0f, 2.0f, 3.0f});
    point(kB, {9.0f, -6.0f, -5.0f});
    // The 7s are markers: a y still at 7 after a call shows that the routine did not write it.
    point(kOut, {7.0f, 7.0f, 7.0f});
    // B - A is (8, -8, -8); divided by -4 it gives x = -2 and z = 2.
    xlate::test::call(func_8009FB1C, ram, regs(kA, kB, sx(word(-4)), kOut));
    EXPECT_EQ(vec(kOut).x, -2.0f);
    EXPECT_EQ(vec(kOut).y, 7.0f) << "only x and z are written";
    EXPECT_EQ(vec(kOut).z, 2.0f);
    xlate::test::call(func_8009FB1C, ram, regs(kA, kB, 0x10000, kOut)); // low halfword 0: no division
    EXPECT_EQ(vec(kOut).x, 8.0f);
    EXPECT_EQ(vec(kOut).z, -8.0f);
    // The plain difference does write the height: -6 - 2 = -8 replaces the marker.
    xlate::test::call(func_8009F93C, ram, regs(kA, kB, kOut));
    EXPECT_EQ(vec(kOut).y, -8.0f);

    point(kOut, {7.0f, 7.0f, 7.0f});
    // The length goes over as raw bits in an integer register because the first argument is an
    // integer.
    xlate::test::call(func_8009FA94, ram, regs(0, std::bit_cast<uint32_t>(5.0f), kOut));
    EXPECT_EQ(vec(kOut).x, 0.0f);
    EXPECT_EQ(vec(kOut).y, 7.0f);
    EXPECT_EQ(vec(kOut).z, 5.0f);
    xlate::test::call(func_8009FA94, ram, regs(1024, std::bit_cast<uint32_t>(5.0f), kOut));
    // The cosine of a quarter turn is not exactly 0 in floating point, so these need a tolerance,
    // while the results at angle 0 are exact.
    EXPECT_NEAR(vec(kOut).x, 5.0f, 1e-5f);
    EXPECT_NEAR(vec(kOut).z, 0.0f, 1e-5f);

    // An offset (1, 0, 2) in the frame of a quarter turn lies at (2, -1)
    // from the base; in the frame of 0 as it is.
    point(kA, {10.0f, 5.0f, 20.0f});
    point(kB, {1.0f, 0.0f, 2.0f});
    point(kOut, {7.0f, 7.0f, 7.0f});
    // The base's height of 5 is not carried over; y keeps its marker.
    xlate::test::call(func_800A000C, ram, regs(kA, kB, 0, kOut));
    EXPECT_EQ(vec(kOut).x, 11.0f);
    EXPECT_EQ(vec(kOut).y, 7.0f);
    EXPECT_EQ(vec(kOut).z, 22.0f);
    // At a quarter turn the offset's z runs along +x and its x along -z, so the point is 10 + 2 =
    // 12 and 20 - 1 = 19.
    xlate::test::call(func_800A000C, ram, regs(kA, kB, 1024, kOut));
    EXPECT_NEAR(vec(kOut).x, 12.0f, 1e-5f);
    EXPECT_NEAR(vec(kOut).z, 19.0f, 1e-5f);
}

TEST_F(Geometry, RelationsInTheirThreePlanes) {
    point(kA, {1.0f, 2.0f, 3.0f});
    // B - A is (3, 4, 0), chosen so that each plane gives a different whole distance: 3, 5 and 4.
    point(kB, {4.0f, 6.0f, 3.0f});
    // Floor plane: B lies 3 along +x.
    EXPECT_EQ(xlate::test::call(func_8009FB94, ram, regs(kA, kB, kOut)).f0, 3.0f);
    EXPECT_EQ(read(ram, kOut, PlanarRelation::dx), 3.0f);
    EXPECT_EQ(read(ram, kOut, PlanarRelation::distance), 3.0f);
    EXPECT_EQ(read(ram, kOut, PlanarRelation::dz), 0.0f);
    EXPECT_EQ(read(ram, kOut, PlanarRelation::heading), 1024);
    // x-y plane: (3, 4), its angle taken as of (x, z).
    EXPECT_EQ(xlate::test::call(func_8009FC64, ram, regs(kA, kB, kOut)).f0, 5.0f);
    EXPECT_EQ(read(ram, kOut, UprightRelationXY::dx), 3.0f);
    EXPECT_EQ(read(ram, kOut, UprightRelationXY::dy), 4.0f);
    EXPECT_EQ(read(ram, kOut, UprightRelationXY::distance), 5.0f);
    EXPECT_EQ(read(ram, kOut, UprightRelationXY::angle), heading(3.0f, 4.0f));
    // y-z plane: (4, 0), a quarter turn.
    EXPECT_EQ(xlate::test::call(func_8009FD34, ram, regs(kA, kB, kOut)).f0, 4.0f);
    EXPECT_EQ(read(ram, kOut, UprightRelationYZ::distance), 4.0f);
    EXPECT_EQ(read(ram, kOut, UprightRelationYZ::dy), 4.0f);
    EXPECT_EQ(read(ram, kOut, UprightRelationYZ::dz), 0.0f);
    // Here dy takes the place of x and dz that of z, so (4, 0) reads as a quarter turn.
    EXPECT_EQ(read(ram, kOut, UprightRelationYZ::angle), 1024);
    // Without a record nothing is written.
    ram.set_u32(kOut, 0xDEADBEEF);
    EXPECT_EQ(xlate::test::call(func_8009FB94, ram, regs(kA, kB, 0)).f0, 3.0f);
    EXPECT_EQ(ram.u32(kOut), 0xDEADBEEFu);

    // Limits: equal counts as within.
    point(kB, {2.0f, 100.0f, 3.0f});
    const auto within = [&](xlate_func_t* fn, float limit) {
        return xlate::test::call(fn, ram, regs(kA, kB, std::bit_cast<uint32_t>(limit), 0)).v0_u32();
    };
    EXPECT_EQ(within(func_8009FE04, 1.0f), 1u);
    // The largest float below 1 already fails, which pins the limit as inclusive to the last bit.
    EXPECT_EQ(within(func_8009FE04, std::nextafter(1.0f, 0.0f)), 0u);
    EXPECT_EQ(within(func_8009FE78, 1.0f), 0u) << "the x-y distance holds the height";
    EXPECT_EQ(within(func_8009FE78, 98.01f), 1u);
}

TEST_F(Geometry, SectorsBetweenPoints) {
    struct Case {
        const char* name;
        Vec3 b;
        int32_t want;
    };
    // Sectors here count eighths of a turn from +z toward +x, so +z is 0, whereas the integer
    // sector routine gives 4 for angle 0.
    const Case cases[] = {
        {"+z", {0.0f, 0.0f, 5.0f}, 0},  {"+x", {5.0f, 0.0f, 0.0f}, 2},   {"-z", {0.0f, 0.0f, -5.0f}, 4},
        {"-x", {-5.0f, 0.0f, 0.0f}, 6}, {"+x+z", {5.0f, 0.0f, 5.0f}, 1}, {"-x-z", {-5.0f, 0.0f, -5.0f}, 5},
    };
    // With A at the origin, B's coordinates are the difference itself.
    point(kA, {0.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        point(kB, c.b);
        EXPECT_EQ(xlate::test::call(func_8009F828, ram, regs(kA, kB)).v0_s32(), c.want) << c.name;
    }
}

TEST_F(Geometry, FacingCodes) {
    struct Case {
        const char* name;
        int32_t a_heading, b_heading;
        uint32_t want;
    };
    // a at the origin, b 10 along +z.
    const Case cases[] = {
        {"face each other", 0, 2048, 5},
        {"b behind a, b faces a", 2048, -2048, 6},
        {"a faces b's back", 0, 0, 9},
        {"back to back", 2048, 0, 10},
        {"a quarter turn is still facing", 1024, -1024, 5},
        {"past a quarter turn", 1025, 1023, 10},
    };
    // Positions are written once; the loop changes headings only.
    brx::test::write_participant(ram, {.index = 0, .x = 0.0f, .z = 0.0f});
    brx::test::write_participant(ram, {.index = 1, .x = 0.0f, .z = 10.0f});
    for (const Case& c : cases) {
        xlate::write(ram, kParticipantRecords.at(0), R::heading, c.a_heading);
        xlate::write(ram, kParticipantRecords.at(1), R::heading, c.b_heading);
        EXPECT_EQ(
            xlate::test::call(func_8009FEEC, ram, regs(kParticipantRecords.at(0), kParticipantRecords.at(1))).v0_u32(),
            c.want)
            << c.name;
    }
}

TEST_F(Geometry, ReachRadiusFollowsTheEllipseAroundTheFacing) {
    const Vec3 a{10.0f, 0.0f, 20.0f};
    EXPECT_EQ(reach(a, {10.0f, 0.0f, 25.0f}, 0), 3.0f) << "straight ahead: through the infinite slope";
    EXPECT_EQ(reach(a, {10.0f, 0.0f, 200.0f}, 0), 3.0f) << "the distance does not count";
    EXPECT_NEAR(reach(a, {12.0f, 0.0f, 20.0f}, 0), 2.0f, 1e-6f) << "to the side";
    // A heading of 1024 faces +x, so a point to the +x side now lies on the long half-axis of 3.
    // The sine and cosine are inexact there, hence the wider tolerance.
    EXPECT_NEAR(reach(a, {12.0f, 0.0f, 20.0f}, 1024), 3.0f, 1e-3f) << "ahead of a quarter-turned facing";
    EXPECT_NEAR(reach(a, {10.0f, 0.0f, 25.0f}, 1024), 2.0f, 1e-3f);
    // Between: lz / lx = 1 gives X2 = 9 / 3.25 and Z2 = (1 - X2 / 4) * 9.
    const float x2 = static_cast<float>(9.0 / 3.25);
    // x2 is narrowed to float before z2 is derived from it; the exact comparison below depends on
    // rounding at the same steps as the routine. Both squares are about 2.77, so the radius is
    // about 2.35.
    const float z2 = static_cast<float>((1.0 - static_cast<double>(x2) / 4.0) * 9.0);
    EXPECT_EQ(reach(a, {11.0f, 0.0f, 21.0f}, 0), std::sqrt(x2 + z2));
    // A NaN never equals anything, itself included, so this cannot be an equality check.
    EXPECT_TRUE(std::isnan(reach(a, a, 0))) << "coinciding points";
}

TEST_F(Geometry, CurveWeights) {
    struct Case {
        float t;
        std::array<float, 3> want;
    };
    // The values fit (1 - t)^2 / 2 and t^2 / 2 for the outer weights, with the middle one making
    // the sum 1: at 0.5 that is 0.125, 0.75 and 0.125. They are exact in binary, so the arrays can
    // be compared directly.
    const Case cases[] = {{0.0f, {0.5f, 0.5f, 0.0f}}, {0.5f, {0.125f, 0.75f, 0.125f}}, {1.0f, {0.0f, 0.5f, 0.5f}}};
    for (const Case& c : cases) {
        CallArgs args;
        args.f12 = c.t;
        // The float fills the first argument slot, which puts the output address in a1.
        args.a1 = kOut;
        xlate::test::call(func_800A0220, ram, args);
        const Vec3 w = vec(kOut);
        EXPECT_EQ((std::array<float, 3>{w.x, w.y, w.z}), c.want) << c.t;
    }
}

} // namespace
} // namespace brx::match::test
