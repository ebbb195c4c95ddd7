// The standing movement steps called one at a time on the synthetic arena:
// the planner's table of zones, held directions and opponent positions; the
// meeting test's branches; the walk step's edge reactions and corner
// arrivals; the run step's gates; the side position at its bounds; the
// corner command window; the two short steps; and the side choice.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/moves/standing_movement.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match/participant_state.h"
#include "standing_movement_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Zone bits of flags_b. The tests put a participant in one zone at a time and often OR other state
// bits into the same word, so a write that replaces flags_b whole has to carry the zone bit again.
constexpr uint32_t kInside = 0x4, kEdge = 0x8, kOutside = 0x10;
// Planted in the target word before a planner call. It matches no heading expected in the table,
// so finding it afterwards means the planner returned without writing a target.
constexpr int32_t kUnwritten = 7777;
// Lies outside sides 0 to 3 and is expected where a call picks no side. No test here writes it to
// target_side.
constexpr int16_t kNoSide = 9;
// Held and pressed masks share these bits. In the planner's rows up, right, down and left lead to
// sides 0, 1, 2 and 3, which is not the numeric order of the bits. The edge masks planted further
// down use the same values for the edges toward +z, +x, -z and -x.
constexpr uint16_t kUp = 0x800, kRight = 0x100, kDown = 0x400, kLeft = 0x200;

class StandingMovement : public StandingMovementFixture {
protected:
    // p is the participant being stepped and q the other one. Both are addresses taken once when
    // the fixture object is built, so they stay usable when a test calls SetUp() again for its
    // next row.
    uint32_t p = record(0), q = record(1);
    // The planner gets the address of this word as its third argument and writes the chosen
    // heading through it, apart from its return value.
    uint32_t target() { return kStandingTargetHeading.at(0); }
    int32_t target_heading() { return read(ram, target(), WordEntry::value); }
    uint16_t intent() { return read(ram, p, R::movement_intent); }
    int16_t side() { return read(ram, p, R::target_side); }
    int16_t action(uint32_t r) { return read(ram, r, R::action); }
    int16_t step(uint32_t r) { return read(ram, r, R::step); }
    bool turn_side() { return has_flag(ram, p, FlagsA::turn_side); }
};

// ---- The planner -----------------------------------------------------------------

struct PlanCase {
    const char* name;
    float x, z;
    uint32_t zone;
    int16_t arena_side;
    uint16_t held;
    // Decides the walk only when no direction is held. On the edge at arena side 2, an opponent at
    // 2100 gives side 1 with turn_side set, while one at 2000 gives side 3 with it clear.
    int32_t opponent_heading;
    // 1 refuses the step and 0 lets the walk go on. A refusal does not mean nothing was written:
    // the row that would leave the edge zone returns 1 with intent 0x03, side 0 and target 100
    // already stored.
    uint32_t result;
    uint16_t intent;
    int16_t target_side;
    // Held single directions expect 100, 1100, 2100 and -1000 for sides 0 to 3, close to but not
    // equal to the quarter turns 0, 1024, 2048 and -1024. A walk toward the opponent inside
    // expects the opponent's own heading instead.
    int32_t target; // kUnwritten: not written
    bool turn_side;
};

// Leaving a zone is treated differently by zone. From z = 108 on the edge a step up is refused,
// but from z = 68 inside the same direction returns 0, and it is the walk step that later reacts
// to the inside edge.
TEST_F(StandingMovement, ThePlannersTable) {
    const PlanCase cases[] = {
        {"inside, a diagonal away from its corner (45 degrees is 511)", 0, 0, kInside, 0, kUp | kRight, 0, 0, 0x09, 0,
         511, false},
        {"inside, the diagonal of the corner it stands at", 60, 62, kInside, 0, kUp | kRight, 0, 1, 0, 0, kUnwritten,
         false},
        {"inside, a single direction", 0, 0, kInside, 0, kUp, 0, 0, 0x03, 0, 100, false},
        {"inside, right", 0, 0, kInside, 0, kRight, 0, 0, 0x03, 1, 1100, false},
        {"outside, a diagonal", 0, 150, kOutside, 0, kUp | kLeft, 0, 0, 0x13, kNoSide, -700, false},
        {"outside, a single direction", 0, 150, kOutside, 0, kRight, 0, 0, 0x03, 1, 1100, false},
        {"edge, the first mask of side 1", 120, 0, kEdge, 1, kUp, 0, 0, 0x03, 0, 100, true},
        {"edge, the second mask of side 1", 120, 0, kEdge, 1, kDown, 0, 0, 0x03, 2, 2100, false},
        {"edge, the first mask of side 0: side 3", 0, 120, kEdge, 0, kLeft, 0, 0, 0x03, 3, -1000, true},
        {"edge, neither mask", 120, 0, kEdge, 1, kRight, 0, 1, 0x03, kNoSide, kUnwritten, false},
        {"no direction inside, toward a side", 0, 0, kInside, 0, 0, 0, 0, 0x06, 0, 0, false},
        {"no direction on the edge, opponent before the side heading", 0, -120, kEdge, 2, 0, 2100, 0, 0x06, 1, 1100,
         true},
        {"no direction on the edge, opponent after it", 0, -120, kEdge, 2, 0, 2000, 0, 0x06, 3, -1000, false},
        {"no direction outside", 0, 150, kOutside, 0, 0, 777, 0, 0x04, kNoSide, 777, false},
        {"the step would leave the edge zone", 120, 108, kEdge, 1, kUp, 0, 1, 0x03, 0, 100, true},
        {"the step would leave the inside", 0, 68, kInside, 0, kUp, 0, 0, 0x03, 0, 100, false},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // gtest runs SetUp once per test, so each row runs it again by hand. Without this, flags,
        // positions and intents left by one row would carry into the next.
        SetUp();
        stand_at(0, c.x, c.z, c.zone);
        write(ram, p, R::arena_side, c.arena_side);
        // The planted values are the opposite of what a quiet call would leave: all intent bits
        // on, turn_side on and walking_blocked on. A planner that skipped one of these writes
        // would show up as a wrong value below.
        write(ram, p, R::movement_intent, uint16_t{0xFFFF});
        write(ram, p, R::flags_a, xlate::bits(FlagsA::turn_side));
        // This replaces the whole word that stand_at filled, so the zone bit is written again
        // along with the blocked bit.
        write(ram, p, R::flags_b, c.zone | xlate::bits(FlagsB::walking_blocked));
        // A marker for the step vector, smaller than a real step along x, which is 5 long.
        write(ram, p, R::shift_x, 0.5f);
        write(ram, kOpponentHeading, c.opponent_heading);
        write(ram, target(), WordEntry::value, kUnwritten);
        const uint32_t r = xlate::test::call(func_800B7430, ram, regs(p, c.held, target())).v0_u32();
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(intent(), c.intent);
        EXPECT_EQ(side(), c.target_side);
        EXPECT_EQ(target_heading(), c.target);
        EXPECT_EQ(turn_side(), c.turn_side);
        // Expected of all rows, refusals included: the planner clears a block left by an earlier
        // meeting before the new walk is judged.
        EXPECT_FALSE(has_flag(ram, p, FlagsB::walking_blocked));
        // Rows that refuse before choosing a heading must leave the old step vector alone. Rows
        // with a target are not checked here, since their shift depends on the heading.
        if (c.target == kUnwritten) {
            EXPECT_EQ(read(ram, p, R::shift_x), 0.5f) << "no step vector";
        }
    }
}

