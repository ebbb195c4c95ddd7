// The thrown path's target by action against hand computations over planted
// tables, and its frames: n moves with the end on the n-th, the turn
// truncated toward zero, a carried participant shifted and never turned, a
// path without frames and an action without a path.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/engine/animation_records.h"
#include "game/match/moves/thrown_path.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::trace;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Expected as the second traced call when somebody is carried: the same address then appears with
// the carried record in a0 and the mover's shift in a1.
constexpr uint32_t kShift = 0x800A2490;
// The tables hold different values for each side, so a heading read from the wrong table or the
// wrong row gives a different turn. This one is expected by 0x54, 0x58, 0x6F and by 0x56 with hit
// 0x800.
constexpr int32_t kTableA[4] = {0x100, 0x101, 0x102, 0x103};
// Expected as the heading for 0x55, and for 0x56 when its hit word is zero.
constexpr int32_t kTableB[4] = {0x200, 0x201, 0x202, 0x203};
// Negative entries check that the words are read as signed. They serve as headings for 0x09, 0x6D
// and the second step of 0x72.
constexpr int32_t kTableC[4] = {-0x300, -0x301, -0x302, -0x303};
// Angles at which the target lies from its centre, not headings of the mover: 0, a quarter turn, a
// half turn and a quarter turn the other way.
constexpr int32_t kTableD[4] = {0, 1024, 2048, -1024};
// An x and z pair per side, each 150 from the origin along one axis. They are the centres that
// 0x09 and 0x6D measure their distance from.
constexpr float kSidePoints[4][2] = {{0.0f, 150.0f}, {150.0f, 0.0f}, {0.0f, -150.0f}, {-150.0f, 0.0f}};
// A single coordinate per side: the cases use it as x on side 1 and as z on side 2, while the
// other coordinate stays the mover's own.
constexpr float kLines55[4] = {171.5f, 172.5f, -171.5f, -172.5f};
// Thresholds that steer nothing: x below -1000, above 1000, z likewise.
constexpr std::array<double, 4> kNoSteering = {-1000.0, 1000.0, -1000.0, 1000.0};

// The mover stands at (10, 20) with its body point 1 at (13, 24), heading
// 100; the reference at (-30, 40), point 1 at (-34, 43), heading 512 on
// side 1. Facing the reference is 512 + 2048, wrapped: -1536.
constexpr float kOwnX = 13.0f;
constexpr float kOwnZ = 24.0f;
constexpr int32_t kOwnHeading = 100;
// With 4096 units to a turn this is an eighth, where sine and cosine are both about 0.707. For
// 0x45 the target is therefore -30 + 130 * 0.707 = 61.9 in x and 40 + 91.9 = 131.9 in z.
constexpr int32_t kReferenceHeading = 512;
constexpr int32_t kFacing = -1536;

