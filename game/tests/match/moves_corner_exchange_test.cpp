// The corner exchange's start checks and hand-over over four participants in
// two sides, {0, 1} and {2, 3}, each the other's partner: the quadrant and
// along-side tests at their limits, the cases of the exchange check in their
// order, the corner check's link choice, and what the hand-over moves from
// the one going out to the one coming in.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "game/engine/hand_over_records.h"
#include "game/match/cpu_records.h"
#include "game/match/moves/corner_exchange.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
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

// SetUp writes this into the ROM data as a double. The along-side test is strict against it: an
// offset of 49.5 passes and exactly 50.0 fails.
constexpr double kAlongLimit = 50.0;
// Distance at which a corner counts as reached. (190, 190) lies about 14.1 from the corner at
// (200, 200) and is in reach, while (160, 190) is more than 40 away and is not.
constexpr float kCornerReach = 30.0f;
// Body points sit this high in all the cases, so a test that took height into its distance would
// reject positions expected to pass.
constexpr float kFarUp = 5000.0f;
constexpr int16_t kStanding = 1;
constexpr int16_t kWaiting = 9;
constexpr int16_t kCorner = 0x73;
constexpr int16_t kComingIn = 0x71;
constexpr int16_t kGoingOut = 0x72;
// No participant has this index, since they run from 0 to 3. A link that still reads 0x5A was
// therefore not written by the routine under test.
constexpr int8_t kOldLink = 0x5A;

// Joins the flags into one word for the flags_b field. An empty list gives 0.
uint32_t bits(std::initializer_list<FlagsB> flags) {
    uint32_t b = 0;
    for (const FlagsB f : flags) {
        b |= xlate::bits(f);
    }
    return b;
}

// Shared arrangement for the corner exchange tests: four standing participants at the origin with
// their flags cleared, the teams rule on and the corner data in memory. The helpers write single
// fields of a record, and run calls a translated routine on one participant and hands back its
// result. Tests with a table of cases call SetUp again before each row, so it has to restore
// whatever a row may have changed.
class CornerExchange : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        for (uint32_t i = 0; i < kParticipants; i++) {
            // Flipping the lowest bit pairs 0 with 1 and 2 with 3, so partner links run both ways.
            write(ram, record(i), R::partner, static_cast<uint8_t>(i ^ 1));
            write(ram, record(i), R::flags_a, 0u);
            write(ram, record(i), R::flags_b, 0u);
            write(ram, record(i), R::action, kStanding);
            write(ram, record(i), R::step, int16_t{0});
            write(ram, record(i), R::opponent, kOldLink);
            write(ram, record(i), R::partner_flags_a, 0u);
            place(i, 0.0f, 0.0f);
        }
        // The teams bit is what the exchange needs from the rules. Cases that clear it, or that
        // set 0x40 in the second word, write both words again through this helper.
        rules(xlate::bits(engine::MatchTypeA::teams), 0);
        ram.set_f64(rom::kAlongSideLimit.address, kAlongLimit);
        // Corners 0..3 at (200, 200), (200, -200), (-200, -200), (-200, 200).
        const float corners[4][2] = {{200, 200}, {200, -200}, {-200, -200}, {-200, 200}};
        for (uint32_t c = 0; c < 4; c++) {
            write(ram, rom::kCornerPoints.address + CornerPoint::size * c, CornerPoint::x, corners[c][0]);
            write(ram, rom::kCornerPoints.address + CornerPoint::size * c, CornerPoint::z, corners[c][1]);
        }
        // Entry 3 of a table of four-byte floats, which is why the index is multiplied by 4.
        ram.set_f32(rom::kCornerReach.address + 4 * 3, kCornerReach);
    }
    void rules(uint16_t a, uint16_t b) {
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, a);
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_b, b);
    }
    // Body point 1 at (x, z), far above the floor; the position with it.
    void place(uint32_t i, float x, float z) {
        // The body point and the record's own position are kept equal, so a check sees the same
        // spot whichever of the two it reads.
        const uint32_t p = R::body_points.at(record(i), kReferencePoint);
        write(ram, p, BodyPoint::x, x);
        write(ram, p, BodyPoint::y, kFarUp);
        write(ram, p, BodyPoint::z, z);
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
    }
    // Replaces the whole word instead of adding to it. A case that wants to keep edge_zone or
    // active while changing another bit has to name them all again.
    void flags(uint32_t i, uint32_t b) { write(ram, record(i), R::flags_b, b); }
    // Leaving out the step sets it to 0, so a step written earlier does not survive a change of
    // action.
    void act(uint32_t i, int16_t action, int16_t step = 0) {
        write(ram, record(i), R::action, action);
        write(ram, record(i), R::step, step);
    }
    // The last argument serves two uses in these tests: the side a participant faces, or the index
    // of the corner it is bound for. Which one applies depends on the action being arranged.
    void side(uint32_t i, int16_t arena_side, int16_t direction) {
        write(ram, record(i), R::arena_side, arena_side);
        write(ram, record(i), R::target_side, direction);
    }
    // Passes the record's address as the first argument and returns the result register unsigned,
    // so the checks can be compared with 0 and 1 directly.
    uint32_t run(void (*fn)(uint8_t*, xlate_context*), uint32_t i) {
        return xlate::test::call(fn, ram, regs(record(i))).v0_u32();
    }
    int16_t action(uint32_t i) { return read(ram, record(i), R::action); }
    int16_t step(uint32_t i) { return read(ram, record(i), R::step); }
    int8_t link(uint32_t i) { return read(ram, record(i), R::opponent); }
    bool has(uint32_t i, FlagsB f) { return (read(ram, record(i), R::flags_b) & xlate::bits(f)) != 0; }
};