// With no direction inside, a corner in reach of the arena point toward the
// opponent makes a corner walk: corner 2 moved onto the point (230, 5).
TEST_F(StandingMovement, ThePlannerTurnsAWalkTowardTheOpponentIntoACornerWalk) {
    // From (0, 5) with the opponent at heading 1024, which is +x, the line runs at constant z and
    // meets the arena square at x = 230. That is where corner 2 is put, so side 2 is chosen by
    // position and not by its heading.
    stand_at(0, 0, 5, kInside);
    corner(2, 230, 5);
    write(ram, kOpponentHeading, 1024);
    EXPECT_EQ(xlate::test::call(func_800B7430, ram, regs(p, 0, target())).v0_u32(), 0u);
    EXPECT_EQ(intent(), 0x0C);
    EXPECT_EQ(side(), 2);
    EXPECT_EQ(target_heading(), 1024);
    // The step length is 5, and at heading 1024 all of it falls on x.
    EXPECT_FLOAT_EQ(read(ram, p, R::shift_x), 5.0f);
}

// The probe refuses a step into another participant: 42 away, 37 after it.
TEST_F(StandingMovement, ThePlannerRefusesAStepIntoAnother) {
    stand_at(1, -42, 0, kInside);
    EXPECT_EQ(xlate::test::call(func_800B7430, ram, regs(p, kLeft, target())).v0_u32(), 1u);
    // The refusal comes after the target is written, so a caller must go by the return value and
    // not by whether the heading changed.
    EXPECT_EQ(target_heading(), -1000);
    // From 48 away the step ends about 43 away, which is still allowed; the limit lies between 37
    // and 43.
    stand_at(1, -48, 0, kInside);
    EXPECT_EQ(xlate::test::call(func_800B7430, ram, regs(p, kLeft, target())).v0_u32(), 0u);
}

// ---- The meeting test --------------------------------------------------------------

struct MeetCase {
    const char* name;
    uint32_t zone;
    // Passed through as the second argument. On the edge, a standing participant that cannot be
    // shoved blocks the walk in mode 0 and stops it in mode 1.
    uint32_t mode;
    uint16_t intent;
    bool q_moving;
    int16_t q_action;
    int32_t q_heading; // -1024 faces p, 1024 turns its back
    uint32_t q_flags_a;
    // Matters for the short walk, intent 0x40. With 1 here the meeting with record 1 returns 0 and
    // changes nothing; with 0 the same meeting stops p.
    uint8_t first_link;
    // 1 means the meeting ended or replaced p's walk. 0 covers two outcomes: the other is ignored,
    // or p is only blocked and keeps its action.
    uint32_t result;
    // A step of 7 is the planted value, so 7 in a row means that participant's step was not
    // touched, while 0, 2 and 3 were written by the meeting.
    int16_t p_action, p_step, q_action_after, q_step;
    uint32_t p_hit, q_hit; // 0 unchanged
    // In these rows run_again goes with action 3, step 3, the plain stop. Rows that send p into
    // another action leave it clear.
    bool p_again;
    bool blocked;
};

