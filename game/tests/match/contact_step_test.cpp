// The contact step frame by frame on synthetic arena tables: a walk toward
// the opponent, a push started and carried on until the opponent stops
// bracing, the edge zone's fixed step and animations, toward, away and
// diagonal steps, the slow and other modes, the push's preconditions and the
// edge bits of the final correction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "game/calling.h"
#include "game/match/arena_positions.h"
#include "game/match/participant_records.h"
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

// In these tests up moves a participant toward +z and right toward +x, with down and left as their
// opposites. Diagonals are the two bits or-ed together.
constexpr uint16_t kUp = 0x800, kRight = 0x100, kDown = 0x400, kLeft = 0x200;
constexpr int16_t kBracing = 41;
constexpr int16_t kNear = 3000; // the situation rows' first entry, as place_contact_step_tables plants them

// P stands at the origin and O at z 30, so up is the direction toward O unless a test moves them.
// The tests drive single frames through step() and read the result back from the records, so
// positions, flags and animations carry over from one step to the next.
class ContactStep : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        // The 40 is the distance at which the two touch. From 30 apart, a step of 2 leaves 28,
        // which is the 12 of overlap worked out in the push test.
        place_contact_step_tables(ram, 40.0);
        // The first factor scales x and the second z. They differ so that swapped axes would show:
        // a toward step of 2 on a diagonal gives 1 in x and 0.5 in z.
        ram.set_f64(rom::kDiagonalStepFactors.address, 0.5);
        ram.set_f64(rom::kDiagonalStepFactors.address + 8, 0.25);
        // Entries 1 to 8 run round the circle 512 apart, an eighth of a turn, with 2048 for the
        // opposite direction. Up-right is therefore 512 off a heading of 0, too far for a push.
        const int32_t headings[9] = {0, 0, 512, 1024, 1536, 2048, -1536, -1024, -512};
        for (uint32_t k = 0; k < 9; k++) {
            ram.set_u32(rom::kDirectionHeadings.address + 4 * k, static_cast<uint32_t>(headings[k]));
        }
        // On the edge zone a direction holding either of these two masks plays 3349, and one
        // holding neither plays 3335.
        ram.set_u16(rom::kSideDirectionMasks.address, kUp);
        ram.set_u16(rom::kSecondSideMasks.address, kRight);
        // Class 1: row 1 {2, 1} from attribute 3 of 30 on.
        ram.set_u16(rom::kSizeClassThresholds.address, 30);
        // This lies below anything an int8_t attribute can hold, so every value meets the second
        // threshold.
        ram.set_u16(rom::kSizeClassThresholds.address + 2, static_cast<uint16_t>(-1000));
        // The row's first value is the step toward the opponent and the second the step away. They
        // differ so that a test can tell which one was taken.
        ram.set_f32(rom::kStepRows.address + 8, 2.0f);
        ram.set_f32(rom::kStepRows.address + 12, 1.0f);
        p = brx::test::write_participant(ram, {.index = 0, .opponent = 1});
        o = brx::test::write_participant(ram, {.index = 1, .z = 30.0f, .opponent = 0});
        for (uint32_t i = 2; i < kParticipants; i++) {
            write(ram, record(i), R::slot_code, int16_t{-1});
        }
        // Attribute 3 is 40, which passes the threshold of 30 and selects the row of 2 and 1. The
        // animation starts at -1 so that a frame which plays nothing can be told from one that
        // does.
        for (const uint32_t r : {p, o}) {
            write(ram, r, R::flags_b, xlate::bits(FlagsB::inside));
            write(ram, r, R::attributes, 3, int8_t{40});
            write(ram, r, R::animation, int16_t{-1});
            write(ram, r, R::frame, int16_t{0});
        }
        write(ram, kProfiles.at(0), ProfileBlock::size_class, int8_t{1});
        write(ram, kProfiles.at(0), ProfileBlock::abilities, 0x4u);
    }
    // The distance is the fifth argument, so it goes on the stack as the raw word of a float. It
    // keeps its default of 30 even when a test has placed the two elsewhere.
    uint32_t step(uint16_t bits, int16_t mode = 0, float distance = 30.0f) {
        CallArgs a = regs(p, o, bits, static_cast<uint32_t>(mode));
        a.stack = {xlate::float_word(distance)};
        return xlate::test::call(func_800A2964, ram, a).v0;
    }
    // Moves a participant with both sets of its body points, so that the points keep their offsets
    // from the position. Writing x and z alone would leave the points behind at the old place.
    void place(uint32_t r, float x, float z) {
        // The shifts must be taken before x and z are overwritten, or they would come out as 0 and
        // the points would stay put.
        const float dx = x - read(ram, r, R::x);
        const float dz = z - read(ram, r, R::z);
        write(ram, r, R::x, x);
        write(ram, r, R::z, z);
        for (uint32_t k = 0; k < kBodyPointCount; k++) {
            for (const uint32_t q : {R::body_points.at(r, k), R::second_body_points.at(r, k)}) {
                write(ram, q, BodyPoint::x, read(ram, q, BodyPoint::x) + dx);
                write(ram, q, BodyPoint::z, read(ram, q, BodyPoint::z) + dz);
            }
        }
    }
    // "P x,z O x,z push anim/mode bits".
    std::string line(uint32_t bits) {
        char s[128];
        // Rounds to thousandths so that float noise doesn't reach the expected text. Adding 0.0f
        // turns a negative zero into a positive one, which %g would otherwise print as "-0".
        const auto r = [](float v) { return std::round(v * 1000.0f) / 1000.0f + 0.0f; };
        std::snprintf(s, sizeof s, "P %g,%g O %g,%g push=%d %d/%d %X", r(read(ram, p, R::x)), r(read(ram, p, R::z)),
                      r(read(ram, o, R::x)), r(read(ram, o, R::z)),
                      (read(ram, p, R::flags_a) & xlate::bits(FlagsA::pushing)) != 0 ? 1 : 0,
                      read(ram, p, R::animation), read(ram, kLastPlayMode.at(0), WordEntry::value), bits);
        return s;
    }

    uint32_t p = 0, o = 0;
};