// With first_side set, both x and z must be above 20; without it, both must be below -20. The
// third coordinate sign pairing is covered by the last two rows of each kind, where a spot well
// inside one quadrant is asked for with the other's flag and fails.
TEST_F(CornerExchange, TheQuadrantIsStrictAtTwentyOnEachAxisAndIgnoresHeight) {
    struct Case {
        bool first_side;
        float x, z;
        uint32_t want;
    };
    const Case cases[] = {
        {true, 20.01f, 60.0f, 1},    {true, 20.0f, 60.0f, 0},    {true, 19.99f, 60.0f, 0},
        {true, 60.0f, 20.01f, 1},    {true, 60.0f, 20.0f, 0},    {true, 60.0f, 19.99f, 0},
        {false, -20.01f, -60.0f, 1}, {false, -20.0f, -60.0f, 0}, {false, -19.99f, -60.0f, 0},
        {false, -60.0f, -20.01f, 1}, {false, -60.0f, -20.0f, 0}, {true, -60.0f, -60.0f, 0},
        {false, 60.0f, 60.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first_side) + " at " + std::to_string(c.x) + ", " + std::to_string(c.z));
        place(0, c.x, c.z);
        // The same spot is asked twice, first with edge_zone and then without it. The second
        // answer must be 0 even where the coordinates pass, so the zone bit is a condition of its
        // own.
        flags(0, c.first_side ? bits({FlagsB::edge_zone, FlagsB::first_side}) : bits({FlagsB::edge_zone}));
        EXPECT_EQ(run(func_800DDE78, 0), c.want);
        flags(0, c.first_side ? bits({FlagsB::first_side}) : 0u);
        EXPECT_EQ(run(func_800DDE78, 0), 0u) << "off the edge zone";
    }
}

// Sides 0 and 2 run along x, so dx is held under 50 and dz under 80. Sides 1 and 3 swap the axes:
// (79.5, 49.5) passes on side 1 but would be too far along on side 0. Negative offsets pass as
// well, so the distance is taken without its sign.
TEST_F(CornerExchange, CloseAlongASideIsBelowTheDataLimitAlongAndEightyAcross) {
    struct Case {
        int16_t side;
        float dx, dz;
        uint32_t want;
    };
    const Case cases[] = {
        {0, 49.5f, 79.5f, 1}, {0, 50.0f, 0.0f, 0}, {2, -49.5f, -79.5f, 1}, {2, 0.0f, 80.0f, 0},
        {1, 79.5f, 49.5f, 1}, {1, 0.0f, 50.0f, 0}, {3, -79.5f, -49.5f, 1}, {3, 80.0f, 0.0f, 0},
    };
    // A reference away from the origin makes the routine work on the difference. For the first row
    // the partner stands at (59.5, 69.5), which is already past the 50 limit if x were read as an
    // absolute value.
    place(0, 10.0f, -10.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE("side " + std::to_string(c.side) + " " + std::to_string(c.dx) + ", " + std::to_string(c.dz));
        place(1, 10.0f + c.dx, -10.0f + c.dz);
        // The side arrives as a halfword. Filling the upper half of the register with ones checks
        // that just the low 16 bits decide it.
        EXPECT_EQ(xlate::test::call(func_800DE418, ram,
                                    regs(0xFFFF0000u | static_cast<uint16_t>(c.side), record(0), record(1)))
                      .v0_u32(),
                  c.want);
    }
}

