// The body-box correction against region rectangles (boxes by point mask,
// the edge zone's position clamp, the outside regions' open edges, excluded
// axes, apply = 0), each wrapper against the ten-argument routine, the
// contact separation of two and three participants, the nearby list and the
// opponent choice.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/vector_records.h"
#include "game/match/body_box.h"
#include "game/match/nearby_records.h"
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
using front_end::test::trace;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::CallArgs;
using xlate::test::regs;

constexpr uint32_t kSideOf = 0x800A5D70;
constexpr uint32_t kHook = 0x80098354;
constexpr uint32_t kVector = 0x80300000;
// The three vectors take 16 bytes each, so kOne is the fourth slot after kThree. The loops over
// four slots in the wrapper test cover both outputs that way.
constexpr uint32_t kThree = 0x80300010;
constexpr uint32_t kOne = 0x80300040;
constexpr uint32_t kList = 0x80300060;
// Bit c of a point mask stands for body point c.
constexpr uint32_t kPointOne = 1u << 1;
constexpr uint32_t kInside = 0x4, kEdge = 0x8, kOutside = 0x10;

// {largest z, largest x, smallest z, smallest x} per region.
void place_regions(xlate::test::Rdram& ram) {
    for (uint32_t r = 0; r < 11; r++) {
        // The sizes differ by zone so that a result shows which region was used: 200 for region 0
        // inside, 300 for region 3 outside and 220 for regions 7 to 10, of which the edge zone
        // takes 7 plus the side.
        const float half = r == 0 ? 200.0f : (r >= 7 ? 220.0f : 300.0f);
        brx::test::set_arena_region(ram, static_cast<int32_t>(r), {half, half, -half, -half});
    }
    // Region 3 (side 0) opens its largest x; the others nothing.
    const uint32_t open[4] = {0x100, 0, 0, 0};
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_u32(rom::kOpenEdgeMasks.address + 4 * k, open[k]);
    }
    // With both contact distances at 40, the overlap of two participants is 40 minus their
    // distance.
    ram.set_f64(rom::kContactDistances.address, 40.0);
    ram.set_f64(rom::kContactDistances.address + 8, 40.0);
}

// Puts four participants in the inside zone with clear flags and answers the side lookup itself. A
// test places them with stand and point, changes flags as needed and then calls a routine; the
// records stay in ram between calls, so a second call starts from the moved positions unless stand
// runs again.
class BodyBox : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        place_regions(ram);
        brx::test::write_four_participants(ram);
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, record(i), R::flags_b, kInside);
            write(ram, record(i), R::flags_a, 0u);
        }
        me = record(0);
        on_call(kSideOf, [this](uint8_t* rdram, xlate_context* ctx) {
            // Recorded before side_for runs, so that a side_for that looks at the size of the list
            // sees 1 during the first question.
            asked_side.push_back(engine::read_vec3f(rdram, arg(ctx, 0)).x);
            ctx->r2 = side_for ? side_for(asked_side.back()) : 0;
        });
    }
    // Every body point of participant i at (x, z), then point c moved.
    void stand(uint32_t i, float x, float z) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        // Starts at point 0 and covers both arrays, so no point keeps a place from an earlier case
        // and widens the box.
        for (uint32_t k = 0; k < kBodyPointCount; k++) {
            for (const uint32_t p : {R::body_points.at(record(i), k), R::second_body_points.at(record(i), k)}) {
                write(ram, p, BodyPoint::x, x);
                write(ram, p, BodyPoint::z, z);
            }
        }
    }
    // Moves the point in the first array only; the second array and the position stay where stand
    // put them.
    void point(uint32_t i, uint32_t c, float x, float z) {
        write(ram, R::body_points.at(record(i), c), BodyPoint::x, x);
        write(ram, R::body_points.at(record(i), c), BodyPoint::z, z);
    }
    // The defaults are the plainest correction: no partner, no extra outputs, the full shift, no
    // axis left out and a box around point 1.
    struct Correction {
        uint32_t partner1 = 0, partner2 = 0;
        float divisor = 1.0f;
        uint32_t play = 0, three = 0, one = 0;
        uint16_t edge_mask = 0;
        uint32_t points = kPointOne;
        int16_t apply = 1;
    };
    // Record address 0 means participant 0. Four arguments go in registers and six on the stack,
    // in the order the routine takes them.
    uint32_t correct(const Correction& c, uint32_t r = 0) {
        CallArgs args = regs(r == 0 ? me : r, c.partner1, c.partner2, xlate::float_word(c.divisor));
        args.stack = {c.play, c.three, c.one, c.edge_mask, c.points, static_cast<uint32_t>(c.apply)};
        return xlate::test::call(func_800A4994, ram, args).v0;
    }
    float x(uint32_t i) { return read(ram, record(i), R::x); }
    float z(uint32_t i) { return read(ram, record(i), R::z); }

    uint32_t me = 0;
    std::vector<float> asked_side;
    std::function<uint32_t(float)> side_for;
};