// p faces +x with q 30 ahead of it, which is close enough for contact in all three zones. What
// varies is the zone, the mode, p's intent and what q is doing, and both participants are checked
// because several branches change q as well.
TEST_F(StandingMovement, TheMeetingTestsBranches) {
    constexpr int16_t kIdle = 1;
    const MeetCase cases[] = {
        {"two walkers inside", kInside, 1, 0, true, kIdle, -1024, 0, 0, 1, 5, 0, 5, 0, 0, 0, false, false},
        {"two walkers on the edge", kEdge, 1, 0, true, kIdle, -1024, 0, 0, 1, 0x24, 0, 0x24, 0, 0x4100000, 0x4100000,
         false, false},
        {"a facing guard in 0x39", kInside, 1, 0, false, 0x39, -1024, 0, 0, 1, 5, 0, 0x3A, 2, 0, 0, false, false},
        {"a facing guard in 0x3A on the edge", kEdge, 0, 0, false, 0x3A, -1024, 0, 0, 1, 5, 0, 0x3A, 2, 0, 0, false,
         false},
        {"a facing guard outside", kOutside, 1, 0, false, 0x39, -1024, 0, 0, 1, 5, 0, 0x3A, 2, 0, 0, false, false},
        {"a guard turned away", kInside, 1, 0, false, 0x39, 1024, 0, 0, 1, 3, 3, 0x39, 7, 0, 0, true, false},
        {"a corner walk meets 0x13", kInside, 1, 0x20, false, 0x13, -1024, 0, 0, 1, 5, 0, 0x24, 0, 0, 0x40000, false,
         false},
        {"a short walk meets its first link", kInside, 1, 0x40, false, kIdle, -1024, 0, 1, 0, kIdle, 7, kIdle, 7, 0, 0,
         false, false},
        {"a short walk meets another", kInside, 1, 0x40, false, kIdle, -1024, 0, 0, 1, 3, 3, kIdle, 7, 0, 0, true,
         false},
        {"on the edge, one free to shove", kEdge, 1, 0, false, kIdle, -1024, 0, 0, 1, 0x24, 0, 0x24, 0, 0x4080000,
         0x4100000, false, false},
        {"on the edge, a guard, mode 0", kEdge, 0, 0, false, kIdle, -1024, 0x4, 0, 0, kIdle, 7, kIdle, 7, 0, 0, false,
         true},
        {"on the edge, above a corner, mode 1", kEdge, 1, 0, false, kIdle, -1024, 0x40000, 0, 1, 3, 3, kIdle, 7, 0, 0,
         true, false},
        {"inside, standing", kInside, 0, 0, false, kIdle, -1024, 0, 0, 1, 3, 3, kIdle, 7, 0, 0, true, false},
    };
    for (const MeetCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const float x = c.zone == kEdge ? 120.0f : 0.0f;
        stand_at(0, x, c.zone == kOutside ? 150.0f : 0.0f, c.zone);
        // 0x4000 in flags_b marks q as moving. It is what separates the two-walker rows, where
        // both sides get the same action, from the rows with a standing q.
        stand_at(1, x + 30.0f, c.zone == kOutside ? 150.0f : 0.0f, c.zone | (c.q_moving ? 0x4000u : 0u));
        write(ram, p, R::heading, 1024);
        write(ram, q, R::heading, c.q_heading);
        write(ram, q, R::flags_a, c.q_flags_a);
        write(ram, q, R::action, c.q_action);
        write(ram, p, R::first_link, c.first_link);
        write(ram, p, R::movement_intent, c.intent);
        // Planted on both participants so untouched fields can be told from written ones: step 7
        // is not a result of any branch here, and a zero hit descriptor stands for unchanged.
        for (const uint32_t r : {p, q}) {
            write(ram, r, R::step, int16_t{7});
            write(ram, r, R::hit_descriptor, 0u);
        }
        write(ram, p, R::shift_x, 5.0f);
        // Read and written back so the zone and moving bits from stand_at survive. The bit is set
        // in all rows, so a branch that clears it can be seen.
        write(ram, q, R::flags_b, read(ram, q, R::flags_b) | xlate::bits(FlagsB::drives_pair));
        const uint32_t r = xlate::test::call(func_800B8214, ram, regs(p, c.mode)).v0_u32();
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(action(p), c.p_action);
        EXPECT_EQ(step(p), c.p_step);
        EXPECT_EQ(action(q), c.q_action_after);
        EXPECT_EQ(step(q), c.q_step);
        EXPECT_EQ(read(ram, p, R::hit_descriptor), c.p_hit);
        EXPECT_EQ(read(ram, q, R::hit_descriptor), c.q_hit);
        EXPECT_EQ(has_flag(ram, p, FlagsB::run_again), c.p_again);
        EXPECT_FALSE(has_flag(ram, q, FlagsB::run_again));
        EXPECT_EQ(has_flag(ram, p, FlagsB::walking_blocked), c.blocked);
        // A block zeroes the step vector together with setting the flag. The other branches leave
        // it at 5, even when they stop the walk.
        EXPECT_EQ(read(ram, p, R::shift_x), c.blocked ? 0.0f : 5.0f);
        // Only the shove through the pair's leave clears the other's drive bit.
        EXPECT_EQ(has_flag(ram, q, FlagsB::drives_pair), c.q_hit != 0x4100000 || c.p_hit != 0x4080000);
        // The facing bits are set fresh by a contact: q gets the bit when its back is to p, as
        // with heading 1024 here, and p, who faces q, does not.
        EXPECT_EQ(has_flag(ram, q, FlagsB::quarter_turn_off), c.q_heading == 1024);
        EXPECT_FALSE(has_flag(ram, p, FlagsB::quarter_turn_off));
    }
}

// At 45 apart there is no contact, while the table above uses 30. The bit planted on p would be
// cleared by a contact in front, so finding it still set shows that the call returned before
// updating the facing bits.
TEST_F(StandingMovement, NobodyInContactIsNoMeeting) {
    stand_at(1, 45, 0, kInside);
    write(ram, p, R::flags_b, kInside | xlate::bits(FlagsB::quarter_turn_off));
    EXPECT_EQ(xlate::test::call(func_800B8214, ram, regs(p, 1)).v0_u32(), 0u);
    EXPECT_EQ(action(p), 1);
    EXPECT_TRUE(has_flag(ram, p, FlagsB::quarter_turn_off)) << "the behind bits are left";
}

// ---- The walk step ----------------------------------------------------------------

class WalkStep : public StandingMovement {
protected:
    // A result of 1 means the walk was ended or turned into another action, and 0 means it goes on
    // with action 3, step 2. Mode is the third argument.
    uint32_t walk(uint16_t held, uint32_t mode) {
        return xlate::test::call(func_800B7A60, ram, regs(p, held, mode)).v0_u32();
    }
    // Plants what the planner would have left, so the walk step can be called alone. Action 3 with
    // step 2 is the walk in progress; since a stop keeps action 3 and moves to step 3, the step
    // number is what tells the two apart.
    void walking(uint16_t intent_bits, int16_t target, float dx, float dz) {
        write(ram, p, R::movement_intent, intent_bits);
        write(ram, p, R::target_side, target);
        write(ram, p, R::shift_x, dx);
        write(ram, p, R::shift_z, dz);
        write(ram, p, R::action, int16_t{3});
        write(ram, p, R::step, int16_t{2});
    }
    // Two adjacent words, the first for even target sides and the second for odd ones. Inside
    // edges use the low half and outside edges the same bits shifted up by 16, so one word can
    // name both.
    void parity_masks(uint32_t even, uint32_t odd) {
        ram.set_u32(rom::kParityEdgeMasks.address, even);
        ram.set_u32(rom::kParityEdgeMasks.address + 4, odd);
    }
    // All three parts are needed. Action 3 is also the walking state, and step 3 without run_again
    // is what the run step leaves when a direction is newly pressed.
    bool stopped() { return action(p) == 3 && step(p) == 3 && has_flag(ram, p, FlagsB::run_again); }
};

