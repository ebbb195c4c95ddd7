// The drag hold's held participant: the drag toward the nearest side and
// the turn of the pair against a hand computation with a synthetic factor,
// the outcome rules under the match's rule bits and the forcing mode, the
// wear-down hit every 31 frames with its roll made once, and the follow of
// an outright win.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/match/move_records.h"
#include "game/match/moves/drag_struggle.h"
#include "game/match/moves/hold_outcome.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using HO = moves::HoldOutcome;
using engine::kMatchRules;
using engine::MatchRules;
using engine::MatchTypeA;
using engine::MatchTypeB;
using front_end::test::on_call;
using front_end::test::record_only;
using front_end::test::trace;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Routines watched through the call trace. This one's result in r2 is the outcome of the roll: 1
// succeeds, 0 fails.
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr uint32_t kDamage = 0x8009DF20;
constexpr uint32_t kBodyBox = 0x800A4760;
constexpr uint32_t kNotice = 0x80098AD4;
constexpr uint32_t kAltFace = 0x8000BA20;
constexpr uint32_t kMarks = 0x8000C6A0;
constexpr double kFactor = 4.0; // synthetic: the drag is v x 4
// Bits of the held pad word given to the drag. 0x100 adds to the headings, 0x200 subtracts and
// wins when both are down.
constexpr uint16_t kTurnLeft = 0x100;
constexpr uint16_t kTurnRight = 0x200;

uint32_t bit(MoveFlags f) {
    return xlate::bits(f);
}

// Participant 1 is held (self), participant 0 holds it.
class DragStruggle : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(0x27);
        ram.set_f64(rom::kDragFactor.address, kFactor);
        // Equal strengths of 0 give a difference of 0, so a test that sets just one side's
        // strength sets the difference itself.
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, read(ram, record(i), R::profile), ProfileBlock::abilities, 0u);
            write(ram, read(ram, record(i), R::profile), ProfileBlock::drag_strength, int8_t{0});
        }
        place(0, 0.0f, 0.0f);
        place(1, 0.0f, 30.0f);
        // With both rule words at zero, a test switches on just the rule it is about.
        write(ram, kMatchRules.address, MatchRules::type_a, uint16_t{0});
        write(ram, kMatchRules.address, MatchRules::type_b, uint16_t{0});
        write(ram, self(), R::step, int16_t{1});
        record_only({kDamage, kBodyBox});
        // The handler reads the member when it is called, so a test can change the result after
        // SetUp. The default of 0 makes the roll fail.
        on_call(kSituation, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = roll; });
    }
    uint32_t self() const { return record(1); }
    uint32_t holder() const { return record(0); }
    // Writes the position twice, in the record and in its reference body point, so the two agree
    // whichever one a routine reads.
    void place(uint32_t i, float x, float z) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::x, x);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::z, z);
    }
    // Runs the drag by itself, with the held participant first, the holder second and the pad bits
    // third, skipping the struggle's countdown and outcome rules.
    void drag(uint16_t held) {
        brx::test::write_current(ram, 1, 0);
        xlate::test::call(xlate::get_function(0x800D31C0), ram, regs(self(), holder(), held));
    }
    // One frame of the whole struggle step. It gets no arguments in registers, so the pair is
    // named through the current words written just before.
    void struggle_once() {
        brx::test::write_current(ram, 1, 0);
        xlate::test::call(xlate::get_function(0x800D2338), ram, regs());
    }
    // Counts since the last trace reset, so a test that loops over cases resets the trace before
    // it compares totals.
    size_t calls(uint32_t address) const {
        const auto& t = trace();
        return static_cast<size_t>(
            std::count_if(t.begin(), t.end(), [address](const auto& c) { return c.address == address; }));
    }
    // The outcome bits live in the holder's scratch word, not the held one's. The field is signed,
    // so it is cast for comparison with the unsigned bit masks.
    uint16_t outcome() const { return static_cast<uint16_t>(read(ram, holder(), R::action_scratch)); }
    uint32_t roll = 0;
};