// One row of the target test: the inputs to plant, then the expected outcome. The defaults
// describe a mover that keeps its own point and heading, so a row names only what differs.
struct TargetCase {
    const char* name;
    int16_t action;
    // Side written to the mover. The reference keeps side 1 throughout, which is how the second
    // step of 0x72 can expect row 1 of the tables while the mover is on side 0.
    int16_t side = 0;
    // Matters to 0x45, where step 7 centres on the reference's body point even when unmarked, and
    // to 0x72, where step 1 uses the reference's heading and step 2 the throw tables.
    int16_t step = 0;
    // Bit 0x8 marks a 0x45 row. The mark and a nonzero chained value are needed together to move
    // the centre from the reference's position to its body point, except at step 7.
    int16_t scratch = 0;
    // For marked 0x45 rows this selects the distance: 73.5 for 1 and 0x3A, 130 for 0x3B, 53.5 for
    // 0x3D and 0x47, 100 for 0x88 and 0x90. The neighbouring values 0x3A and 0x3B pin a boundary.
    uint8_t chained = 0;
    uint32_t hit = 0;
    // Direction bits: 0x200 aims x at -125, 0x100 at 125, 0x400 aims z at -125 and 0x800 at 125.
    // With both x bits held and both limits passed, the right one wins.
    uint16_t held = 0;
    // In order T0 to T3: left needs x below T0, right x above T1, down z below T2, up z above T3.
    // The comparisons are strict, so x = 13 with T0 = 13 stays put and T0 = 14 steers. Sides 0 and
    // 2 steer x, sides 1 and 3 steer z.
    std::array<double, 4> thresholds = kNoSteering;
    // What a hand computation expects: frames, then the target either as a
    // centre, distance and angle or as the point itself, and the heading.
    int16_t frames = 6;
    // When set, x and z are the centre and the target lies distance away from it at angle.
    // Otherwise x and z are the target itself.
    bool centred = false;
    float x = kOwnX;
    float z = kOwnZ;
    float distance = 0.0f;
    int32_t angle = 0;
    int32_t heading = kOwnHeading;
    // Cleared for sides 4 and -1, which index outside the four planted headings, so no turn can be
    // predicted. The shift is still checked and must be zero.
    bool heading_checked = true;
};

// Brings a heading difference into -2048 to 2048, the shorter way round: 3000 becomes -1096. Both
// ends are kept as they are, and a single correction is enough only for differences within one and
// a half turns.
int32_t folded(int32_t d) {
    if (d > 2048) {
        return d - 4096;
    }
    if (d < -2048) {
        return d + 4096;
    }
    return d;
}

class ThrownPath : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        brx::test::write_four_participants(ram);
        // Headings, turns and line targets are one word per side; the points are two floats, hence
        // the stride of 8 with z at offset 4.
        for (uint32_t s = 0; s < 4; s++) {
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * s, static_cast<uint32_t>(kTableA[s]));
            ram.set_u32(rom::kSideHeadings.address + 4 * s, static_cast<uint32_t>(kTableB[s]));
            ram.set_u32(rom::kThrowHeadings.address + 4 * s, static_cast<uint32_t>(kTableC[s]));
            ram.set_u32(rom::kThrowTurns.address + 4 * s, static_cast<uint32_t>(kTableD[s]));
            ram.set_f32(rom::kCornerPoints.address + 8 * s, kSidePoints[s][0]);
            ram.set_f32(rom::kCornerPoints.address + 8 * s + 4, kSidePoints[s][1]);
            ram.set_f32(rom::kThrowSideTargets.address + 4 * s, kLines55[s]);
        }
        // The two distances differ so that a wrong pick shows: 0x09 on sides 0 and 2 expects 60,
        // 0x6D on side 1 expects 45.
        ram.set_f32(rom::kThrowSideDistances.address, 60.0f);
        ram.set_f32(rom::kThrowSideDistances.address + 4, 45.0f);
        // Placed after the four participants are written so that these positions, points and
        // headings are the ones that stand.
        place(mover(), 10.0f, 20.0f, kOwnX, kOwnZ, kOwnHeading);
        place(reference(), -30.0f, 40.0f, -34.0f, 43.0f, kReferenceHeading);
        write(ram, reference(), R::target_side, int16_t{1});
    }

    static uint32_t mover() { return record(0); }
    static uint32_t reference() { return record(1); }

    // Position and body point are set independently. Keeping them apart lets a test tell which of
    // the two a target was measured from.
    void place(uint32_t r, float x, float z, float px, float pz, int32_t heading) {
        write(ram, r, R::x, x);
        write(ram, r, R::z, z);
        write(ram, R::body_points.at(r, kReferencePoint), BodyPoint::x, px);
        write(ram, R::body_points.at(r, kReferencePoint), BodyPoint::z, pz);
        write(ram, r, R::heading, heading);
    }

    void thresholds(const std::array<double, 4>& t) {
        for (uint32_t i = 0; i < 4; i++) {
            ram.set_f64(rom::kSteeringThresholds.address + 8 * i, t[i]);
        }
    }

    // Action and side must be in the record before the call, which takes only the two records as
    // arguments. Each start overwrites the mover's side, so a side written beforehand does not
    // survive.
    void start(int16_t action, int16_t side = 0) {
        write(ram, mover(), R::action, action);
        write(ram, mover(), R::target_side, side);
        xlate::test::call(func_800D6EA0, ram, regs(mover(), reference()));
    }

    // Runs one frame of the path and returns its end flag, 1 once the path is over. A carried
    // value of 0 means that nobody is carried.
    uint32_t step(uint32_t carried = 0) {
        return xlate::test::call(func_800D7CD4, ram, regs(mover(), carried)).v0_u32();
    }

    float x_of(uint32_t r) { return read(ram, r, R::x); }
    float z_of(uint32_t r) { return read(ram, r, R::z); }
};