TEST_F(ContactStep, AWalkTowardTheOpponentFrameByFrame) {
    // At 100 apart the two stay clear of the contact distance of 40 for all three frames, so the
    // plain toward step of 2 is all that moves P.
    place(o, 0.0f, 100.0f);
    std::vector<std::string> trace;
    for (int f = 0; f < 3; f++) {
        trace.push_back(line(step(kUp)));
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"P 0,2 O 0,100 push=0 3000/3 0", "P 0,4 O 0,100 push=0 3000/3 0",
                                               "P 0,6 O 0,100 push=0 3000/3 0"}));
}

TEST_F(ContactStep, APushStartsOnABracingOpponentMovesBothAtHalfStepAndEndsWhenItStopsBracing) {
    write(ram, o, R::action, kBracing);
    std::vector<std::string> trace;
    for (int f = 0; f < 3; f++) {
        trace.push_back(line(step(kUp)));
    }
    // Only O's action changes between frames 3 and 4. The push flag has to drop in that same
    // frame, with O left at 32 while P goes from 1 to 3.
    write(ram, o, R::action, int16_t{0});
    trace.push_back(line(step(kUp)));
    // Frame 1: 2 forward, then 3 back from the 12 of overlap (a quarter),
    // the push starts with 2915; then both move 1 a frame; then the whole 2
    // and the walk's situation animation in mode 1.
    EXPECT_EQ(trace, (std::vector<std::string>{"P 0,-1 O 0,30 push=1 2915/1 0", "P 0,0 O 0,31 push=1 2915/1 0",
                                               "P 0,1 O 0,32 push=1 2915/1 0", "P 0,3 O 0,32 push=0 3000/1 0"}));
}

