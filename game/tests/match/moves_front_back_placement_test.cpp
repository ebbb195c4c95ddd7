// The front or back placement: the opponent's presses into the approach
// bits, the choice of the move numbers, the in-front bit at its thresholds,
// the steering at its limits, and over real frames the reversal into the
// pair 0x33/0x34 and the own move's single hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/pads_records.h"
#include "game/match/action_records.h"
#include "game/match/moves/front_back_placement.h"
#include "game/match/participant_records.h"
#include "game/match/placement_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Participant 0 is the mover and participant 1 the opponent in both fixtures. FrontBackCalls calls
// single routines on prepared records, scripting a helper's answer where a case needs a fixed one,
// and reads back approach bits, move numbers and headings. FrontBackPlacement runs whole frames,
// where a signal one side raises in its action_scratch is acted on when the other side next steps,
// so the stepping order decides in which frame a change shows. The tests seed paired_start_variant
// by hand to enter the sequence at the step they are about.
constexpr int16_t kMover = 0x5A;
constexpr int16_t kOpponent = 0x5B;
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr uint32_t kEightWay = 0x800A4010;
constexpr uint32_t kDamage = 0x8009DF20;
constexpr int16_t kStepAnimation = 3458; // what an empty move set's steps play

// Clears the flags, approach bits and signal words of both records before each test, so that a bit
// found afterwards comes from the call under test or from the case's own seed.
class FrontBackCalls : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        brx::test::write_current(ram, 0, 1);
        place_contact_step_tables(ram, 10.0);
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::flags_a, 0u);
            write(ram, record(i), R::flags_b, 0u);
            write(ram, record(i), R::paired_start_variant, uint8_t{0});
            write(ram, record(i), R::action_scratch, int16_t{0});
        }
    }
    uint8_t approach(uint32_t i) { return read(ram, record(i), R::paired_start_variant); }
    // Runs one step of the mover's routine outside the frame loop. No record is passed: the
    // routine works on the current pair, which SetUp makes 0 against 1. The step is written on
    // each call because a step may advance it, as step 1 does to 2.
    void mover_step(int16_t step) {
        write(ram, record(0), R::step, step);
        xlate::test::call(func_800D09BC, ram, regs());
    }
};

TEST_F(FrontBackCalls, ThePressesOfTheOpponentSetTheApproachBitsOfTheMover) {
    struct Case {
        const char* name;
        uint16_t variant;
        uint16_t pad;
        uint8_t before;
        uint16_t bits;
        uint32_t roll;
        uint8_t want;
        size_t rolls;
    };
    // Bit 0x4 records that a struggle button was pressed and bit 0x8 is the chance of a reversal.
    // A first press sets 0x4 whatever the roll says, and a successful roll adds 0x8, giving 0xC. Z
    // held under the variant gives 0x8 without a roll, so the last case reaches 0xC although its
    // roll fails.
    const Case cases[] = {
        {"pad variant, Z held", 1, 0x2000, 0, 0, 1, 0x8, 0},
        {"Z held without the variant", 0, 0x2000, 0, 0, 1, 0, 0},
        {"the variant without Z", 1, 0, 0, 0, 1, 0, 0},
        {"a first press, the roll fails", 0, 0, 0, 0x4000, 0, 0x4, 1},
        {"a first press, the roll succeeds", 0, 0, 0, 0x0010, 1, 0xC, 1},
        {"pressed before: no roll", 0, 0, 0x4, 0x8000, 1, 0x4, 0},
        {"not a struggle button", 0, 0, 0, 0x0100, 1, 0, 0},
        {"both", 1, 0x2000, 0, 0x0020, 0, 0xC, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        front_end::test::reset_trace();
        // The roll's answer is scripted per case, so 0x8 depends on the case and not on the
        // situation in the records.
        on_call(kSituation, [&](uint8_t*, xlate_context* ctx) { ctx->r2 = c.roll; });
        write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, c.variant);
        write(ram, engine::kPadRecordBlock.at(1), engine::PadRecord::held, c.pad);
        write(ram, record(0), R::paired_start_variant, c.before);
        // The upper half of the third argument is filled with ones: the press bits are a 16-bit
        // value, and the result must not depend on what lies above them.
        xlate::test::call(func_800D1CE8, ram, regs(record(1), record(0), 0xFFFF0000u | c.bits));
        EXPECT_EQ(approach(0), c.want);
        const auto rolls = calls_of(kSituation);
        // An assertion rather than an expectation, because the lines below index the first roll.
        ASSERT_EQ(rolls.size(), c.rolls);
        if (!rolls.empty()) {
            EXPECT_EQ(rolls[0].a0, record(1));
            EXPECT_EQ(rolls[0].a1 | rolls[0].a2, 0u);
        }
    }
}