TEST_F(DragStruggle, PressesDragThePairTowardTheNearestSide) {
    struct Case {
        const char* name;
        int8_t own, other; // drag strengths
        float x, z;
        float dx, dz; // the shift of both
    };
    // v = max(d + 1, 1) / 2 + 1: 1.5 for d <= 0, 2 for d = 1; distance v x 4.
    const Case cases[] = {
        {"weaker: 1.5 along +z", -1, 0, 10.0f, 30.0f, 0.0f, 6.0f},
        {"even: 1.5 along -z", 3, 3, 10.0f, -30.0f, 0.0f, -6.0f},
        {"stronger by 1: 2 along +x", 1, 0, 30.0f, 10.0f, 8.0f, 0.0f},
        {"toward -x", 0, 0, -30.0f, 10.0f, -6.0f, 0.0f},
        {"diagonal: along x", 0, 0, 20.0f, 20.0f, 6.0f, 0.0f},
        {"negative diagonal: along -x", 0, 0, -20.0f, -20.0f, -6.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, read(ram, self(), R::profile), ProfileBlock::drag_strength, c.own);
        write(ram, read(ram, holder(), R::profile), ProfileBlock::drag_strength, c.other);
        place(1, c.x, c.z);
        // The offset shows whose position counts. In the first diagonal row the holder is at (25,
        // 27), where z would win, yet the pair must move along x, as the held one's (20, 20) asks.
        place(0, c.x + 5.0f, c.z + 7.0f);
        const int32_t heading = read(ram, self(), R::heading);
        // No turn bits are held, so the heading must come out unchanged while both records shift
        // by the same amount.
        drag(0);
        EXPECT_EQ(read(ram, self(), R::x), c.x + c.dx);
        EXPECT_EQ(read(ram, self(), R::z), c.z + c.dz);
        EXPECT_EQ(read(ram, holder(), R::x), c.x + 5.0f + c.dx);
        EXPECT_EQ(read(ram, holder(), R::z), c.z + 7.0f + c.dz);
        EXPECT_EQ(read(ram, self(), R::heading), heading);
    }
}

TEST_F(DragStruggle, TheDpadTurnsThePairAroundTheHolder) {
    struct Case {
        const char* name;
        int8_t own;
        uint16_t held;
        int32_t turn;
    };
    // The turn step is v x 9 toward zero: 13 at v = 1.5, 18 at v = 2.
    const Case cases[] = {
        {"0x100: the step", 0, kTurnLeft, 13},
        {"0x200: its negative", 0, kTurnRight, -13},
        {"both: the negative", 0, kTurnLeft | kTurnRight, -13},
        {"stronger by 1", 1, kTurnLeft, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(ram, read(ram, self(), R::profile), ProfileBlock::drag_strength, c.own);
        // Both stand on the z axis, so the drag runs along +z and leaves x alone. Any x the held
        // one gains therefore comes from the turn.
        place(0, 0.0f, 100.0f);
        place(1, 0.0f, 130.0f);
        // Different starting headings show that the same turn is added to both, rather than one
        // heading being copied to the other.
        write(ram, self(), R::heading, 1024);
        write(ram, holder(), R::heading, 0);
        drag(c.held);
        EXPECT_EQ(read(ram, self(), R::heading), 1024 + c.turn);
        EXPECT_EQ(read(ram, holder(), R::heading), c.turn);
        // The holder only moves by the drag; the held one keeps its distance
        // to it and swings to the side of the turn.
        const float hz = read(ram, holder(), R::z);
        EXPECT_EQ(read(ram, holder(), R::x), 0.0f);
        const float dx = read(ram, self(), R::x);
        const float dz = read(ram, self(), R::z) - hz;
        // The distance goes through rotation arithmetic, so it is compared with a tolerance,
        // unlike the holder's exact x of 0.
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 30.0f, 1e-3f);
        EXPECT_EQ(dx > 0.0f, c.turn > 0);
    }
}