// 0 is active inside and faces side 0; its partner 1 stands on that side's
// edge in the corner quadrant, close along the side.
class CornerExchangeStart : public CornerExchange {
protected:
    // The base state passes the exchange check, so a case can break one condition at a time. The
    // partner is at x = 30 and z = 190, inside the quadrant, and differs from 0 by 10 along side 0
    // and 60 across, under the limits of 50 and 80.
    void SetUp() override {
        CornerExchange::SetUp();
        flags(0, bits({FlagsB::inside, FlagsB::active}));
        side(0, 0, 0);
        place(0, 40.0f, 130.0f);
        flags(1, bits({FlagsB::edge_zone, FlagsB::first_side}));
        side(1, 0, 1);
        place(1, 30.0f, 190.0f);
    }
    // 0 reaches corner 0, where its partner waits.
    void partner_waits_in_corner(int16_t action, int16_t step) {
        // The first_side bit goes with corner 0 here and its absence with corner 2. It has to be
        // set for 0 to match the corner its partner is waiting in.
        flags(0, bits({FlagsB::inside, FlagsB::active, FlagsB::first_side}));
        place(0, 190.0f, 190.0f);
        act(1, action, step);
        side(1, 3, 0);
    }
    // Here a is the participant the check ran on and b its partner. The roles come from the active
    // bit and not from who asked: the active one goes out and the other comes in. The bit is read
    // after the call, which works because starting the exchange leaves it where it was; the
    // hand-over moves it later. The late form starts both at step 2 instead of 0.
    void expect_started(uint32_t a, uint32_t b, bool late) {
        EXPECT_EQ(action(a), has(a, FlagsB::active) ? kGoingOut : kComingIn);
        EXPECT_EQ(action(b), has(a, FlagsB::active) ? kComingIn : kGoingOut);
        EXPECT_EQ(step(a), late ? 2 : 0);
        EXPECT_EQ(step(b), late ? 2 : 0);
        for (const uint32_t i : {a, b}) {
            EXPECT_NE(read(ram, record(i), R::flags_a) & xlate::bits(FlagsA::guard), 0u);
        }
        // The two differ here: just the partner is marked as stepped, while the one whose check
        // started the exchange keeps the bit clear.
        EXPECT_FALSE(has(a, FlagsB::stepped_this_frame));
        EXPECT_TRUE(has(b, FlagsB::stepped_this_frame));
    }
};

// The refused rows change one condition of the passing state each. Two sit right at a limit: x =
// 20 is not above 20, and moving 0 to x = -20 makes the distance along the side exactly 50, which
// is not below 50.
TEST_F(CornerExchangeStart, ThePartnerComesToTheActiveOneStandingOrEarlyInItsCornerAction) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        uint32_t want;
    };
    const Case cases[] = {
        {"standing", [] {}, 1},
        {"corner action step 0", [&] { act(1, kCorner, 0); }, 1},
        {"corner action step 1", [&] { act(1, kCorner, 1); }, 1},
        {"corner action step 2: case 3 only, the wrong corner", [&] { act(1, kCorner, 2); }, 0},
        {"out of the quadrant", [&] { place(1, 20.0f, 190.0f); }, 0},
        {"a side other than the one faced", [&] { side(1, 1, 1); }, 0},
        {"too far along", [&] { place(0, -20.0f, 130.0f); }, 0},
        {"not inside", [&] { flags(0, bits({FlagsB::active})); }, 0},
        {"not active", [&] { flags(0, bits({FlagsB::inside})); }, 0},
        {"its own partner", [&] { write(ram, record(0), R::partner, uint8_t{0}); }, 0},
        {"rules off", [&] { rules(0, 0); }, 0},
        {"all four active", [&] { rules(xlate::bits(engine::MatchTypeA::teams), 0x40); }, 0},
    };
    for (const Case& c : cases) {
        // The arrangement must come after SetUp, which would otherwise overwrite it. It also
        // undoes the actions and guard bits a started exchange left behind in the row before.
        SetUp();
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(run(func_800DDF9C, 0), c.want);
        if (c.want == 1) {
            expect_started(0, 1, false);
        } else {
            // A refusal is checked by the exchange actions being absent, not by the old action,
            // since a row may have arranged another action itself.
            EXPECT_NE(action(0), kGoingOut);
            EXPECT_NE(action(1), kComingIn);
        }
    }
}