TEST_F(WalkStep, AStepMeetingNobodyInTheWinnerPhaseStops) {
    for (const uint32_t mode : {0u, 1u}) {
        SetUp();
        // Written after SetUp so it is not reset with the arena. In this phase the walk ends in
        // both modes although nothing is in the way.
        write(ram, kMatchGlobals.address, MatchGlobals::state, xlate::bits(MatchState::winner_phase));
        walking(0x03, 0, 0.0f, 2.0f);
        EXPECT_EQ(walk(0, mode), 1u);
        EXPECT_TRUE(stopped());
        EXPECT_EQ(z_of(0), 2.0f) << "the step is taken first";
    }
}

// An edge the side walk's parity mask names: inside the walk turns at the
// edge (action 4) in mode 1; mode 0 skips the reaction and walks on.
TEST_F(WalkStep, ModeZeroSkipsTheEdgeReactions) {
    parity_masks(0x800, 0x100);
    for (const uint32_t mode : {1u, 0u}) {
        SCOPED_TRACE(mode);
        SetUp();
        parity_masks(0x800, 0x100);
        stand_at(0, 0, 68, kInside);
        walking(0x03, 0, 0.0f, 5.0f);
        // The expected result equals the mode: 1 for the turn in mode 1, and 0 in mode 0. Both
        // rows step from 68 to 73 and are held at 70, so the position correction does not depend
        // on the mode.
        EXPECT_EQ(walk(0, mode), mode);
        EXPECT_EQ(action(p), mode == 1 ? 4 : 3);
        EXPECT_EQ(z_of(0), 70.0f) << "the correction holds it at the edge";
    }
}

// A corner walk arriving within the arrival reach of its own corner stops,
// in mode 0 as in mode 1.
TEST_F(WalkStep, ModeZeroKeepsTheCornerArrivals) {
    for (const uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        SetUp();
        // The step takes (63, 65) to (65, 65), about 7.1 from corner 0 at (70, 70).
        stand_at(0, 63, 65, kInside);
        walking(0x09, 0, 2.0f, 0.0f);
        EXPECT_EQ(walk(0, mode), 1u);
        EXPECT_TRUE(stopped());
    }
}