TEST_F(ThrownPath, EachActionTakesItsTargetPointAndHeading) {
    // The steering rows come in pairs, one exactly on a threshold and one just past it. The row
    // for up on side 0 opens all four thresholds and still expects no movement, because that side
    // does not listen to up.
    const TargetCase cases[] = {
        {.name = "0x09 side 0",
         .action = 0x09,
         .frames = 8,
         .centred = true,
         .x = 0.0f,
         .z = 150.0f,
         .distance = 60.0f,
         .angle = 0,
         .heading = kTableC[0]},
        {.name = "0x09 side 2",
         .action = 0x09,
         .side = 2,
         .frames = 8,
         .centred = true,
         .x = 0.0f,
         .z = -150.0f,
         .distance = 60.0f,
         .angle = 2048,
         .heading = kTableC[2]},
        {.name = "0x0C nothing held", .action = 0x0C, .frames = 5},
        {.name = "0x0E left, x at T0",
         .action = 0x0E,
         .held = 0x200,
         .thresholds = {13.0, 1000.0, -1000.0, 1000.0},
         .frames = 5},
        {.name = "0x0E left, x one below T0",
         .action = 0x0E,
         .held = 0x200,
         .thresholds = {14.0, 1000.0, -1000.0, 1000.0},
         .frames = 5,
         .x = -125.0f},
        {.name = "0x0C right, x at T1",
         .action = 0x0C,
         .side = 2,
         .held = 0x100,
         .thresholds = {-1000.0, 13.0, -1000.0, 1000.0},
         .frames = 5},
        {.name = "0x0C right, x one above T1",
         .action = 0x0C,
         .side = 2,
         .held = 0x100,
         .thresholds = {-1000.0, 12.0, -1000.0, 1000.0},
         .frames = 5,
         .x = 125.0f},
        {.name = "0x0C left then right",
         .action = 0x0C,
         .held = 0x300,
         .thresholds = {14.0, 12.0, -1000.0, 1000.0},
         .frames = 5,
         .x = 125.0f},
        {.name = "0x0C down, z at T2",
         .action = 0x0C,
         .side = 1,
         .held = 0x400,
         .thresholds = {-1000.0, 1000.0, 24.0, 1000.0},
         .frames = 5},
        {.name = "0x0C down, z one below T2",
         .action = 0x0C,
         .side = 1,
         .held = 0x400,
         .thresholds = {-1000.0, 1000.0, 25.0, 1000.0},
         .frames = 5,
         .z = -125.0f},
        {.name = "0x0E up, z at T3",
         .action = 0x0E,
         .side = 3,
         .held = 0x800,
         .thresholds = {-1000.0, 1000.0, -1000.0, 24.0},
         .frames = 5},
        {.name = "0x0E up, z one above T3",
         .action = 0x0E,
         .side = 3,
         .held = 0x800,
         .thresholds = {-1000.0, 1000.0, -1000.0, 23.0},
         .frames = 5,
         .z = 125.0f},
        {.name = "0x0C up on side 0",
         .action = 0x0C,
         .held = 0x800,
         .thresholds = {1000.0, -1000.0, 1000.0, -1000.0},
         .frames = 5},
        {.name = "0x45",
         .action = 0x45,
         .centred = true,
         .x = -30.0f,
         .z = 40.0f,
         .distance = 130.0f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x45 marked, k 0",
         .action = 0x45,
         .scratch = 0x8,
         .centred = true,
         .x = -30.0f,
         .z = 40.0f,
         .distance = 130.0f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x45 unmarked, k 1",
         .action = 0x45,
         .chained = 1,
         .centred = true,
         .x = -30.0f,
         .z = 40.0f,
         .distance = 130.0f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x45 marked, k 1",
         .action = 0x45,
         .scratch = 0x8,
         .chained = 1,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 73.5f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x45 marked, k 0x3A",
         .action = 0x45,
         .scratch = 0x8,
         .chained = 0x3A,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 73.5f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x45 marked, k 0x3B",
         .action = 0x45,
         .scratch = 0x8,
         .chained = 0x3B,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 130.0f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x45 marked, k 0x3D",
         .action = 0x45,
         .scratch = 0x8,
         .chained = 0x3D,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 53.5f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x45 marked, k 0x47",
         .action = 0x45,
         .scratch = 0x8,
         .chained = 0x47,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 53.5f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x45 marked, k 0x88",
         .action = 0x45,
         .scratch = 0x8,
         .chained = 0x88,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 100.0f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x45 marked, k 0x90",
         .action = 0x45,
         .scratch = 0x8,
         .chained = 0x90,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 100.0f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x45 step 7",
         .action = 0x45,
         .step = 7,
         .chained = 1,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 130.0f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x45 step 7 marked, k 0x3D",
         .action = 0x45,
         .step = 7,
         .scratch = 0x8,
         .chained = 0x3D,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 53.5f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x49",
         .action = 0x49,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 80.0f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x52",
         .action = 0x52,
         .centred = true,
         .x = -30.0f,
         .z = 40.0f,
         .distance = 100.0f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x54 side 0", .action = 0x54, .z = 173.0f, .heading = kTableA[0]},
        {.name = "0x54 side 1", .action = 0x54, .side = 1, .x = 173.0f, .heading = kTableA[1]},
        {.name = "0x54 side 2", .action = 0x54, .side = 2, .z = -173.0f, .heading = kTableA[2]},
        {.name = "0x54 side 3", .action = 0x54, .side = 3, .x = -173.0f, .heading = kTableA[3]},
        {.name = "0x54 side 4", .action = 0x54, .side = 4, .heading_checked = false},
        {.name = "0x54 side -1", .action = 0x54, .side = -1, .heading_checked = false},
        {.name = "0x55 side 1", .action = 0x55, .side = 1, .x = kLines55[1], .heading = kTableB[1]},
        {.name = "0x55 side 2", .action = 0x55, .side = 2, .z = kLines55[2], .heading = kTableB[2]},
        {.name = "0x56 first table", .action = 0x56, .side = 2, .hit = 0x800, .z = -174.0f, .heading = kTableA[2]},
        {.name = "0x56 second table", .action = 0x56, .side = 1, .x = 174.0f, .heading = kTableB[1]},
        {.name = "0x58", .action = 0x58, .side = 3, .frames = 7, .x = -183.0f, .heading = kTableA[3]},
        {.name = "0x6D",
         .action = 0x6D,
         .side = 1,
         .frames = 10,
         .centred = true,
         .x = 150.0f,
         .z = 0.0f,
         .distance = 45.0f,
         .angle = kTableD[1],
         .heading = kTableC[1]},
        {.name = "0x6F", .action = 0x6F, .z = 442.0f, .heading = kTableA[0]},
        {.name = "0x72 step 1",
         .action = 0x72,
         .step = 1,
         .frames = 8,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 80.0f,
         .angle = kReferenceHeading,
         .heading = kFacing},
        {.name = "0x72 step 2",
         .action = 0x72,
         .step = 2,
         .frames = 8,
         .centred = true,
         .x = -34.0f,
         .z = 43.0f,
         .distance = 80.0f,
         .angle = kTableD[1],
         .heading = kTableC[1]},
    };
    // All rows share one memory, so each input a row can vary is written again on every pass,
    // defaults included. Otherwise a mark or held direction from one row would leak into the next.
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed on each pass because starting a path moves the mover from (10, 20) onto its body
        // point.
        place(mover(), 10.0f, 20.0f, kOwnX, kOwnZ, kOwnHeading);
        write(ram, mover(), R::step, c.step);
        write(ram, mover(), R::action_scratch, c.scratch);
        write(ram, R::move.at(mover()), MoveParameters::kind, c.chained);
        write(ram, mover(), R::hit_descriptor, c.hit);
        // The frame count is both an input here and the expected step counter below, since a path
        // lasts as long as its animation.
        write(ram, R::play.at(mover()), engine::AnimPlayRecord::frame_count, static_cast<uint8_t>(c.frames));
        write(ram, kHeldDirections.at(0), HeldDirections::directions, c.held);
        thresholds(c.thresholds);
        start(c.action, c.side);

        // The mover stands on its body point 1 and steps from there.
        EXPECT_EQ(x_of(mover()), kOwnX);
        EXPECT_EQ(z_of(mover()), kOwnZ);
        EXPECT_EQ(read(ram, mover(), R::step_counter), c.frames);
        const auto frames = static_cast<float>(c.frames);
        if (c.centred) {
            // Angle 0 points along positive z, so x takes the sine and z the cosine. For 0x09 on
            // side 2 the angle is a half turn: z is -150 - 60 = -210, and the shift is (-210 - 24)
            // / 8 = -29.25 a frame.
            const double a = c.angle * 3.14159265358979323846 / 2048.0;
            const double tx = c.x + c.distance * std::sin(a);
            const double tz = c.z + c.distance * std::cos(a);
            // Compared with a tolerance because the expectation goes through the host's double
            // sine and cosine.
            EXPECT_NEAR(read(ram, mover(), R::shift_x), (tx - kOwnX) / c.frames, 1e-3);
            EXPECT_NEAR(read(ram, mover(), R::shift_z), (tz - kOwnZ) / c.frames, 1e-3);
        } else {
            // No trigonometry is involved, so the float result must match exactly. For 0x58 on
            // side 3 it is (-183 - 13) / 7 = -28.
            EXPECT_EQ(read(ram, mover(), R::shift_x), (c.x - kOwnX) / frames);
            EXPECT_EQ(read(ram, mover(), R::shift_z), (c.z - kOwnZ) / frames);
        }
        if (c.heading_checked) {
            // Integer division drops the fraction toward zero: facing the reference is -1536 - 100
            // = -1636, over 6 frames -272.
            EXPECT_EQ(read(ram, mover(), R::path_turn), folded(c.heading - kOwnHeading) / c.frames);
        }
    }
}