// In the corner wait the step must be exactly 4, with 3 and 5 refused on either side of it. In the
// corner action, steps 2 and 7 both qualify. The last row has a good step but names corner 2,
// while 0 carries the sign for corner 0.
TEST_F(CornerExchangeStart, APartnerWaitingInTheCornerStartsTheLateForms) {
    struct Case {
        const char* name;
        int16_t action, step, corner;
        uint32_t want;
    };
    const Case cases[] = {
        {"corner wait at step 4", kWaiting, 4, 0, 1},  {"corner wait at step 3", kWaiting, 3, 0, 0},
        {"corner wait at step 5", kWaiting, 5, 0, 0},  {"corner action at step 2", kCorner, 2, 0, 1},
        {"corner action at step 7", kCorner, 7, 0, 1}, {"the other side's corner", kWaiting, 4, 2, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        partner_waits_in_corner(c.action, c.step);
        // Has to follow the helper, which sends the partner to corner 0 whatever the row asks for.
        side(1, 3, c.corner);
        EXPECT_EQ(run(func_800DDF9C, 0), c.want);
        if (c.want == 1) {
            expect_started(0, 1, true);
        }
    }
    SetUp();
    partner_waits_in_corner(kWaiting, 4);
    // Moves 0 to 40 from the corner along x, beyond the reach of 30, with everything else as in
    // the passing rows.
    place(0, 160.0f, 190.0f);
    EXPECT_EQ(run(func_800DDF9C, 0), 0u) << "corner 0 out of reach";
}

TEST_F(CornerExchangeStart, TheWaitingOneStartsWhenItsActivePartnerComes) {
    // Case 4: 1 waits in corner 2 (no corner sign) and 0 stands in reach of it.
    flags(1, 0u);
    // Now the waiting one asks and the active one is its partner, the reverse of the earlier
    // tests. At (-190, -190) the active one is about 14.1 from corner 2.
    act(1, kWaiting, 4);
    side(1, 0, 2);
    flags(0, bits({FlagsB::inside, FlagsB::active}));
    place(0, -190.0f, -190.0f);
    EXPECT_EQ(run(func_800DDF9C, 1), 1u);
    expect_started(1, 0, true);

    // Case 4's tests failing end the check: case 5 is not asked.
    SetUp();
    // SetUp has put 0 back at (40, 130), far from corner 2, but left the flags and positions that
    // satisfy case 5 below. The answer 0 therefore shows the check stopping at case 4.
    act(1, kWaiting, 4);
    side(1, 0, 2);
    EXPECT_EQ(run(func_800DDF9C, 1), 0u);

    // Case 5: 1 on the edge in its quadrant, 0 standing inside, close along side 0.
    SetUp();
    flags(1, bits({FlagsB::edge_zone, FlagsB::first_side}));
    side(1, 0, 1);
    EXPECT_EQ(run(func_800DDF9C, 1), 1u);
    expect_started(1, 0, false);
    // Names the outgoing one outright. expect_started derives the roles from the active bit, so it
    // would follow along if the start had moved that bit.
    EXPECT_EQ(action(0), kGoingOut);

    SetUp();
    // Any action other than standing serves here; the positions and flags still fit the case that
    // just passed.
    act(0, 0x10);
    EXPECT_EQ(run(func_800DDF9C, 1), 0u) << "the partner not standing";
}

TEST_F(CornerExchangeStart, StartLatePutsBothAtStepTwo) {
    // The late argument is judged by its low 16 bits, so 0x10000 counts as not late and both start
    // at step 0.
    for (const uint32_t late : {0u, 1u, 0x10000u}) {
        SetUp();
        SCOPED_TRACE(late);
        xlate::test::call(func_800DE564, ram, regs(record(1), record(0), late));
        expect_started(1, 0, (late & 0xFFFF) != 0);
    }
}

// Arranges the corner check for participant 0: all four in the edge zone with nobody active, and
// 0's copy of its partner's flags carrying the bit that permits it to act. Tests clear that bit
// when they want 0 to be refused.
class CornerStartCheck : public CornerExchange {
protected:
    void SetUp() override {
        CornerExchange::SetUp();
        for (uint32_t i = 0; i < kParticipants; i++) {
            flags(i, bits({FlagsB::edge_zone}));
        }
        // 0 waits; its partner holds someone (the word the dispatcher copies).
        write(ram, record(0), R::partner_flags_a, xlate::bits(FlagsA::query_bit_10));
    }
};

// The partner's action sorts the rows. While it holds someone, the link goes to the first of 2 and
// 3 that is not active; while it is held, to the first that is active. With 0x31 and 2 active, 2
// is passed over and 3 is taken. When neither qualifies, or the action is in neither group, the
// old link stays, yet action 0x55 is still taken: the link does not decide the start.
TEST_F(CornerStartCheck, AStandingParticipantThatMayActTakesTheSideCornerActionAndItsLink) {
    struct Case {
        const char* name;
        int16_t partner_action;
        uint32_t active_2, active_3;
        bool empty_2;
        int8_t want;
    };
    const uint32_t on = bits({FlagsB::active});
    const Case cases[] = {
        {"holding: the first not active", 0x31, on, 0, false, 3},
        {"holding: 2 first", 0x37, 0, 0, false, 2},
        {"holding: an empty 2 skipped", 0x66, 0, 0, true, 3},
        {"holding: none qualifies", 0x64, on, on, false, kOldLink},
        {"held: the first active", 0x32, 0, on, false, 3},
        {"held: 2 first", 0x67, on, on, false, 2},
        {"held: none qualifies", 0x38, 0, 0, false, kOldLink},
        {"another action", 0x33, on, 0, false, kOldLink},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        act(1, c.partner_action);
        flags(2, c.active_2);
        flags(3, c.active_3);
        if (c.empty_2) {
            // A slot code of -1 takes the participant out of the match. The next rows rely on
            // SetUp to bring 2 back, since one of them expects the link to go to 2.
            write(ram, record(2), R::slot_code, int16_t{-1});
        }
        EXPECT_EQ(run(func_800DD970, 0), 1u);
        EXPECT_EQ(action(0), 0x55);
        EXPECT_EQ(link(0), c.want);
    }
}

// Partner action 0x31 with 2 and 3 inactive would set the link to 2, as nothing rules 2 out. Each
// row removes one condition for choosing, so the old link must survive, while the action itself
// still starts.
TEST_F(CornerStartCheck, TheLinkIsChosenOnlyUnderTheRuleForAWaitingOneLinkedToAHolder) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"rules off", [&] { rules(0, 0); }},
        {"all four active", [&] { rules(xlate::bits(engine::MatchTypeA::teams), 0x40); }},
        {"active", [&] { flags(0, bits({FlagsB::active})); }},
        {"permitted by someone active outside, the partner holding nobody",
         [&] {
             // With the partner's bit gone, permission has to come from the other source, an
             // active participant outside. That is enough for the action but not for the link.
             write(ram, record(0), R::partner_flags_a, 0u);
             flags(2, bits({FlagsB::active, FlagsB::outside}));
         }},
        {"no partner in the match", [&] { write(ram, record(1), R::slot_code, int16_t{-1}); }},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        act(1, 0x31);
        c.arrange();
        EXPECT_EQ(run(func_800DD970, 0), 1u);
        EXPECT_EQ(action(0), 0x55);
        EXPECT_EQ(link(0), kOldLink);
    }
}