// Two distances matter. At (55, 55), about 21 from the corner, the standing reach needs 0x0004
// held, the participant's own target corner and no window bit. At (65, 65), about 7 away, a plain
// corner walk stops at its own corner, while a window or short walk takes whichever corner it
// reached and rewrites target_side to it.
TEST_F(WalkStep, CornerArrivalsStartTheCornerActions) {
    struct Case {
        const char* name;
        uint16_t intent;
        uint16_t held;
        float x, z;
        int16_t target;
        uint32_t result;
        // The starts of actions 19, 20 and 21 begin at step 0. The choice among them follows
        // intent bits 0x400 and 0x800, the two variant bits the corner command window adds.
        int16_t action, step, target_after;
    };
    const Case cases[] = {
        {"within the standing reach, 0x0004 held", 0x09, 0x0004, 55, 55, 0, 1, 9, 1, 0},
        {"within the standing reach, nothing held", 0x09, 0, 55, 55, 0, 0, 3, 2, 0},
        {"within the standing reach of another corner", 0x09, 0x0004, 55, 55, 1, 0, 3, 2, 1},
        {"arriving at its corner", 0x09, 0, 65, 65, 0, 1, 3, 3, 0},
        {"arriving at another corner", 0x09, 0x0004, 65, 65, 1, 0, 3, 2, 1},
        {"with the window", 0x29, 0, 65, 65, 1, 1, 19, 0, 0},
        {"with the window, the other variant", 0x429, 0, 65, 65, 1, 1, 20, 0, 0},
        {"with the window, variant 0x800", 0x829, 0, 65, 65, 1, 1, 21, 0, 0},
        {"a short walk", 0x49, 0, 65, 65, 3, 1, 19, 0, 0},
        {"the window and the standing reach", 0x29, 0x0004, 55, 55, 0, 0, 3, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        stand_at(0, c.x, c.z, kInside);
        // The step vector is zero, so reach is measured exactly where the participant was placed.
        walking(c.intent, c.target, 0.0f, 0.0f);
        EXPECT_EQ(walk(c.held, 1), c.result);
        EXPECT_EQ(action(p), c.action);
        EXPECT_EQ(step(p), c.step);
        EXPECT_EQ(side(), c.target_after);
    }
}

// On the edge zone a side walk into its parity's edge takes the corner ahead
// with a full meter or the corner ability and 0x0004 held, leaving the step
// at 0; otherwise it stops.
TEST_F(WalkStep, TheEdgeZoneCornerStart) {
    struct Case {
        const char* name;
        uint32_t meter_full;
        uint32_t abilities;
        uint16_t held;
        uint32_t edge;
        // The corner ahead is 0 when the step goes toward +z and 1 when it goes toward -z,
        // whatever target side the walk had.
        int16_t action, step, target;
        bool turn_side;
    };
    const Case cases[] = {
        {"meter full, toward the first mask", 0x1000, 0, 0x0004, 0x800, 9, 0, 0, true},
        {"the ability, toward the second mask", 0, 0x4000, 0x0004, 0x400, 9, 0, 1, false},
        {"nothing held", 0x1000, 0x4000, 0, 0x800, 3, 3, 0, false},
        {"neither meter nor ability", 0, 0, 0x0004, 0x800, 3, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // 0xC00 is 0x800 and 0x400 together, in both words, so either edge counts for a target of
        // either parity and the rows differ only in direction, input, meter and ability.
        parity_masks(0xC00, 0xC00);
        write_profile(0, c.abilities);
        // From 108 a step of 5 crosses the edge toward +z, and from -108 the one toward -z. The
        // full meter is a bit of the same flag word as the zone, so it is ORed in here.
        stand_at(0, 120, c.edge == 0x800 ? 108.0f : -108.0f, kEdge | c.meter_full);
        write(ram, p, R::arena_side, int16_t{1});
        // Set beforehand, so the row toward the second mask shows the corner start clearing it.
        write(ram, p, R::flags_a, xlate::bits(FlagsA::turn_side));
        walking(0x03, 0, 0.0f, c.edge == 0x800 ? 5.0f : -5.0f);
        EXPECT_EQ(walk(c.held, 1), 1u);
        EXPECT_EQ(action(p), c.action);
        EXPECT_EQ(step(p), c.step);
        EXPECT_EQ(side(), c.target);
        // The plain stops are left out because their turn_side column carries no expectation.
        if (c.action == 9) {
            EXPECT_EQ(turn_side(), c.turn_side);
        }
    }
}

// Intent 0x03 reacts to edges named by its parity's mask, and what follows depends on the zone:
// outside it stops with action 3, inside it turns with action 4. The last row meets the +x edge,
// 0x100, which the even mask lacks, so the walk goes on.
TEST_F(WalkStep, SideWalkEdges) {
    struct Case {
        const char* name;
        uint32_t zone;
        float x, z, dx, dz;
        uint16_t intent;
        uint32_t result;
        int16_t action;
    };
    const Case cases[] = {
        {"an outside diagonal stops at any edge", kOutside, 0, 132, 0, -5, 0x13, 1, 3},
        {"outside, the parity's edge stops", kOutside, 0, 132, 0, -5, 0x03, 1, 3},
        {"inside, the parity's edge turns", kInside, 0, 68, 0, 5, 0x03, 1, 4},
        {"inside, another edge walks on", kInside, 68, 0, 5, 0, 0x03, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The outside edge is shifted into the high half: 0x400 << 16.
        parity_masks(0x800 | 0x4000000, 0);
        stand_at(0, c.x, c.z, c.zone);
        walking(c.intent, 0, c.dx, c.dz);
        EXPECT_EQ(walk(0, 1), c.result);
        EXPECT_EQ(action(p), c.action);
    }
}

// A corner walk with the window at an edge: outside it climbs back by the
// edge's half; inside the edge of its corner's parity turns it, or early in
// a short walk pushes it back when the side choice takes.
TEST_F(WalkStep, CornerWindowEdges) {
    struct Case {
        const char* name;
        uint32_t zone;
        float x, z, dx, dz;
        uint16_t intent;
        // Counts only for the short walk rows. At 19 the edge pushes back with action 0x56 and at
        // 20 it gives the ordinary turn, action 4, so the push covers counters below 20.
        int16_t counter;
        float floor_x, floor_z;
        int16_t action;
        // 2048 is 0x800, the value TheSideChoice plants for its rows from behind. It is left in
        // place in both short walk rows, also in the one that ends in the turn.
        uint32_t hit;
    };
    const Case cases[] = {
        {"outside, an edge in the high half", kOutside, 0, 132, 0, -5, 0x23, 0, 500, 500, 0x11, 0},
        {"outside, an open edge by a floor point", kOutside, 168, 300, 5, 0, 0x23, 0, 200, 320, 0x12, 0},
        {"outside, an open edge away from them", kOutside, 168, 300, 5, 0, 0x23, 0, 200, 360, 0x10, 0},
        {"inside, the parity's edge", kInside, 0, 68, 0, 5, 0x23, 0, 500, 500, 4, 0},
        {"a short walk's first frames", kInside, 0, 68, 0, 5, 0xE3, 19, 500, 500, 0x56, 2048},
        {"a short walk's twentieth frame", kInside, 0, 68, 0, 5, 0xE3, 20, 500, 500, 4, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        parity_masks(0x800, 0x800);
        // Makes the +x edge an open one, which the step from x = 168 crosses. Whether action 0x12
        // or 0x10 follows depends on the floor points.
        ram.set_u32(rom::kOpenEdgeMasks.address, 0x100);
        for (uint32_t k = 0; k < 4; k++) {
            corner(0, 0, 0);
            // Only point 2 is placed by the row; the rest sit at (900, 900), out of reach. From
            // the start at (168, 300), the point (200, 320) is about 38 away and counts as near,
            // while (200, 360) is 68 away and does not.
            ram.set_f32(rom::kFloorPoints.address + 8 * k, k == 2 ? c.floor_x : 900.0f);
            ram.set_f32(rom::kFloorPoints.address + 8 * k + 4, k == 2 ? c.floor_z : 900.0f);
        }
        corner(0, 70, 70);
        stand_at(0, c.x, c.z, c.zone);
        walking(c.intent, 0, c.dx, c.dz);
        write(ram, p, R::step_counter, c.counter);
        EXPECT_EQ(walk(0, 1), 1u);
        EXPECT_EQ(action(p), c.action);
        EXPECT_EQ(read(ram, p, R::hit_descriptor), c.hit);
    }
}

// Walking toward the opponent outside: an edge of either parity stops a walk
// more than 22 and less than 2026 off that parity's heading.
TEST_F(WalkStep, AnOutsideWalkTowardTheOpponentStopsAtAnEdge) {
    struct Case {
        int32_t heading;
        bool stops;
    };
    for (const Case c :
         {Case{22, false}, Case{23, true}, Case{2025, true}, Case{2026, false}, Case{-23, true}, Case{0, false}}) {
        SCOPED_TRACE(c.heading);
        SetUp();
        // The step from z = 132 meets the outside edge 0x4000000, which only the odd word names,
        // although the walk's target side is 0. The edge itself picks the parity, and so the stop
        // heading.
        parity_masks(0x100, 0x4000000);
        // 900 for the even parity and 0 for the odd. If the even heading were used, heading 22
        // would be 878 off and stop; that it walks on shows the comparison is with 0.
        ram.set_u32(rom::kParityStopHeadings.address, 900);
        ram.set_u32(rom::kParityStopHeadings.address + 4, 0);
        stand_at(0, 0, 132, kOutside);
        walking(0x04, 0, 0.0f, -5.0f);
        // The difference is taken without its sign, as -23 stops like 23. The upper limit 2026 is
        // 2048 - 22, so walking almost straight toward or straight away from the stop heading
        // passes.
        write(ram, p, R::heading, c.heading);
        EXPECT_EQ(walk(0, 1), c.stops ? 1u : 0u);
        EXPECT_EQ(stopped(), c.stops);
    }
}

// ---- The run step -----------------------------------------------------------------

class RunStep : public StandingMovement {
protected:
    // Adds a side walk in progress to the arena, so action 3, step 2 afterwards means the run step
    // started nothing. Rows that call SetUp() get this version too.
    void SetUp() override {
        StandingMovement::SetUp();
        write(ram, p, R::action, int16_t{3});
        write(ram, p, R::step, int16_t{2});
        write(ram, p, R::movement_intent, uint16_t{0x03});
    }
    void run(uint16_t held, uint16_t pressed = 0, uint32_t stick = 0) {
        xlate::test::CallArgs a = regs(p, q, held, pressed);
        // The first four arguments travel in registers and the fifth, the stick, on the stack, as
        // the MIPS calling convention has it.
        a.stack = {stick};
        xlate::test::call(func_800B87DC, ram, a);
    }
};

// The launch toward an opponent outside: the ray ahead (heading 0) meets the
// arena square at z = 230, so the distance from (0, z) is 230 - z; the
// launch takes distances from L - 12 up to L.
TEST_F(RunStep, TheLaunchDistance) {
    struct Case {
        float z;
        uint32_t abilities;
        int16_t want;
    };
    const Case cases[] = {
        {62, 0x100, 0x57}, {61, 0x100, 0x57},   {63, 0x100, 3},   {50, 0x100, 0x57},   {49, 0x100, 3},
        {62, 0x200, 3},    {-148, 0x200, 0x57}, {-147, 0x200, 3}, {-160, 0x200, 0x57}, {-161, 0x200, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.z) + " " + std::to_string(c.abilities));
        SetUp();
        write_profile(0, c.abilities);
        stand_at(0, 0, c.z, kInside);
        stand_at(1, 0, 200, kOutside);
        // Holds A and B together. A opens the launch test, and B alone would give action 7, so a
        // result of 3 shows that a failed launch test does not fall through to the walk's own
        // moves.
        run(0xC000);
        EXPECT_EQ(action(p), c.want) << "B held: a launch test that starts nothing still returns";
    }
}

// The launch gate takes an angle of exactly 512 to the opponent; the gate of
// action 0x4F does not.
TEST_F(RunStep, AnAngleOf512PassesTheLaunchGateAndFailsTheStrikeGate) {
    write_profile(0, 0x100);
    stand_at(1, 100, 0, kOutside); // exactly +x: heading 1024
    // Both headings are exactly 512 from the opponent at 1024, one on each side. The gate lets
    // them in, but the diagonal ray from the origin is about 325 long, outside the launch
    // distances, so nothing starts and the action stays 3.
    for (const int32_t heading : {1536, 512}) {
        write(ram, p, R::heading, heading);
        run(0xC000);
        EXPECT_EQ(action(p), 3) << heading;
    }
    write(ram, p, R::heading, 1537);
    run(0xC000);
    EXPECT_EQ(action(p), 7) << "past the gate the walk's own moves follow";

    // Starts over for the second gate, since the last run left action 7 and a turned heading.
    SetUp();
    write(ram, q, R::flags_b, kInside | xlate::bits(FlagsB::can_be_taken));
    // The limit is 50 and the distance 49, so the strike is in range and only the angle decides.
    ram.set_f64(rom::kWalkStrikeLimit.address, 50.0);
    write(ram, kOpponentDistance, 49.0f);
    for (const auto& [opponent_heading, want] : {std::pair{511, 0x4F}, std::pair{512, 7}, std::pair{-511, 0x4F}}) {
        SCOPED_TRACE(opponent_heading);
        // Needed in each pass because the pass before has replaced the action, and the run step is
        // to start from a walk.
        write(ram, p, R::action, int16_t{3});
        write(ram, kOpponentHeading, opponent_heading);
        // Only B is held, so the launch is not tried and a failed strike gate falls through to the
        // plain B move, action 7.
        run(0x4000);
        EXPECT_EQ(action(p), want);
    }
}

// 0x8000100 is the launch ability 0x100 plus the one that accepts the stick. With it the stick can
// stand in for A, but only when a side heading is at most 170 from the participant's; holding A
// needs no such heading.
TEST_F(RunStep, TheLaunchWithTheStick) {
    struct Case {
        const char* name;
        uint32_t abilities;
        uint16_t held;
        uint32_t stick;
        int32_t first_side_heading;
        int16_t want;
    };
    const Case cases[] = {
        {"the stick near a side heading", 0x8000100, 0, 1, 170, 0x57},
        {"the stick away from every side heading", 0x8000100, 0, 1, 171, 3},
        {"the stick away, A held", 0x8000100, 0x8000, 1, 171, 0x57},
        {"the stick without the ability", 0x100, 0, 1, 100, 3},
        {"neither", 0x8000100, 0, 0, 100, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        write_profile(0, c.abilities);
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * k,
                        static_cast<uint32_t>(k == 0 ? c.first_side_heading : 1500));
        }
        // z = 62 leaves a distance of 168, which is within the launch range of ability 0x100, so
        // distance cannot be why a row fails.
        stand_at(0, 0, 62, kInside);
        stand_at(1, 0, 200, kOutside);
        run(c.held, 0, c.stick);
        EXPECT_EQ(action(p), c.want);
    }
}

// The zone limits these moves: B starts action 7 inside and outside but nothing on the edge. A
// newly pressed direction ends the walk at step 3 without asking for another run, unlike the stop
// made by the walk step.
TEST_F(RunStep, TheWalksOwnMoves) {
    struct Case {
        const char* name;
        uint32_t zone;
        uint16_t held, pressed;
        uint16_t rules_b;
        uint32_t abilities;
        int16_t action, step;
        bool again;
    };
    const Case cases[] = {
        {"the edge run", kEdge, 0x8000, 0, 0, 0x20000, 0x5A, 0, true},
        {"the edge run without the outside count", kEdge, 0x8000, 0, 0x4, 0x20000, 3, 2, false},
        {"B held", kInside, 0x4000, 0, 0, 0, 7, 0, true},
        {"B held outside", kOutside, 0x4000, 0, 0, 0, 7, 0, true},
        {"B held on the edge", kEdge, 0x4000, 0, 0, 0, 3, 2, false},
        {"a shoulder", kInside, 0x0020, 0, 0, 0, 6, 0, true},
        {"a direction newly pressed", kInside, 0, 0x0200, 0, 0, 3, 3, false},
        {"a direction pressed on the edge", kEdge, 0, 0x0800, 0, 0, 3, 3, false},
        {"the side start in its window", kInside, 0, 0x8000, 0, 0x80000, 0x5C, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_b, c.rules_b);
        write_profile(0, c.abilities);
        stand_at(0, c.zone == kEdge ? 120.0f : 0.0f, c.zone == kOutside ? 150.0f : 30.0f, c.zone);
        write(ram, p, R::target_side, int16_t{0});
        // With target side 0 the window is measured along z, and z = 30 lies between 20 and 40.
        // The side start row depends on this.
        ram.set_f64(rom::kSideWindow.address, 20.0);
        ram.set_f64(rom::kSideWindow.address + 8, 40.0);
        run(c.held, c.pressed);
        EXPECT_EQ(action(p), c.action);
        EXPECT_EQ(step(p), c.step);
        EXPECT_EQ(has_flag(ram, p, FlagsB::run_again), c.again);
    }
}

// With the corner window's intent bit the run step is the window alone.
TEST_F(RunStep, TheCornerWindowTakesOver) {
    write(ram, p, R::movement_intent, uint16_t{0x23});
    // Replaces the called routine with one that puts 1 in r2, the register for the return value,
    // so the chance would come up if it were asked.
    front_end::test::on_call(0x8009EBF0, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; });
    run(0x4000, 0x0200);
    EXPECT_EQ(action(p), 3);
    EXPECT_EQ(step(p), 2);
}

// ---- The side position and the corner command window -----------------------------

// The side window [20, 40) in mode 0; in mode 1 the threshold 50 and the
// lines 80, 81, 82, 83 of sides 0..3.
TEST_F(StandingMovement, TheSidePositionAtItsBounds) {
    struct Case {
        int16_t side;
        uint32_t mode;
        float x, z;
        uint32_t result;
        float x_after, z_after;
    };
    const Case cases[] = {
        {0, 0, 7, 20, 1, 7, 20},   {0, 0, 7, 40, 0, 7, 40},       {0, 0, 7, 39.5f, 1, 7, 39.5f},
        {1, 0, 20, 7, 1, 20, 7},   {2, 0, 7, -40, 0, 7, -40},     {3, 0, -20, 7, 1, -20, 7},
        {0, 1, 7, 50, 1, 7, 80},   {0, 1, 7, 49.5f, 0, 7, 49.5f}, {1, 1, 60, 7, 1, 81, 7},
        {2, 1, 7, -50, 1, 7, -82}, {3, 1, -55, 7, 1, -83, 7},     {3, 1, 55, 7, 0, 55, 7},
        {5, 0, 7, 30, 0, 7, 30},   {-1, 1, 7, 60, 0, 7, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " mode " + std::to_string(c.mode) + " at " + std::to_string(c.x) + ", " +
                     std::to_string(c.z));
        SetUp();
        ram.set_f64(rom::kSideWindow.address, 20.0);
        ram.set_f64(rom::kSideWindow.address + 8, 40.0);
        ram.set_f64(rom::kSideThreshold.address, 50.0);
        for (uint32_t k = 0; k < 4; k++) {
            // A different line for each side, so the position afterwards shows which entry was
            // read.
            ram.set_f64(rom::kSideLineValues.address + 8 * k, 80.0 + k);
        }
        stand_at(0, c.x, c.z, kInside);
        write(ram, p, R::target_side, c.side);
        EXPECT_EQ(xlate::test::call(func_800B8DD0, ram, regs(p, c.mode)).v0_u32(), c.result);
        EXPECT_EQ(x_of(0), c.x_after);
        EXPECT_EQ(z_of(0), c.z_after);
    }
}

// The window between 40 and 60 from corner 0 at (70, 70): a command press
// takes the corner command, and the situation chance decides its variant.
TEST_F(StandingMovement, TheCornerCommandWindow) {
    struct Case {
        const char* name;
        uint32_t zone;
        uint16_t intent;
        uint16_t pressed;
        float distance;
        uint32_t own_meter, other_meter;
        uint32_t chance;
        uint16_t want;
    };
    const Case cases[] = {
        {"A pressed, the chance comes up", kInside, 0x29, 0x8000, 50, 0, 0, 1, 0xA29},
        {"B pressed, the chance comes up", kInside, 0x29, 0x4000, 50, 0, 0, 1, 0x629},
        {"a shoulder, no chance", kInside, 0x29, 0x0010, 50, 0, 0, 0, 0x229},
        {"at the near bound", kInside, 0x29, 0x8000, 40, 0, 0, 0, 0x229},
        {"at the far bound", kInside, 0x29, 0x8000, 60, 0, 0, 0, 0x229},
        {"past the far bound", kInside, 0x29, 0x8000, 61, 0, 0, 1, 0x29},
        {"both meters full", kInside, 0x29, 0x8000, 50, 0x1000, 0x1000, 1, 0xA29},
        {"only the other's meter full", kInside, 0x29, 0x8000, 50, 0, 0x1000, 1, 0x29},
        {"already taken", kInside, 0x229, 0x8000, 50, 0, 0, 1, 0x229},
        {"a short walk", kInside, 0x69, 0x8000, 50, 0, 0, 1, 0x69},
        {"no corner walk", kInside, 0x23, 0x8000, 50, 0, 0, 1, 0x23},
        {"no command", kInside, 0x29, 0x0200, 50, 0, 0, 1, 0x29},
        {"on the edge", kEdge, 0x29, 0x8000, 50, 0, 0, 1, 0x29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ram.set_f64(rom::kCornerCommandWindow.address, 40.0);
        ram.set_f64(rom::kCornerCommandWindow.address + 8, 60.0);
        // Registered again for each row because the value returned for the chance belongs to the
        // row.
        front_end::test::on_call(0x8009EBF0, [&c](uint8_t*, xlate_context* ctx) { ctx->r2 = c.chance; });
        // Directly below corner 0 on the z axis, so the distance to it is exactly the row's value:
        // 50 puts the participant at (70, 20).
        stand_at(0, 70, 70 - c.distance, c.zone | c.own_meter);
        write(ram, q, R::flags_b, kInside | c.other_meter);
        write(ram, p, R::movement_intent, c.intent);
        write(ram, p, R::target_side, int16_t{0});
        // The window returns 0 even when it takes the command; the outcome is found in the intent
        // alone.
        EXPECT_EQ(xlate::test::call(func_800B9058, ram, regs(p, q, c.pressed)).v0_u32(), 0u);
        EXPECT_EQ(intent(), c.want);
    }
}

// ---- The two short steps of the move routines ---------------------------------------

TEST_F(StandingMovement, TheShortStepsWalkFirst) {
    ram.set_f64(rom::kSideThreshold.address, 50.0);
    ram.set_f64(rom::kSideLineValues.address, 60.0);
    // 55 + 2 is 57, past the threshold 50, so the side position test moves the participant to the
    // line at 60.
    stand_at(0, 7, 55, kInside);
    write(ram, p, R::target_side, int16_t{0});
    write(ram, p, R::movement_intent, uint16_t{0x03});
    write(ram, p, R::shift_z, 2.0f);
    EXPECT_EQ(xlate::test::call(func_800B926C, ram, regs(p)).v0_u32(), 1u);
    EXPECT_EQ(z_of(0), 60.0f) << "a step of 2, then onto the line";
    // In the winner phase the walk step stops the walk: 0, not moved on.
    write(ram, kMatchGlobals.address, MatchGlobals::state, xlate::bits(MatchState::winner_phase));
    EXPECT_EQ(xlate::test::call(func_800B926C, ram, regs(p)).v0_u32(), 0u);
    // The step of 2 was still taken, from 60 to 62, but the move onto the line was skipped because
    // the walk step had ended the walk.
    EXPECT_EQ(z_of(0), 62.0f);
    // The corner variant gives up in the same way when its walk step stops.
    EXPECT_EQ(xlate::test::call(func_800B92D4, ram, regs(p)).v0_u32(), 0u);
}

// Within the clearance limit 30 of its corner point (60, 0) the participant
// is put back to the distance 40 along the line from the corner.
TEST_F(StandingMovement, TheCornerClearance) {
    struct Case {
        float x;
        uint32_t result;
        float x_after;
    };
    for (const Case c : {Case{35, 1, 20}, Case{30, 1, 20}, Case{29, 0, 29}}) {
        SCOPED_TRACE(c.x);
        SetUp();
        ram.set_f64(rom::kCornerClearance.address, 30.0);
        ram.set_f64(rom::kCornerClearance.address + 8, 40.0);
        corner(1, 60, 0);
        stand_at(0, c.x, 0, kInside);
        write(ram, p, R::target_side, int16_t{1});
        write(ram, p, R::movement_intent, uint16_t{0x03});
        // No movement along x, so the change seen is the clearance alone.
        write(ram, p, R::shift_x, 0.0f);
        EXPECT_EQ(xlate::test::call(func_800B92D4, ram, regs(p)).v0_u32(), c.result);
        EXPECT_NEAR(x_of(0), c.x_after, 1e-4f);
        EXPECT_NEAR(z_of(0), 0.0f, 1e-4f);
    }
}

// ---- The side choice from a direction command -------------------------------------

TEST_F(StandingMovement, TheSideChoice) {
    struct Case {
        const char* name;
        // One direction names its side and two neighbouring ones a diagonal. No direction, three,
        // or two opposite ones choose nothing. For 0x900 at heading -513, side 0 is 513 off, so
        // side 1 is tried, and its heading -413 is 100 away and is taken. At -512 side 0 is kept
        // and fails the limit of 227.
        uint16_t bits;
        int32_t heading;
        uint32_t hit;
        uint32_t result;
        int16_t side;
    };
    // Side headings 0, -413 + 512 ... as planted below: 0, -413, 2048, 1024.
    const Case cases[] = {
        {"up, facing its heading", 0x800, 2048, 0, 1, 0},
        {"up, not turned enough", 0x800, 1820, 0, 0, kNoSide},
        {"up, turned 1821", 0x800, 1821, 0, 1, 0},
        {"up, from behind within 227", 0x800, 226, 0x800, 1, 0},
        {"up, from behind at 227", 0x800, 227, 0x800, 0, kNoSide},
        {"right", 0x100, -413, 0x800, 1, 1},
        {"down", 0x400, 2048, 0x800, 1, 2},
        {"left", 0x200, 1024, 0x800, 1, 3},
        {"a diagonal 512 off keeps its side", 0x900, -512, 0x800, 0, kNoSide},
        {"a diagonal 513 off moves to the next", 0x900, -513, 0x800, 1, 1},
        {"the last diagonal moves on to side 0", 0xA00, 1024 + 600, 0x800, 0, kNoSide},
        {"no direction", 0, 0, 0x800, 0, kNoSide},
        {"three directions", 0xB00, 0, 0x800, 0, kNoSide},
        {"up and down", 0xC00, 0, 0x800, 0, kNoSide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int32_t headings[4] = {0, -413, 2048, 1024};
        for (uint32_t k = 0; k < 4; k++) {
            // Headings may be negative, so they are stored as their 32-bit pattern.
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * k, static_cast<uint32_t>(headings[k]));
        }
        write(ram, p, R::heading, c.heading);
        write(ram, p, R::hit_descriptor, c.hit);
        EXPECT_EQ(xlate::test::call(func_800C0E10, ram, regs(p, c.bits)).v0_u32(), c.result);
        // When the call returns 0 the side must still read 9, so a failed choice leaves
        // target_side as it was.
        EXPECT_EQ(side(), c.side);
    }
}

} // namespace
} // namespace brx::match::test