TEST_F(FrontBackCalls, TheMoveNumbersFollowThePlaceAndThePostureAndAReversalNeedsItsBitOrAnEscape) {
    struct Case {
        uint8_t bits;
        int16_t escaped;
        int16_t mover_move;
        uint32_t reversed;
        int16_t opponent_move;
    };
    // Without a reversal the mover's number is 158, plus 4 when bit 0x1 (in front) is clear, plus
    // 1 when bit 0x2 (face down) is set: bits 0x2 give 158 + 4 + 1 = 163. A reversal leaves that
    // number alone and gives the opponent the same number plus 2, so 0xA pairs 163 with 165. The
    // last case has no 0x8 and reverses through 0x10 in the opponent's signal word.
    const Case cases[] = {
        {0x1, 0, 158, 0, -1},  {0x0, 0, 162, 0, -1},  {0x3, 0, 159, 0, -1},     {0x2, 0, 163, 0, -1},
        {0x9, 0, 158, 1, 160}, {0xA, 0, 163, 1, 165}, {0x1, 0x10, 158, 1, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " " + std::to_string(c.escaped));
        write(ram, record(0), R::paired_start_variant, c.bits);
        write(ram, record(1), R::action_scratch, c.escaped);
        // The seed of -1 shows that the opponent's move is left unwritten when nothing is
        // reversed.
        write(ram, record(1), R::move_index, int16_t{-1});
        EXPECT_EQ(xlate::test::call(func_800D1B80, ram, regs(record(0), record(1))).v0_u32(), c.reversed);
        EXPECT_EQ(read(ram, record(0), R::move_index), c.mover_move);
        EXPECT_EQ(read(ram, record(0), R::move_owner), 0);
        EXPECT_EQ(read(ram, record(1), R::move_index), c.opponent_move);
        if (c.reversed == 1) {
            EXPECT_EQ(read(ram, record(1), R::move_owner), 1);
        }
    }
}

TEST_F(FrontBackCalls, InFrontIsBelowAQuarterTurnUprightAndAboveOneFaceDown) {
    struct Case {
        int32_t d;
        bool face_down;
        uint8_t want;
    };
    // Headings count 4096 to a full turn, so a quarter is 1024. Both comparisons are strict: at
    // exactly 1024 either way, neither posture gets bit 0x1. Face down adds 0x2 at every angle, so
    // 1025 gives 0x3 there and 0 upright.
    const Case cases[] = {
        {1023, false, 0x1}, {1024, false, 0},  {1025, false, 0},  {-1023, false, 0x1}, {-1024, false, 0},
        {1023, true, 0x2},  {1024, true, 0x2}, {1025, true, 0x3}, {-1025, true, 0x3},  {-1024, true, 0x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d) + (c.face_down ? " face down" : ""));
        write(ram, record(0), R::paired_start_variant, uint8_t{0});
        write(ram, record(1), R::flags_b, c.face_down ? xlate::bits(FlagsB::stance_parity) : 0u);
        write(ram, record(1), R::heading, c.d);
        write(ram, kOpponentHeading, 0);
        mover_step(1);
        EXPECT_EQ(approach(0), c.want);
        EXPECT_EQ(read(ram, record(0), R::step), 2);
    }
}