TEST_F(CornerStartCheck, OneThatMayNotActTakesTheCornerActionInItsQuadrant) {
    // Without this bit, and with nobody active outside, 0 may not act, and the check goes on to
    // the quadrant test.
    write(ram, record(0), R::partner_flags_a, 0u);
    place(0, 30.0f, 30.0f);
    // (30, 30) is beyond 20 on both axes but belongs to the first_side quadrant, so without the
    // flag the action stays as it was. Setting the flag alone turns the answer to 1.
    EXPECT_EQ(run(func_800DD970, 0), 0u) << "no corner sign: the other quadrant";
    EXPECT_EQ(action(0), kStanding);
    flags(0, bits({FlagsB::edge_zone, FlagsB::first_side}));
    EXPECT_EQ(run(func_800DD970, 0), 1u);
    EXPECT_EQ(action(0), kCorner);
    EXPECT_EQ(step(0), 0);
    EXPECT_TRUE(has(0, FlagsB::run_again));
}

// The corner must agree with the sign: 0 with first_side, 2 without it. The flags replace
// edge_zone and the participant stays at the origin, so neither the zone nor the quadrant is
// needed on this path. Unlike the link choice and the exchange check, it ignores the 0x40 rule.
TEST_F(CornerStartCheck, InAnotherActionAWaitingOneAtItsCornerTakesTheCornerActionLate) {
    struct Case {
        const char* name;
        uint32_t flags_b;
        int16_t corner;
        uint16_t type_a, type_b;
        uint32_t want;
    };
    const uint16_t teams = xlate::bits(engine::MatchTypeA::teams);
    const Case cases[] = {
        {"corner 0 with the sign", bits({FlagsB::first_side}), 0, teams, 0, 1},
        {"corner 2 without it", 0, 2, teams, 0, 1},
        {"corner 2 with the sign", bits({FlagsB::first_side}), 2, teams, 0, 0},
        {"corner 0 without it", 0, 0, teams, 0, 0},
        {"all four active is not asked", 0, 2, teams, 0x40, 1},
        {"active", bits({FlagsB::active}), 2, teams, 0, 0},
        {"rules off", 0, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        act(0, kWaiting, 4);
        flags(0, c.flags_b);
        side(0, 0, c.corner);
        rules(c.type_a, c.type_b);
        EXPECT_EQ(run(func_800DD970, 0), c.want);
        EXPECT_EQ(action(0), c.want == 1 ? kCorner : kWaiting);
        // Success enters the corner action at step 2, skipping its opening steps; a refusal leaves
        // the wait at step 4.
        EXPECT_EQ(step(0), c.want == 1 ? 2 : 4);
    }
}

// Arranges a hand-over with 0 coming in and 1 active and going out. The health of 77, the table's
// 120 and the 900 frames all differ, so a copied, kept or cleared value can be told apart.
class CornerHandOver : public CornerExchange {
protected:
    void SetUp() override {
        CornerExchange::SetUp();
        flags(1, bits({FlagsB::active}));
        write(ram, record(0), R::health, int16_t{77});
        write(ram, kStartHealth.at(0), HalfEntry::value, int16_t{120});
        write(ram, kActiveFrames.at(0), HalfEntry::value, int16_t{900});
    }
    // Takes just the record of the one coming in; the one going out is reached through its partner
    // link.
    void hand_over() { xlate::test::call(func_800DEC6C, ram, regs(record(0))); }
};

// When one of the two is under cpu control and the other is not, the cpu bit ends on the one going
// out, whichever had it before. In the first row it moves from 0 to 1, in the second it is already
// there. When both have the same control nothing changes.
TEST_F(CornerHandOver, ControlFollowsTheOneComingInOnlyForMixedSides) {
    struct Case {
        bool cpu_in, cpu_out;
        bool want_in, want_out;
    };
    const Case cases[] = {
        {true, false, false, true},
        {false, true, false, true},
        {false, false, false, false},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(std::to_string(c.cpu_in) + std::to_string(c.cpu_out));
        flags(0, c.cpu_in ? bits({FlagsB::cpu}) : 0u);
        flags(1, c.cpu_out ? bits({FlagsB::cpu, FlagsB::active}) : bits({FlagsB::active}));
        hand_over();
        EXPECT_EQ(has(0, FlagsB::cpu), c.want_in);
        EXPECT_EQ(has(1, FlagsB::cpu), c.want_out);
        EXPECT_TRUE(has(0, FlagsB::active));
        EXPECT_FALSE(has(1, FlagsB::active));
        // The current health of 77 replaces the table's 120, and the active frame count starts
        // again from 0.
        EXPECT_EQ(read(ram, kStartHealth.at(0), HalfEntry::value), 77);
        EXPECT_EQ(read(ram, kActiveFrames.at(0), HalfEntry::value), 0);
        EXPECT_EQ(read(ram, kStartHealth.at(1), HalfEntry::value), 0) << "only the one coming in";
    }
}

// The incoming one's link goes to the active participant of the other side, and to 3 when none is
// active. An empty slot is passed over even if its active bit is set, as with 2 in the fourth row.
// The fallback does not ask about the slot: 3 is still chosen when it is empty.
TEST_F(CornerHandOver, TheLinksGoToTheOtherSidesActiveOneOrElseItsSecond) {
    struct Case {
        const char* name;
        uint32_t flags_2, flags_3;
        bool empty_2, empty_3;
        int8_t want, link_2, link_3;
    };
    const uint32_t on = bits({FlagsB::active});
    const Case cases[] = {
        {"2 active", on, 0, false, false, 2, 0, 0},
        {"3 active", 0, on, false, false, 3, 0, 0},
        {"nobody active", 0, 0, false, false, 3, 0, 0},
        {"2 empty", on, 0, true, false, 3, kOldLink, 0},
        {"3 empty and nobody active", 0, 0, false, true, 3, 0, kOldLink},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        flags(2, c.flags_2);
        flags(3, c.flags_3);
        if (c.empty_2) {
            write(ram, record(2), R::slot_code, int16_t{-1});
        }
        if (c.empty_3) {
            write(ram, record(3), R::slot_code, int16_t{-1});
        }
        hand_over();
        EXPECT_EQ(link(0), c.want);
        // Members of the other side that are in the match are linked back to 0, and an empty one
        // keeps its old link.
        EXPECT_EQ(link(2), c.link_2);
        EXPECT_EQ(link(3), c.link_3);
        // The one going out keeps the link it had.
        EXPECT_EQ(link(1), kOldLink);
    }
}

} // namespace
} // namespace brx::match::test