// No frame count is written here, so the test relies on the fixture's value of six. Side 0 of 0x6F
// aims at z 442 and leaves x alone.
TEST_F(ThrownPath, NFramesMoveNTimesAndTheNthCallEndsThePath) {
    start(0x6F);
    const float sx = read(ram, mover(), R::shift_x);
    const float sz = read(ram, mover(), R::shift_z);
    EXPECT_EQ(sx, 0.0f);
    EXPECT_EQ(sz, (442.0f - kOwnZ) / 6.0f);
    EXPECT_EQ(read(ram, mover(), R::path_turn), (0x100 - kOwnHeading) / 6);
    float x = kOwnX;
    float z = kOwnZ;
    for (int n = 1; n <= 6; n++) {
        SCOPED_TRACE(n);
        // The sixth call still moves the mover and reports the end in the same call.
        EXPECT_EQ(step(), n == 6 ? 1u : 0u);
        // The expected position is summed in float just as the path advances, so exact comparison
        // holds. Comparing with 442 directly could fail on accumulated rounding.
        x += sx;
        z += sz;
        EXPECT_EQ(x_of(mover()), x);
        EXPECT_EQ(z_of(mover()), z);
        EXPECT_EQ(read(ram, mover(), R::step_counter), 6 - n);
    }
    // The turn of 156 divides evenly by 6, so six steps of 26 arrive exactly at 256, the planted
    // heading.
    EXPECT_EQ(read(ram, mover(), R::heading), kOwnHeading + 6 * 26);
    // A call after the end reports the end again and lowers the counter to -1, but neither moves
    // nor turns the mover.
    EXPECT_EQ(step(), 1u);
    EXPECT_EQ(read(ram, mover(), R::step_counter), -1);
    EXPECT_EQ(x_of(mover()), x);
    EXPECT_EQ(z_of(mover()), z);
    EXPECT_EQ(read(ram, mover(), R::heading), kOwnHeading + 6 * 26);
}