// Each failing row breaks one condition and keeps the others. The two passing rows hold the
// heading at 22 on either side of O's, so the limit is inclusive both ways.
TEST_F(ContactStep, APushNeedsTheFacedBracingOpponentFacingWithin22AndTheDirectionWithin256) {
    struct Case {
        const char* name;
        int16_t action;
        int32_t heading;
        uint16_t bits;
        int8_t faced;
        uint32_t blocks;
        bool push;
    };
    const uint32_t blocks = xlate::bits(FlagsA::carrying_object);
    const Case cases[] = {
        {"all met", kBracing, 22, kUp, 1, 0, true},
        {"not bracing", 40, 0, kUp, 1, 0, false},
        {"facing off by 23", kBracing, 23, kUp, 1, 0, false},
        {"facing off by -22", kBracing, -22, kUp, 1, 0, true},
        {"another one faced", kBracing, 0, kUp, 2, 0, false},
        {"a blocked start", kBracing, 0, kUp, 1, blocks, false},
        {"direction off by 512", kBracing, 0, kUp | kRight, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous row's step moved P and may have set the push flag, so the positions and
        // flags_a are written anew for each row. Otherwise a push could carry over into a row that
        // expects none.
        place(p, 0.0f, 0.0f);
        place(o, 0.0f, 30.0f);
        write(ram, o, R::action, c.action);
        write(ram, p, R::heading, c.heading);
        write(ram, p, R::opponent, c.faced);
        write(ram, p, R::flags_a, c.blocks);
        step(c.bits);
        EXPECT_EQ((read(ram, p, R::flags_a) & xlate::bits(FlagsA::pushing)) != 0, c.push);
        // The blocking bit also picks the special situation animation.
        EXPECT_EQ(read(ram, p, R::animation), c.push ? 2915 : (c.blocks != 0 ? 3246 : 3000));
    }
}

// O at (500, 500) is an eighth of a turn to the right of up and far out of contact, so no
// correction disturbs the steps. Up counts as toward and takes 2, while down and left take 1. The
// slow mode takes an eighth of the toward step, 2 / 8 = 0.25.
TEST_F(ContactStep, TowardAwayAndDiagonalStepsAndTheSlowMode) {
    struct Case {
        const char* name;
        uint16_t bits;
        int16_t mode;
        float dx, dz;
    };
    // O lies ahead (+z) and to the right (+x): toward 2, away 1.
    const Case cases[] = {
        {"up, toward", kUp, 0, 0.0f, 2.0f},
        {"down, away", kDown, 0, 0.0f, -1.0f},
        {"left, away", kLeft, 0, -1.0f, 0.0f},
        {"up-right, scaled", kUp | kRight, 0, 1.0f, 0.5f},
        {"down-left, scaled", kDown | kLeft, 0, -0.5f, -0.25f},
        {"slow, an eighth", kUp, 1, 0.0f, 0.25f},
        {"mode 2, a free step", kRight, 2, 2.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(p, 0.0f, 0.0f);
        place(o, 500.0f, 500.0f);
        write(ram, p, R::animation, int16_t{-1});
        step(c.bits, c.mode);
        EXPECT_EQ(read(ram, p, R::x), c.dx);
        EXPECT_EQ(read(ram, p, R::z), c.dz);
        EXPECT_EQ(read(ram, p, R::animation), c.mode == 0 ? 3000 : -1) << "only mode 0 plays";
    }
    // No repositioning outside mode 0: left in contact.
    place(p, 0.0f, 0.0f);
    // At 20 apart the two overlap. The sideways step leaves z alone, so a change in z can only
    // come from the separation.
    place(o, 0.0f, 20.0f);
    step(kRight, 1);
    EXPECT_EQ(read(ram, p, R::z), 0.0f);
    step(kRight, 0);
    EXPECT_LT(read(ram, p, R::z), 0.0f) << "mode 0 separates";
}

TEST_F(ContactStep, NoDirectionResetsAndCorrectsAndOnlyModeZeroPlays) {
    write(ram, p, R::flags_a, xlate::bits(FlagsA::pushing));
    write(ram, kEdgePushCounter.at(0), HalfEntry::value, int16_t{9});
    // The two overlap here as well, but without a direction the separation runs even in mode 1,
    // unlike the sideways step in mode 1 of the test before.
    place(o, 0.0f, 20.0f);
    step(0, 1);
    EXPECT_EQ(read(ram, p, R::flags_a), 0u);
    EXPECT_EQ(read(ram, kEdgePushCounter.at(0), HalfEntry::value), 0);
    EXPECT_LT(read(ram, p, R::z), 0.0f) << "repositioned";
    EXPECT_EQ(read(ram, p, R::animation), -1);
    step(0, 0);
    EXPECT_EQ(read(ram, p, R::animation), kNear + 10) << "kind 1's near entry, mode 3";
    EXPECT_EQ(read(ram, kLastPlayMode.at(0), WordEntry::value), 3);
    write(ram, p, R::flags_b, xlate::bits(FlagsB::edge_zone));
    step(0, 0);
    EXPECT_EQ(read(ram, p, R::animation), 3335);
    EXPECT_EQ(read(ram, kLastPlayMode.at(0), WordEntry::value), 0);
}

// Neither toward or away, the diagonal factors nor the slow mode passed here alters the 3: up-left
// moves 3 on both axes. The animation plays although the mode is not 0.
TEST_F(ContactStep, OnTheEdgeZoneTheStepIsThreeWhateverTheClassAndTheMasksChooseTheAnimation) {
    struct Case {
        int8_t size_class;
        uint16_t bits;
        float dx, dz;
        int16_t animation;
    };
    const Case cases[] = {{1, kUp, 0.0f, 3.0f, 3349},
                          {3, kRight, 3.0f, 0.0f, 3349},
                          {2, kDown, 0.0f, -3.0f, 3335},
                          {1, kUp | kLeft, -3.0f, 3.0f, 3349}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        place(p, 0.0f, 0.0f);
        place(o, 500.0f, 500.0f);
        write(ram, p, R::flags_b, xlate::bits(FlagsB::edge_zone));
        write(ram, kProfiles.at(0), ProfileBlock::size_class, c.size_class);
        step(c.bits, 1);
        EXPECT_EQ(read(ram, p, R::x), c.dx);
        EXPECT_EQ(read(ram, p, R::z), c.dz);
        EXPECT_EQ(read(ram, p, R::animation), c.animation);
    }
}

TEST_F(ContactStep, TheResultIsTheEdgeBitsOfTheFinalCorrection) {
    ram.set_f32(rom::kArenaRegions.address + 4, 100.0f); // region 0's largest x
    // A step of 2 from 69 would end at 71, past the limit of 70 that lies 30 inside the edge at
    // 100. The correction takes P back to 70 and reports the side it met.
    place(p, 69.0f, 0.0f);
    place(o, 500.0f, 500.0f);
    EXPECT_EQ(step(kRight), 0x100u);
    EXPECT_EQ(read(ram, p, R::x), 70.0f) << "held 30 inside the edge";
}

} // namespace
} // namespace brx::match::test