namespace brx::match::test {
namespace {

// The exchange routines called step by step as the dispatcher would, with
// 0 the one coming in and 1 its partner going out.
class CornerExchangeRoutines : public CornerExchange {
protected:
    // Prepares what the step routines read from memory, as they get no arguments: the current
    // participant, animations of four frames under the ids used below, and a target corner for 0
    // whose heading is known.
    void SetUp() override {
        CornerExchange::SetUp();
        brx::test::write_current(ram, 0, 2);
        flags(1, bits({FlagsB::active}));
        for (const int16_t id : {0xD12, 0xD13, 0xD26, 0xD27, 0xD28, 0xD29, 0xD2A, 0xD2B, 0xBCC}) {
            brx::test::AnimationFile file;
            file.frames = 4;
            brx::test::place_animation(ram, id, file);
        }
        // Corner 2's heading is 1000.
        ram.set_u32(rom::kThrowTurns.address + 4 * 2, 1000);
        side(0, 0, 2);
    }
    // Sets the step alone. The routines are called directly, so the action need not match the one
    // they belong to.
    void at(int16_t step) { write(ram, record(0), R::step, step); }
    template <typename F>
    void run(F f) {
        // The empty register set means the routine finds its participant through the current one
        // written in SetUp. This run also hides the one of the base class, so the checks that take
        // a participant cannot be called by that name here.
        xlate::test::call(f, ram, regs());
    }
    int16_t animation() { return read(ram, record(0), R::animation); }
};

// A quarter turn is 1024 heading units. Against the corner's 1000, a difference of 1023 keeps the
// first animation and 1024 takes the second, in both directions, so the size of the turn counts
// and not its sense.
TEST_F(CornerExchangeRoutines, ATurnOfAQuarterOrMoreTakesTheSecondAnimation) {
    struct Case {
        int32_t heading;
        int16_t hand_over, wait;
    };
    const Case cases[] = {{1000 - 1023, 0xD2A, 0xD28},
                          {1000 - 1024, 0xD2B, 0xD29},
                          {1000 + 1023, 0xD2A, 0xD28},
                          {1000 + 1024, 0xD2B, 0xD29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        write(ram, record(0), R::heading, c.heading);
        at(2);
        run(func_800DE938);
        EXPECT_EQ(animation(), c.hand_over);
        EXPECT_EQ(step(0), 3);
        // The hand-over routine has moved on to step 3, so the step is put back before the wait
        // routine is tried with the same heading.
        at(2);
        run(func_800DE680);
        EXPECT_EQ(animation(), c.wait);
        EXPECT_EQ(step(0), 3);
    }
}

TEST_F(CornerExchangeRoutines, TheLateHandOverEndsWaitingInTheCornerAsTheActiveOne) {
    at(3);
    // One frame remaining is not the end. The step and the active bit must both hold until the
    // count reads 0.
    write(ram, record(0), R::frames_left, int16_t{1});
    run(func_800DE938);
    EXPECT_EQ(step(0), 3) << "the animation has not run out";
    EXPECT_FALSE(has(0, FlagsB::active));
    write(ram, record(0), R::frames_left, int16_t{0});
    // A value other than 0, so that the reset checked below is seen to come from the routine.
    write(ram, record(0), R::step_counter, int16_t{9});
    run(func_800DE938);
    EXPECT_EQ(action(0), kWaiting);
    EXPECT_EQ(step(0), 4);
    EXPECT_EQ(read(ram, record(0), R::step_counter), 0);
    EXPECT_EQ(animation(), 0xBCC);
    EXPECT_TRUE(has(0, FlagsB::active));
    EXPECT_FALSE(has(1, FlagsB::active));
}

TEST_F(CornerExchangeRoutines, TheCornerWaitCountsItsFramesAndNotesTheCommand) {
    at(3);
    write(ram, record(0), R::frames_left, int16_t{2});
    write(ram, record(0), R::step_counter, int16_t{0});
    write(ram, kMatchGlobals.address, MatchGlobals::command_pressed, uint16_t{0x10});
    run(func_800DE680);
    // The wait counts one per call at step 3, from 0 to 1 here and to 2 on the last call. The
    // second call has no command pressed, so counting does not depend on one.
    EXPECT_EQ(read(ram, record(0), R::step_counter), 1);
    EXPECT_NE(read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::above_corner), 0u);
    EXPECT_TRUE(has(0, FlagsB::walking_blocked));
    write(ram, kMatchGlobals.address, MatchGlobals::command_pressed, uint16_t{0});
    write(ram, record(0), R::frames_left, int16_t{0});
    run(func_800DE680);
    // Ending the wait keeps the count, whereas the late hand-over clears it on reaching the same
    // action and step.
    EXPECT_EQ(read(ram, record(0), R::step_counter), 2) << "the counted step stays";
    EXPECT_EQ(action(0), kWaiting);
    EXPECT_EQ(step(0), 4);
    EXPECT_TRUE(has(1, FlagsB::active)) << "no hand-over in the wait";
}

TEST_F(CornerExchangeRoutines, TheCornerWaitsFirstAnimationFollowsThePartnersOutOfPlaceBit) {
    for (const bool out : {false, true}) {
        // The bit is read from the partner's record, not from that of the one waiting. It is
        // written on both passes, so the second does not depend on what the first left.
        write(ram, record(1), R::flags_a, out ? xlate::bits(FlagsA::count_steps) : 0u);
        at(0);
        run(func_800DE680);
        EXPECT_EQ(animation(), out ? 0xD27 : 0xD26);
        EXPECT_EQ(step(0), 1);
    }
}

TEST_F(CornerExchangeRoutines, ThePathExchangeAtStepTwoPlaysAsAtStepZero) {
    write(ram, record(0), R::action, kGoingOut);
    for (const int16_t from : {0, 2}) {
        SCOPED_TRACE(from);
        // The positions are written again on each pass, so the start from step 2 sees the same
        // distance of 160 as the start from step 0.
        place(0, 0.0f, 160.0f);
        place(1, 0.0f, 0.0f);
        write(ram, record(1), R::heading, 0);
        at(from);
        run(func_800DEB40);
        EXPECT_EQ(animation(), 0xD13);
        // Each start advances by one from where it began, to 1 or to 3, with the same animation
        // and frame count.
        EXPECT_EQ(step(0), from + 1);
        EXPECT_EQ(read(ram, record(0), R::step_counter), 8) << "the thrown path's frames";
    }
}

} // namespace
} // namespace brx::match::test