TEST_F(ThrownPath, TheTurnIsTruncatedTowardZeroWithNoCorrectionAtTheEnd) {
    struct Turn {
        int32_t from, to, per_frame, end;
    };
    // Rounding down would fail the negative rows: -5 over 6 would turn by -1 a frame and end at
    // 94, and -2000 over 6 would give -334 instead of -333. The first row is exactly half a turn,
    // which must stay positive.
    const Turn turns[] = {
        {-1024, 1024, 341, 1022}, // 2048 over 6 frames: 2046 in all
        {100, 95, 0, 100},        // -5 over 6
        {100, -1900, -333, -1898},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.to);
        // On side 0, 0x6F reads its heading from the first entry, so replanting that one word sets
        // the goal.
        ram.set_u32(rom::kDiagonalHeadings.address, static_cast<uint32_t>(t.to));
        place(mover(), 10.0f, 20.0f, kOwnX, kOwnZ, t.from);
        start(0x6F);
        EXPECT_EQ(read(ram, mover(), R::path_turn), t.per_frame);
        for (int n = 0; n < 6; n++) {
            step();
        }
        // The remainder is lost rather than added on the last frame, so the heading stops short:
        // -1024 + 6 * 341 = 1022, not 1024.
        EXPECT_EQ(read(ram, mover(), R::heading), t.end);
    }
}