TEST_F(DragStruggle, OutcomeRulesFollowTheMatchRulesAndTheForcingMode) {
    constexpr uint16_t kAttribute = xlate::bits(MatchTypeB::option_3);
    constexpr uint32_t kHooks = xlate::bits(MoveFlags::hold_hooks);
    constexpr uint32_t kInside = xlate::bits(FlagsB::inside);
    constexpr uint32_t kCredit = xlate::bits(FlagsA::struggle_credit);
    constexpr uint32_t kActive = xlate::bits(FlagsB::active);
    constexpr uint16_t kWon = xlate::bits(HO::held_won);
    constexpr uint16_t kOutright = xlate::bits(HO::won_outright);
    // The defaults describe a held participant that wins by the attribute rule: option_3 on,
    // hold_hooks on the holder's move, inside, credit earned, attribute at 0 and meter at 50. Most
    // rows change one condition and expect no outcome. The outright rows turn option_3 off and
    // swap the move flag, so the two ways of winning are tested apart.
    struct Case {
        const char* name;
        uint16_t type_a = 0, type_b = kAttribute;
        bool forcing = false;
        uint32_t holder_flags = kHooks, holder_b = 0, self_b = kInside, self_a = kCredit;
        int16_t meter = 50;
        int8_t attribute = 0;
        bool may_win = false;
        uint32_t roll = 0;
        uint16_t want = 0;
        size_t rolls = 0;
    };
    // Rows that set roll to 1 but expect 0 rolls prove the order of the tests: with an attribute
    // left or the ability absent, the roll would succeed if made, so the routine must stop before
    // making it. The teams rows need the active bit on both sides, not just one.
    const Case cases[] = {
        {.name = "attribute rule: spent attribute and credit win", .want = kWon},
        {.name = "attribute rule off", .type_b = 0},
        {.name = "attribute left", .attribute = 1},
        {.name = "no credit", .self_a = 0},
        {.name = "meter 91", .meter = 91},
        {.name = "eliminated", .self_b = kInside | xlate::bits(FlagsB::eliminated)},
        {.name = "teams, one side inactive", .type_a = xlate::bits(MatchTypeA::teams)},
        {.name = "teams, both active",
         .type_a = xlate::bits(MatchTypeA::teams),
         .holder_b = kActive,
         .self_b = kInside | kActive,
         .want = kWon},
        {.name = "outright: rolled",
         .type_b = 0,
         .holder_flags = bit(MoveFlags::outright_win),
         .may_win = true,
         .roll = 1,
         .want = kOutright,
         .rolls = 1},
        {.name = "outright: roll fails",
         .type_b = 0,
         .holder_flags = bit(MoveFlags::outright_win),
         .may_win = true,
         .rolls = 1},
        {.name = "outright: attribute left",
         .type_b = 0,
         .holder_flags = bit(MoveFlags::outright_win),
         .attribute = 2,
         .may_win = true,
         .roll = 1},
        {.name = "outright: block without the ability",
         .type_b = 0,
         .holder_flags = bit(MoveFlags::outright_win),
         .roll = 1},
        {.name = "forcing: no meter, attribute or credit test",
         .forcing = true,
         .self_a = 0,
         .meter = 95,
         .attribute = 3,
         .want = kWon},
        {.name = "forcing: outright without roll or attribute",
         .type_b = 0,
         .forcing = true,
         .holder_flags = bit(MoveFlags::outright_win),
         .attribute = 3,
         .may_win = true,
         .want = kOutright},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the counts so that rolls made by earlier rows are not added to this one; the
        // handlers are then installed again.
        front_end::test::reset_trace();
        record_only({kDamage, kBodyBox});
        on_call(kSituation, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = roll; });
        roll = c.roll;
        write(ram, kMatchRules.address, MatchRules::type_a, c.type_a);
        write(ram, kMatchRules.address, MatchRules::type_b, c.type_b);
        // Forcing takes two words together, the variant choice at 1 and 0x2000 in the held
        // command. Both are written in unforced rows too, so the mode cannot leak from one row to
        // the next.
        write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, static_cast<uint16_t>(c.forcing ? 1 : 0));
        write(ram, kMatchGlobals.address, MatchGlobals::command_held, static_cast<uint16_t>(c.forcing ? 0x2000 : 0));
        write(ram, kMatchGlobals.address, MatchGlobals::command_pressed, uint16_t{0});
        write(ram, R::move.at(holder()), MoveParameters::flags, c.holder_flags);
        // The holder's move names which attribute is tested. Index 2 here must match the index
        // written on the next line, or the case's value would land in an attribute the rule does
        // not read.
        write(ram, R::move.at(holder()), MoveParameters::defender_attribute, uint8_t{2});
        write(ram, self(), R::attributes, 2, c.attribute);
        write(ram, read(ram, self(), R::profile), ProfileBlock::abilities,
              c.may_win ? xlate::bits(Abilities::wins_hold_outright) : 0u);
        write(ram, self(), R::flags_a, c.self_a);
        write(ram, self(), R::flags_b, c.self_b);
        write(ram, holder(), R::flags_b, c.holder_b);
        write(ram, self(), R::meter, c.meter);
        write(ram, self(), R::struggle_countdown, int16_t{3});
        // Cleared because outcome() reads the holder's scratch word, and a bit left by the
        // previous row would look like a new win.
        write(ram, self(), R::action_scratch, int16_t{0});
        write(ram, holder(), R::action_scratch, int16_t{0});
        struggle_once();
        EXPECT_EQ(outcome(), c.want);
        EXPECT_EQ(calls(kSituation), c.rolls);
        // The flag on the held participant goes with held_won alone; an outright win leaves it
        // clear.
        EXPECT_EQ((read(ram, self(), R::flags_b) & xlate::bits(FlagsB::struggle_won)) != 0, (c.want & kWon) != 0);
    }
}