TEST_F(BodyBox, ThePointMaskMakesTheBoxAndTheRegionItsRectangle) {
    struct Case {
        const char* name;
        uint32_t zone, points;
        float px, pz; // point 1
        float far_x;  // point 5
        uint32_t bits;
        // The position starts at 0, so the shift expected here is also the final position.
        float dx, dz;
    };
    // Bit 1 of the mask puts 30 on each side of point 1: at x 190 the box reaches 220, 20 past the
    // edge at 200, hence 0x100 and -20. Without the bit the same point is a box of no size and
    // stays inside. Point 5 gets no margin, so at 260 it is 60 over. In the wide box it is 10
    // over, and that -10 replaces the shift the smallest-x test asked for.
    const Case cases[] = {
        {"60 by 60 around point 1", kInside, kPointOne, 190.0f, 0.0f, 0.0f, 0x100, -20.0f, 0.0f},
        {"a zero box at point 1", kInside, 0, 190.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f},
        {"smallest z", kInside, kPointOne, 0.0f, -185.0f, 0.0f, 0x400, 0.0f, 15.0f},
        {"largest z and smallest x", kInside, kPointOne, -175.0f, 180.0f, 0.0f, 0xA00, 5.0f, -10.0f},
        // Points 1 and 5 span 480 of a 400-wide region: both x tests hit,
        // the largest-x one last.
        {"a box too wide", kInside, (1u << 1) | (1u << 5), -220.0f, 0.0f, 210.0f, 0x300, -10.0f, 0.0f},
        {"point 5 alone widens", kInside, 1u << 5, 0.0f, 0.0f, 260.0f, 0x100, -60.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stand(0, 0.0f, 0.0f);
        point(0, 1, c.px, c.pz);
        // A far_x of 0 keeps point 5 on point 1, where it adds nothing to the box.
        point(0, 5, c.far_x == 0.0f ? c.px : c.far_x, c.pz);
        write(ram, me, R::flags_b, c.zone);
        Correction k;
        k.points = c.points;
        EXPECT_EQ(correct(k), c.bits);
        EXPECT_EQ(x(0), c.dx);
        EXPECT_EQ(z(0), c.dz);
        EXPECT_EQ(read(ram, R::body_points.at(me, 1), BodyPoint::x), c.px + c.dx) << "the points move along";
    }
}

TEST_F(BodyBox, OnTheEdgeZoneThePositionAloneIsClampedInItsSidesRegion) {
    side_for = [](float) { return 2u; };
    stand(0, 0.0f, 0.0f);
    // Moved after stand, so the body points stay at 0 and only the position lies outside. It is
    // clamped without the margin of 30: 230 becomes 220 and -225 becomes -220, which gives 0x100
    // and 0x400 together.
    write(ram, me, R::x, 230.0f);
    write(ram, me, R::z, -225.0f);
    write(ram, me, R::flags_b, kEdge);
    EXPECT_EQ(correct({}), 0x500u);
    EXPECT_EQ(x(0), 220.0f);
    EXPECT_EQ(z(0), -220.0f);
    EXPECT_EQ(asked_side.size(), 1u) << "the side of point 1 picks region 9";
}

TEST_F(BodyBox, AnExcludedAxisStaysAndApplyZeroMovesNobody) {
    stand(0, 190.0f, 190.0f);
    Correction k;
    // A mask of 0x300 leaves only x to be moved. The box passes both edges by 20, so both bits are
    // still reported while z keeps its 190.
    k.edge_mask = 0x300;
    EXPECT_EQ(correct(k), 0x900u);
    EXPECT_EQ(x(0), 170.0f);
    EXPECT_EQ(z(0), 190.0f) << "z reported, not moved";
    stand(0, 190.0f, 190.0f);
    stand(1, 5.0f, 5.0f);
    // Clears the edge mask as well, so that it is apply alone that holds the participant and its
    // partner in place.
    k = {};
    k.apply = 0;
    k.partner1 = record(1);
    EXPECT_EQ(correct(k), 0x900u);
    EXPECT_EQ(x(0), 190.0f);
    EXPECT_EQ(x(1), 5.0f);
    // The probe: moved by the vector, tested, moved back.
    stand(0, 160.0f, 0.0f);
    // The box ends at 190 before the shift and at 210 with it, so the hit can only come from the
    // vector. The position and point 1 must then be back at 160.
    engine::write_vec3f(ram.base(), kVector, {20.0f, 9.0f, 0.0f});
    EXPECT_EQ(xlate::test::call(func_800A4638, ram, regs(me, kPointOne, kVector)).v0, 0x100u);
    EXPECT_EQ(x(0), 160.0f);
    EXPECT_EQ(read(ram, R::body_points.at(me, 1), BodyPoint::x), 160.0f);
}

TEST_F(BodyBox, OutsideAnOpenEdgeCrossesIntoTheSideTheCentreLiesOn) {
    struct Case {
        const char* name;
        float px;
        uint32_t centre_side;
        uint32_t bits;
        float dx;
    };
    // Region 3 spans 600; a box at 290 crosses its largest x (open), at -290
    // its smallest x (closed).
    const Case cases[] = {
        {"closed edge", -290.0f, 0, 0x2000000, 20.0f},
        {"open edge, centre on its own side", 290.0f, 0, 0x100, -20.0f},
        {"open edge, centre on side 1", 290.0f, 1, 0x1000000, -20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stand(0, c.px, 0.0f);
        write(ram, me, R::flags_b, kOutside);
        // The answers depend on the length of this list, so what the previous case left would
        // spoil the first one.
        asked_side.clear();
        // The first question picks the region, and side 0 gives region 3; questions after it are
        // about the centre.
        side_for = [&](float) { return asked_side.size() == 1 ? 0u : c.centre_side; };
        EXPECT_EQ(correct({}), c.bits);
        EXPECT_EQ(x(0), c.px + c.dx);
    }
}

TEST_F(BodyBox, EachWrapperIsTheTenArgumentRoutineWithItsArguments) {
    struct Case {
        const char* name;
        std::function<uint32_t()> wrapper;
        Correction as;
    };
    // The wrapper at 483C is not given this address; the comparison expects it to pass the play
    // record of its first participant.
    const uint32_t play = xlate::address_of(me, R::play);
    // Starts from the defaults, so a case names just the arguments in which its wrapper differs
    // from them.
    const auto as = [](const std::function<void(Correction&)>& set) {
        Correction c;
        set(c);
        return c;
    };
    const std::vector<Case> cases = {
        {"46F0",
         [&] { return xlate::test::call(func_800A46F0, ram, regs(me, xlate::float_word(2.0f), 0x300, 0xFFFFE)).v0; },
         as([](Correction& c) {
             c.divisor = 2.0f;
             c.edge_mask = 0x300;
             c.points = 0xFFFFE;
         })},
        {"4760",
         [&] {
             return xlate::test::call(func_800A4760, ram, regs(me, record(1), xlate::float_word(4.0f), kPointOne)).v0;
         },
         as([&](Correction& c) {
             c.partner1 = record(1);
             c.divisor = 4.0f;
         })},
        {"47CC",
         [&] {
             CallArgs a = regs(me, record(1), xlate::float_word(1.0f), 0xC00);
             a.stack = {kPointOne};
             return xlate::test::call(func_800A47CC, ram, a).v0;
         },
         as([&](Correction& c) {
             c.partner1 = record(1);
             c.edge_mask = 0xC00;
         })},
        {"483C",
         [&] {
             CallArgs a = regs(me, record(1), record(2), xlate::float_word(1.0f));
             a.stack = {0, kPointOne};
             return xlate::test::call(func_800A483C, ram, a).v0;
         },
         as([&](Correction& c) {
             c.partner1 = record(1);
             c.partner2 = record(2);
             c.play = play;
         })},
        {"48B4",
         [&] {
             CallArgs a = regs(me, record(1), record(2), xlate::float_word(1.0f));
             a.stack = {kOne, kPointOne};
             return xlate::test::call(func_800A48B4, ram, a).v0;
         },
         as([&](Correction& c) {
             c.partner1 = record(1);
             c.partner2 = record(2);
             c.one = kOne;
         })},
        {"4924",
         [&] {
             CallArgs a = regs(me, record(1), xlate::float_word(1.0f), kThree);
             a.stack = {kPointOne};
             return xlate::test::call(func_800A4924, ram, a).v0;
         },
         as([&](Correction& c) {
             c.partner1 = record(1);
             c.three = kThree;
         })},
    };
    // The box at (190, -190) passes two edges by 20, so the correction has something to move.
    // Frame 4 lies after key frame 3, which keeps the partners of a call with a play record in
    // place; the other calls move theirs.
    const auto scene = [&] {
        stand(0, 190.0f, -190.0f);
        stand(1, 10.0f, 20.0f);
        stand(2, 30.0f, 40.0f);
        write(ram, me, R::frame, int16_t{4});
        write(ram, play, engine::AnimPlayRecord::timing, engine::AnimPlayRecord::key_frame, uint8_t{3});
        for (uint32_t k = 0; k < 4; k++) {
            engine::write_vec3f(ram.base(), kThree + 16 * k, {float(k), 1.0f, float(-k)});
        }
    };
    // Positions and output vectors are compared; the body points are not part of it.
    const auto state = [&] {
        std::vector<float> s = {x(0), z(0), x(1), z(1), x(2), z(2)};
        for (uint32_t k = 0; k < 4; k++) {
            const engine::Vec3 v = engine::read_vec3f(ram.base(), kThree + 16 * k);
            s.insert(s.end(), {v.x, v.y, v.z});
        }
        return s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene();
        const uint32_t bits = c.wrapper();
        const std::vector<float> after = state();
        // The wrapper has already moved the participants, so the scene is set again before the
        // direct call; otherwise that call would start from a corrected position and agree for the
        // wrong reason or not at all.
        scene();
        EXPECT_EQ(correct(c.as), bits);
        EXPECT_EQ(state(), after);
    }
    // The frame limit: partners follow up to and including frame 3.
    scene();
    // Equal to the key frame, so the partner still follows: its x of 10 takes the same shift of
    // -20 and becomes -10.
    write(ram, me, R::frame, int16_t{3});
    Correction k;
    k.partner1 = record(1);
    k.play = play;
    correct(k);
    EXPECT_EQ(x(1), -10.0f);
}

TEST_F(BodyBox, ContactSeparationPushesAwayFromEachInContactNearestFirst) {
    // A slot code of -1 takes participants 2 and 3 out, which leaves a single contact.
    for (uint32_t i = 2; i < kParticipants; i++) {
        write(ram, record(i), R::slot_code, int16_t{-1});
    }
    stand(0, 0.0f, 0.0f);
    stand(1, 30.0f, 0.0f);
    // The arguments after the record are the axis mask, the index to ignore, with 0xFFFFFFFF for
    // nobody, and the mode. The return value is the index of the nearest in contact, or -1.
    EXPECT_EQ(xlate::test::call(func_800A4170, ram, regs(me, 0, 0xFFFFFFFF, 0)).v0_s32(), 1);
    EXPECT_EQ(x(0), 0.0f) << "mode 0 reports only";
    EXPECT_EQ(xlate::test::call(func_800A4170, ram, regs(me, 0, 0xFFFFFFFF, 2)).v0_s32(), 1);
    // They stand 30 apart, so the overlap is 10, and mode 2 moves by a quarter of it.
    EXPECT_NEAR(x(0), -2.5f, 1e-2);
    EXPECT_NEAR(z(0), 0.0f, 1e-2);
    // Three: 2 nearer on the other side pushes first.
    write(ram, record(2), R::slot_code, int16_t{0x303});
    stand(0, 0.0f, 0.0f);
    stand(2, -20.0f, 0.0f);
    EXPECT_EQ(xlate::test::call(func_800A4170, ram, regs(me, 0, 0xFFFFFFFF, 2)).v0_s32(), 2);
    // Participant 2 overlaps by 20 and pushes by 5, then participant 1 by 2.5. The second push
    // still uses the distance of 30 from before the first; measured again from x 5 it would be
    // 3.75.
    EXPECT_NEAR(x(0), 5.0f - 2.5f, 1e-2);
    // Ignored, out of reach or in another zone: nobody.
    stand(0, 0.0f, 0.0f);
    // Participant 1 drops out by its zone and participant 2, still 20 away, by being the ignored
    // index.
    write(ram, record(1), R::flags_b, kEdge);
    EXPECT_EQ(xlate::test::call(func_800A4170, ram, regs(me, 0, 2, 2)).v0_s32(), -1);
    EXPECT_EQ(x(0), 0.0f);
    // Mode 1 pushes straight back from its own heading, x only with 0x300.
    write(ram, record(1), R::flags_b, kInside);
    write(ram, me, R::heading, int32_t{1024});
    EXPECT_EQ(xlate::test::call(func_800A4170, ram, regs(me, 0x300, 2, 1)).v0_s32(), 1);
    // Half of the overlap of 10, against the heading, which here points toward larger x.
    EXPECT_NEAR(x(0), -5.0f, 1e-2);
}

TEST_F(BodyBox, TheNearbyListSkipsItselfMaskedAndExcludedOnesAndSortsStably) {
    stand(0, 0.0f, 0.0f);
    stand(1, 2.0f, 0.0f);
    stand(2, 0.0f, 2.0f);
    stand(3, 1.0f, 0.0f);
    // Returns the indices of the four entries in list order; -1 stands for an empty entry.
    // Distances are measured from body point 1.
    const auto listed = [&](uint32_t mask_a, uint32_t mask_b) {
        CallArgs a = regs(me, R::body_points.at(me, 1), kList, 0x1234);
        a.stack = {mask_a, mask_b};
        xlate::test::call(func_800A5860, ram, a);
        std::string s;
        for (uint32_t k = 0; k < 4; k++) {
            s += std::to_string(read(ram, NearbyList::entries.at(kList, k), NearbyEntry::index)) + " ";
        }
        return s;
    };
    // Participants 1 and 2 are equally far. Exchanging 1 with the nearer 3 leaves 2 in the middle,
    // which gives 3 2 1; when 1 and 2 are listed alone they keep their index order.
    EXPECT_EQ(listed(0, 0), "3 2 1 -1 ") << "distances 2, 2, 1: c, b, a";
    EXPECT_NEAR(read(ram, NearbyList::entries.at(kList, 0), NearbyEntry::distance), 1.0f, 1e-6);
    // Participant 2 stands straight along larger z, which is heading 0.
    EXPECT_EQ(read(ram, NearbyList::entries.at(kList, 1), NearbyEntry::heading), 0);
    write(ram, record(2), R::flags_b, kEdge);
    write(ram, record(1), R::flags_a, xlate::bits(FlagsA::tracking));
    EXPECT_EQ(listed(0, kEdge), "2 -1 -1 -1 ");
    // With masks given, a match in either flag word is enough: 1 comes in by its tracking flag, 2
    // by its zone, and 3 has neither. With both masks 0 there is no such filter.
    EXPECT_EQ(listed(xlate::bits(FlagsA::tracking), kEdge), "1 2 -1 -1 ");
    write(ram, record(3), R::flags_a, xlate::bits(FlagsA::not_nearby));
    write(ram, record(2), R::slot_code, int16_t{-1});
    EXPECT_EQ(listed(0, 0), "1 -1 -1 -1 ");
}

TEST_F(BodyBox, TheOpponentChoiceTakesTheNearestButThePartnerAndTheOpponent) {
    stand(0, 0.0f, 0.0f);
    stand(1, 50.0f, 0.0f);
    stand(2, 20.0f, 0.0f);
    stand(3, 30.0f, 0.0f);
    // Participant 3 is the present opponent, so a change has to come from 1 at distance 50 or 2 at
    // distance 20.
    write(ram, me, R::opponent, int8_t{3});
    const auto choose = [&](uint32_t mode) { return xlate::test::call(func_800A61E0, ram, regs(me, 7, mode)).v0; };
    // Mode 2 returns 0 here and leaves the opponent alone, although a nearer one is there.
    EXPECT_EQ(choose(2), 0u);
    EXPECT_EQ(read(ram, me, R::opponent), 3);
    EXPECT_EQ(choose(1), 1u);
    EXPECT_EQ(read(ram, me, R::opponent), 2);
    ASSERT_FALSE(trace().empty());
    EXPECT_EQ(trace().back().address, kHook);
    // The last call recorded is the hook, with the chooser's index and that of the new opponent.
    EXPECT_EQ(trace().back().a0, 0u);
    EXPECT_EQ(trace().back().a1, 2u);
    // Teams: the partner (1) and the opponent (2) are left out.
    write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, uint16_t{0x200});
    // The opponent is 2 by now, so 3 is what remains once the partner is left out.
    EXPECT_EQ(choose(1), 1u);
    EXPECT_EQ(read(ram, me, R::opponent), 3);
    write(ram, record(2), R::slot_code, int16_t{-1});
    // With 2 gone, only the partner and the present opponent are left. Nobody can be chosen, so
    // the result is 0 and the opponent stays 3.
    EXPECT_EQ(choose(1), 0u);
    EXPECT_EQ(read(ram, me, R::opponent), 3);
}

} // namespace
} // namespace brx::match::test