// Without a direction the target is the mover's own point and heading, so shift and turn are zero,
// yet the path must still last its full frame count.
TEST_F(ThrownPath, WithNothingHeldActions0Cand0ECountTheirFramesStandingStill) {
    for (int16_t action : {int16_t{0x0C}, int16_t{0x0E}}) {
        SCOPED_TRACE(action);
        place(mover(), 10.0f, 20.0f, kOwnX, kOwnZ, kOwnHeading);
        // Four differs from the fixture's six, which shows that the duration is read from the
        // animation record.
        write(ram, R::play.at(mover()), engine::AnimPlayRecord::frame_count, uint8_t{4});
        write(ram, kHeldDirections.at(0), HeldDirections::directions, uint16_t{0});
        start(action);
        EXPECT_EQ(read(ram, mover(), R::shift_x), 0.0f);
        EXPECT_EQ(read(ram, mover(), R::shift_z), 0.0f);
        EXPECT_EQ(read(ram, mover(), R::path_turn), 0);
        // Collecting the flags checks the whole sequence at once: the end must come on the fourth
        // call and not earlier.
        std::vector<uint32_t> ends;
        for (int n = 0; n < 4; n++) {
            ends.push_back(step());
            EXPECT_EQ(x_of(mover()), kOwnX);
            EXPECT_EQ(z_of(mover()), kOwnZ);
            EXPECT_EQ(read(ram, mover(), R::heading), kOwnHeading);
        }
        EXPECT_EQ(ends, (std::vector<uint32_t>{0, 0, 0, 1}));
    }
}