TEST_F(DragStruggle, TheHolderWearsTheHeldOneDownEvery31FramesAndRollsOnce) {
    // option_7 with hold_hooks turns on the wear-down. The roll stays at its default of 0, so no
    // win cuts the hold short.
    write(ram, kMatchRules.address, MatchRules::type_b, xlate::bits(MatchTypeB::option_7));
    write(ram, R::move.at(holder()), MoveParameters::flags, bit(MoveFlags::hold_hooks));
    write(ram, self(), R::flags_b, xlate::bits(FlagsB::inside));
    write(ram, self(), R::meter, int16_t{50});
    // Starts above the 62 frames run below, so the countdown does not end the struggle first.
    write(ram, self(), R::struggle_countdown, int16_t{100});
    std::string hits;
    for (int f = 1; f <= 62; f++) {
        // Comparing the count around a single step gives the frame of the hit. Two full periods
        // are run, 31 and 2 x 31 = 62, to show that the interval starts again after a hit.
        const size_t before = calls(kDamage);
        struggle_once();
        if (calls(kDamage) != before) {
            hits += std::to_string(f) + " ";
        }
    }
    EXPECT_EQ(hits, "31 62 ");
    EXPECT_EQ(calls(kSituation), 1u); // failed, and not made again
    EXPECT_EQ(outcome(), 0);
    // The damage call takes the holder as its first argument and the held participant as its
    // third, so swapped roles would be caught here.
    for (const auto& c : trace()) {
        if (c.address == kDamage) {
            EXPECT_EQ(c.a0, holder());
            EXPECT_EQ(c.a2, self());
        }
    }
}

TEST_F(DragStruggle, TheNoticeIsShownOnceUnderItsRule) {
    write(ram, kMatchRules.address, MatchRules::type_b, xlate::bits(MatchTypeB::option_5));
    write(ram, R::move.at(holder()), MoveParameters::flags, bit(MoveFlags::hold_notice));
    write(ram, self(), R::struggle_countdown, int16_t{100});
    // Replaces the plain recording from SetUp with an answer of 1 for this test.
    on_call(kBodyBox, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; });
    // Counted, not drawn: the HUD's layers are not set up here.
    record_only({kNotice});
    // Three frames under unchanged conditions: the noticed bit stays in the outcome and the notice
    // is not called for again.
    for (int f = 0; f < 3; f++) {
        struggle_once();
    }
    EXPECT_EQ(outcome(), xlate::bits(HO::noticed));
    EXPECT_EQ(calls(kNotice), 1u);
}

TEST_F(DragStruggle, AnOutrightWinFillsTheMeterAndRefreshesTheEntity) {
    // The two passes differ only in the special_condition flag, which adds the kMarks call to the
    // kAltFace call made in both.
    for (const bool special : {false, true}) {
        SCOPED_TRACE(special ? "special condition" : "plain");
        front_end::test::reset_trace();
        record_only({kDamage, kBodyBox, kAltFace, kMarks});
        // The first pass leaves the step at 2, so it has to go back to 1 for the second to run the
        // same step.
        write(ram, self(), R::step, int16_t{1});
        write(ram, self(), R::struggle_countdown, int16_t{100});
        write(ram, self(), R::flags_b, special ? xlate::bits(FlagsB::special_condition) : 0u);
        // The result is planted with chosen and won_outright already set, so this covers what
        // follows a win without needing the rules or the roll that lead to it.
        write(ram, holder(), R::action_scratch,
              static_cast<int16_t>(xlate::bits(HO::chosen) | xlate::bits(HO::won_outright)));
        struggle_once();
        EXPECT_EQ(read(ram, self(), R::meter), 100);
        EXPECT_EQ(read(ram, self(), R::step), 2);
        ASSERT_EQ(calls(kAltFace), 1u);
        EXPECT_EQ(calls(kMarks), special ? 1u : 0u);
        for (const auto& c : trace()) {
            // Both refresh routines are given the number 1, the held participant's place among the
            // records, and not the record's address as the damage call is.
            if (c.address == kAltFace || c.address == kMarks) {
                EXPECT_EQ(c.a0, 1u);
            }
        }
    }
}

} // namespace
} // namespace brx::match::test