TEST_F(FrontBackCalls, SteeringTurnsThePairOnlyBetweenItsTwoLimits) {
    struct Case {
        int32_t d;
        int32_t turn;
    };
    // Both limits are inside the range: sizes from 227 to 1820 turn by 11, with the sign of d. For
    // d = 227 the mover goes to 238, the opponent from 500 to 511 and the hold's relation from 100
    // to 111, which keeps the pair rigid.
    const Case cases[] = {{226, 0}, {227, 11}, {1820, 11}, {1821, 0}, {-226, 0}, {-227, -11}, {-1820, -11}, {-1821, 0}};
    on_call(kEightWay, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 3; });
    // Entry 3 matches the scripted direction above; with a heading of 0 there, the mover's own
    // heading is the whole difference d.
    ram.set_u32(rom::kDirectionHeadings.address + 4 * 3, 0);
    write(ram, kMatchGlobals.address, MatchGlobals::command_held, uint16_t{0x20 | 0x100});
    const uint32_t relation = kHoldRelations.at(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        write(ram, record(0), R::heading, c.d);
        write(ram, record(1), R::heading, 500);
        write(ram, relation, PlanarRelation::heading, 100);
        write(ram, relation, PlanarRelation::distance, 150.0f);
        write(ram, record(0), R::frames_left, int16_t{5});
        mover_step(6);
        EXPECT_EQ(read(ram, record(0), R::heading), c.d + c.turn);
        EXPECT_EQ(read(ram, record(1), R::heading), 500 + c.turn);
        EXPECT_EQ(read(ram, relation, PlanarRelation::heading), 100 + c.turn);
        EXPECT_EQ(read(ram, record(1), R::action_scratch), 0) << "the hold goes on";
    }
    // Only 0x20, the hold button, is dropped; 0x100 stays held, so the release signal comes from
    // that one change.
    write(ram, kMatchGlobals.address, MatchGlobals::command_held, uint16_t{0x100});
    mover_step(6);
    EXPECT_EQ(read(ram, record(1), R::action_scratch), 0x8) << "the hold button released";
    EXPECT_EQ(read(ram, record(0), R::heading), -1821) << "no steering then";
}

// Stands in for the actions the pair ends in, so the action, step and links set on entry remain as
// written for the checks.
void stay(uint8_t*, xlate_context*) {}

// Drives the two sides' own step routines through the action table, with the four follow-on
// actions replaced by an empty routine.
class FrontBackPlacement : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_contact_step_tables(ram, 10.0);
        place_pair(kMover);
        // place_pair gives both sides the mover's action, so the opponent's is set after it.
        write(ram, record(1), R::action, kOpponent);
        write(ram, kActionTable.at(kMover), ActionEntry::function, 0x800ACE7Cu);
        write(ram, kActionTable.at(kOpponent), ActionEntry::function, 0x800ACEA4u);
        use_routine(0x33, 0, stay);
        use_routine(0x34, 1, stay);
        use_routine(0x27, 2, stay);
        use_routine(0x28, 3, stay);
        animation(kStepAnimation, 4);
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::first_held, uint8_t{0xFF});
            write(ram, record(i), R::x, 0.0f);
            write(ram, record(i), R::z, i == 0 ? -130.0f : 0.0f);
            brx::test::pose_skeleton(ram, i);
        }
        // The mover decides at step 3; the opponent waits in step 1.
        write(ram, record(0), R::step, int16_t{3});
        write(ram, record(1), R::step, int16_t{1});
    }
    FrameRecorder recorder{{0, 1}, {watch("a", R::action), watch("s", R::step), watch("g", R::action_scratch)}};
};

TEST_F(FrontBackPlacement, AReversalRepeatsTheDecisionUntilThePairTurnsInto0x33And0x34) {
    // In front (0x1) with the reversal bit (0x8): the mover's move is 158 and the opponent's 160.
    write(ram, record(0), R::paired_start_variant, uint8_t{0x9});
    // The opponent steps first in frame 1: the mover's signal reaches it in frame 2.
    write(ram, kMatchGlobals.address, MatchGlobals::first_stepper, uint8_t{1});
    frames(2, &recorder);
    // The recorder prints decimals: 90 and 91 are 0x5A and 0x5B, 52 and 51 are 0x34 and 0x33. The
    // mover stays in step 3 with signal 2 raised until the opponent has answered it.
    const std::vector<std::string> want = {
        "f1 | 0: a=90 s=3 g=2 | 1: a=91 s=1 g=0",
        "f2 | 0: a=52 s=2 g=0 | 1: a=51 s=4 g=0",
    };
    EXPECT_EQ(recorder.lines(), want);
    EXPECT_EQ(read(ram, record(1), R::move_index), 160) << "the reversal's move";
    EXPECT_EQ(read(ram, record(1), R::first_held), 0);
    EXPECT_NE(read(ram, record(1), R::flags_b) & xlate::bits(FlagsB::drives_pair), 0u);
    EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
    EXPECT_EQ(read(ram, record(0), R::first_link), 1);
    EXPECT_EQ(read(ram, record(0), R::opponent), 1);
    EXPECT_EQ(std::count(runs.begin(), runs.end(), "f2 0:0x34"), 0) << "0x34 runs from the next frame";
}