TEST_F(ThrownPath, ACarriedParticipantIsShiftedByTheMoversStepAndNotTurned) {
    start(0x6F);
    const float sz = read(ram, mover(), R::shift_z);
    // Cleared after the start so that the trace holds only the calls made by the step.
    front_end::test::reset_trace();
    step(reference());
    // The shift of this path has no x part, so only z shows the carried movement.
    EXPECT_EQ(x_of(reference()), -30.0f);
    EXPECT_EQ(z_of(reference()), 40.0f + sz);
    // The body point must travel with the position, or later targets measured from it would lag
    // behind.
    EXPECT_EQ(read(ram, R::body_points.at(reference(), kReferencePoint), BodyPoint::z), 43.0f + sz);
    EXPECT_EQ(read(ram, reference(), R::heading), kReferenceHeading);
    // One shift call for the mover and one for the carried participant, in that order.
    ASSERT_EQ(trace().size(), 2u);
    EXPECT_EQ(trace()[1].address, kShift);
    EXPECT_EQ(trace()[1].a0, reference());
    // The carried call is handed the address of the mover's own shift, so both move by the same
    // amount.
    EXPECT_EQ(trace()[1].a1, xlate::address_of(mover(), R::shift_x));

    // Carrying 0: the mover alone moves.
    front_end::test::reset_trace();
    step(0);
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_EQ(trace()[0].a0, mover());
    // Still a single shift away from 40, since the second step did not carry the reference.
    EXPECT_EQ(z_of(reference()), 40.0f + sz);
}

// Left is held and x = 13 is below T0 = 1000, so there is a real target at -125. The zero shift
// must then come from the handling of zero frames, where a plain division would give an infinite
// shift.
TEST_F(ThrownPath, APathWithoutFramesStandsStillAndEndsOnItsFirstStep) {
    write(ram, R::play.at(mover()), engine::AnimPlayRecord::frame_count, uint8_t{0});
    write(ram, kHeldDirections.at(0), HeldDirections::directions, uint16_t{0x200});
    thresholds({1000.0, 1000.0, -1000.0, 1000.0});
    // A leftover turn is planted so that the zero expected below proves that the start clears it.
    write(ram, mover(), R::path_turn, 77);
    start(0x0C);
    EXPECT_EQ(read(ram, mover(), R::shift_x), 0.0f);
    EXPECT_EQ(read(ram, mover(), R::shift_z), 0.0f);
    EXPECT_EQ(read(ram, mover(), R::path_turn), 0);
    EXPECT_EQ(read(ram, mover(), R::step_counter), 0);
    // With the counter already at 0 the first step reports the end and goes to -1 without applying
    // shift or turn.
    EXPECT_EQ(step(), 1u);
    EXPECT_EQ(read(ram, mover(), R::step_counter), -1);
    EXPECT_EQ(x_of(mover()), kOwnX);
    EXPECT_EQ(read(ram, mover(), R::heading), kOwnHeading);
}

TEST_F(ThrownPath, AnActionWithoutAPathSetsNothing) {
    // Four distinct nonzero values, so that a field cleared or overwritten by the start would be
    // noticed.
    write(ram, mover(), R::shift_x, 5.0f);
    write(ram, mover(), R::shift_z, 6.0f);
    write(ram, mover(), R::path_turn, 7);
    write(ram, mover(), R::step_counter, int16_t{8});
    start(0x10);
    EXPECT_EQ(read(ram, mover(), R::shift_x), 5.0f);
    EXPECT_EQ(read(ram, mover(), R::shift_z), 6.0f);
    EXPECT_EQ(read(ram, mover(), R::path_turn), 7);
    EXPECT_EQ(read(ram, mover(), R::step_counter), 8);
    EXPECT_EQ(x_of(mover()), 10.0f) << "not even moved onto its point";
}

} // namespace
} // namespace brx::match::test