TEST_F(FrontBackPlacement, TheOwnMoveHitsOnceOnTheFrameWithOneFrameLeft) {
    write(ram, record(0), R::paired_start_variant, uint8_t{0x1});
    // Declared outside the loop because the damage hook captures it by reference to name the frame
    // of each hit.
    int frame_now = 0;
    std::vector<std::string> hits;
    front_end::test::on_every_call(kDamage, [&](uint8_t*, xlate_context* ctx) {
        // An own hit names the mover twice and then the opponent, the form hit_opponent produces.
        const bool own = arg(ctx, 0) == record(0) && arg(ctx, 1) == record(0) && arg(ctx, 2) == record(1);
        hits.push_back("f" + std::to_string(frame_now) + (own ? " own" : " other"));
    });
    for (frame_now = 1; frame_now <= 5; frame_now++) {
        frame();
    }
    // The move's 4 frames from frame 1: one left in frame 4, where it hits;
    // run out in frame 5, where the mover ends in 0x27.
    EXPECT_EQ(hits, std::vector<std::string>{"f4 own"});
    EXPECT_EQ(read(ram, record(0), R::action), 0x27);
    EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
}

TEST_F(FrontBackPlacement, ReleasingTheHoldButtonEndsTheSteeredHoldOnBothSides) {
    // Placed in front at step 5 with the hold chosen; the opponent waits in
    // step 1. No button is held, so the first steering frame releases.
    write(ram, record(0), R::paired_start_variant, uint8_t{0x11});
    // Bits 0x11 are in front (0x1) plus the chosen hold (0x10).
    write(ram, record(0), R::step, int16_t{5});
    // Each animation lasts 3 frames, so a step that starts one in frame 1 finds it run out in
    // frame 4; the changes at frames 4, 7 and 10 follow from this.
    for (int16_t id = 0xC76; id <= 0xC7F; id++) {
        animation(id, 3);
    }
    // A struggle far from its end: the opponent does not escape here.
    write(ram, record(1), R::struggle_countdown, int16_t{100});
    write(ram, kMatchGlobals.address, MatchGlobals::first_stepper, uint8_t{0});
    frames(10, &recorder);
    // The mover's g of 36 is 0x24, the hold signal 0x4 still set with the end signal 0x20 added.
    // The opponent's g of 8 is the release signal, raised in frame 5, yet the mover leaves step 6
    // only when its animation has run out in frame 7.
    const std::vector<std::string> want = {
        // 0xC76 (in front, standing) and the hold signal; the opponent
        // follows with 0xC77.
        "f1 | 0: a=90 s=5 g=4 | 1: a=91 s=3 g=0",
        "f2 | 0: a=90 s=5 g=4 | 1: a=91 s=3 g=0",
        "f3 | 0: a=90 s=5 g=4 | 1: a=91 s=3 g=0",
        // Run out: 0xC78 from step 6, where the button is found released.
        "f4 | 0: a=90 s=6 g=4 | 1: a=91 s=4 g=0",
        "f5 | 0: a=90 s=6 g=4 | 1: a=91 s=4 g=8",
        "f6 | 0: a=90 s=6 g=4 | 1: a=91 s=4 g=8",
        // 0xC78 run out: the end signal and 0xC7C; the opponent's 0xC79
        // ends after the mover's signal in this frame: 0xC7D.
        "f7 | 0: a=90 s=7 g=36 | 1: a=91 s=5 g=8",
        "f8 | 0: a=90 s=7 g=36 | 1: a=91 s=5 g=8",
        "f9 | 0: a=90 s=7 g=36 | 1: a=91 s=5 g=8",
        // Both run out: the mover rests, the released opponent goes to 0x28 at step 1.
        "f10 | 0: a=39 s=0 g=0 | 1: a=40 s=1 g=0",
    };
    EXPECT_EQ(recorder.lines(), want);
}

} // namespace
} // namespace brx::match::test
