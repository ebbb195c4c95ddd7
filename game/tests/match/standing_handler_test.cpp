// The standing handler's chain: what runs before the start, the meter
// shortcut, the decided match's reactions, the rule-driven actions and the
// start checks asked in order until the first one starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "animation_fixture.h"
#include "front_end_trace.h"
#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/match/participant_records.h"
#include "game/match/standing_handler.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using G = MatchGlobals;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Runs the standing handler for participant 0 with participant 1 as its opponent and checks which
// action it starts. The fixture arranges a started match with the pair far apart, and a test then
// changes flags, rules or commands before run() clears the call trace and calls the handler. The
// outcome is read from the action field, where an unchanged 0x10 means that nothing started, and
// from the traced calls, which show how far the chain got. Each stage can end the chain, so many
// cases also plant input that a later stage would answer.
constexpr uint32_t kTurn = 0x800A56E0;
// Looked up in the trace to see whether a stage of the chain was reached.
constexpr uint32_t kRecovery = 0x800A06F8;
constexpr uint32_t kMeterStep = 0x800A08D4;
constexpr int16_t kStanding = 0x10;

class StandingHandler : public MatchFixture {
protected:
    void SetUp() override { arrange(true); }
    // Tests with several cases call this again for each one, so that flags and actions left by the
    // last case do not carry over. Without tables the contact step's own tables are left out.
    void arrange(bool tables) {
        map();
        place_geometry_constants(ram, {1.0, 0.0, 1.0, 2500.0});
        if (tables) {
            place_contact_step_tables(ram, 40.0);
        }
        brx::test::write_four_participants(ram);
        brx::test::write_current(ram, 0, 1);
        cur = record(0);
        opp = record(1);
        for (uint32_t i = 2; i < kParticipants; i++) {
            write(ram, record(i), R::slot_code, int16_t{-1});
        }
        for (const uint32_t r : {cur, opp}) {
            // Both records begin alike: standing, inside, meter at 50 and no abilities. Cases that
            // write flags_b replace the whole word and so must name the zone again.
            write(ram, r, R::action, kStanding);
            write(ram, r, R::flags_a, 0u);
            write(ram, r, R::flags_b, xlate::bits(FlagsB::inside));
            write(ram, r, R::meter, int16_t{50});
            write(ram, r, R::first_held, uint8_t{0xFF});
            write(ram, r, R::animation, int16_t{-1});
            write(ram, r, R::attributes, 3, int8_t{40});
            write(ram, kProfiles.at(r == cur ? 0 : 1), ProfileBlock::abilities, 0u);
        }
        // Far apart: no pair is within reach.
        write(ram, kOpponentDistance, 1000.0f);
        start(true);
    }
    // Writes the whole field, so any other start bit is cleared as well.
    void start(bool started) {
        write(ram, kMatchGlobals.address, G::start_bits,
              static_cast<uint16_t>(started ? xlate::bits(StartBits::started) : 0));
    }
    // Held, pressed and stick are all replaced, so nothing remains from an earlier call.
    void commands(uint16_t held, uint16_t pressed, uint8_t stick = 0) {
        write(ram, kMatchGlobals.address, G::command_held, held);
        write(ram, kMatchGlobals.address, G::command_pressed, pressed);
        write(ram, kMatchGlobals.address, G::command_stick, stick);
    }
    void run() {
        // Must come before the call, as calls_of would otherwise count earlier runs too.
        front_end::test::reset_trace();
        xlate::test::call(func_800A7EE4, ram, {});
    }
    int16_t action() { return read(ram, cur, R::action); }

    uint32_t cur = 0, opp = 0;
};

TEST_F(StandingHandler, BeforeTheStartOnlyTrackingAndTheShortcut) {
    start(false);
    // In a started match held 4 starts action 3 and the stick starts 0x16; neither may happen
    // here. The press of 0x1000 is for the meter shortcut, which fills the meter from 50 to 100.
    commands(0x0004, 0x1000, 1);
    write(ram, cur, R::down_counter, int16_t{2});
    write(ram, kMatchGlobals.address, G::variant_choice, uint16_t{0x01});
    run();
    EXPECT_EQ(read(ram, cur, R::flags_a), xlate::bits(FlagsA::tracking));
    EXPECT_EQ(read(ram, cur, R::meter), 100);
    EXPECT_EQ(action(), kStanding);
    // Recovery would clear this counter, so the 2 shows that it did not run.
    EXPECT_EQ(read(ram, cur, R::down_counter), 2);
    EXPECT_TRUE(front_end::test::trace().empty());
}

// With the choice bit, a press of 0x1000 in the meter-full state takes the
// whole full timer in fifteen steps instead of refilling the meter.
TEST_F(StandingHandler, TheMeterShortcutEndsTheFullState) {
    start(false);
    commands(0, 0x1000);
    write(ram, kMatchGlobals.address, G::variant_choice, uint16_t{0x01});
    write(ram, cur, R::flags_b, xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::meter_full));
    // The fifteen steps have to use up all 900, while the meter itself stays at 50.
    write(ram, kMeterFullTimer.at(0), HalfEntry::value, int16_t{900});
    run();
    const auto steps = calls_of(kMeterStep);
    ASSERT_EQ(steps.size(), 15u);
    for (const auto& c : steps) {
        EXPECT_EQ(c.a1, 3u);
    }
    EXPECT_EQ(read(ram, kMeterFullTimer.at(0), HalfEntry::value), 0);
    EXPECT_EQ(read(ram, cur, R::meter), 50);
    // Without the choice bit the press does nothing.
    write(ram, kMatchGlobals.address, G::variant_choice, uint16_t{0});
    run();
    EXPECT_TRUE(calls_of(kMeterStep).empty());
}

TEST_F(StandingHandler, ADecidedMatch) {
    struct Case {
        const char* name;
        bool winner;
        uint32_t zone;
        int16_t want;
        bool turns;
    };
    // The winner's action depends on the zone, and with no zone bit nothing starts. The loser
    // keeps standing in both zones and turns only when inside.
    const Case cases[] = {
        {"winner inside", true, xlate::bits(FlagsB::inside), 0x16, false},
        {"winner on the edge", true, xlate::bits(FlagsB::edge_zone), 0x55, false},
        {"winner outside", true, xlate::bits(FlagsB::outside), 0x62, false},
        {"winner without a zone", true, 0, kStanding, false},
        {"loser inside", false, xlate::bits(FlagsB::inside), kStanding, true},
        {"loser on the edge", false, xlate::bits(FlagsB::edge_zone), kStanding, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        write(ram, kMatchGlobals.address, G::state, xlate::bits(MatchState::winner_phase));
        write(ram, cur, R::flags_b, c.zone | (c.winner ? xlate::bits(FlagsB::last_winner) : 0u));
        // Action 0x55 takes its target side from here; 3 is planted so that the copy can be
        // recognised.
        write(ram, cur, R::arena_side, int16_t{3});
        // Held and pressed 4 would start an action in an undecided match, so the results also show
        // that commands no longer count.
        commands(0x0004, 0x0004);
        run();
        EXPECT_EQ(action(), c.want);
        EXPECT_EQ(calls_of(kTurn).size(), c.turns ? 1u : 0u);
        if (c.want == 0x55) {
            EXPECT_EQ(read(ram, cur, R::target_side), 3);
        }
        EXPECT_TRUE(calls_of(kRecovery).empty());
    }
}

TEST_F(StandingHandler, RuleDrivenActionsComeBeforeRecovery) {
    struct Case {
        const char* name;
        uint32_t flags_b;
        uint16_t type_a, type_b;
        int16_t want;
    };
    const uint32_t inside = xlate::bits(FlagsB::inside);
    const uint32_t outside = xlate::bits(FlagsB::outside);
    const uint32_t eliminated = xlate::bits(FlagsB::eliminated);
    // With type_a 0x200, an eliminated participant outside gets 0x76 under type_b 0x80, but none
    // under 0xC0. Type_b 0x04 sends a participant who is merely outside to 0x62.
    const Case cases[] = {
        {"eliminated inside", inside | eliminated, 0, 0, 0x75},
        {"eliminated outside under teams by elimination", outside | eliminated, 0x200, 0x80, 0x76},
        {"all four active", outside | eliminated, 0x200, 0xC0, kStanding},
        {"outside without the outside count", outside, 0, 0x04, 0x62},
        {"meter full", inside | xlate::bits(FlagsB::meter_full), 0, 0, 0x17},
        {"meter full in its pose", inside | xlate::bits(FlagsB::meter_full) | xlate::bits(FlagsB::meter_full_pose), 0,
         0, kStanding},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        write(ram, cur, R::flags_b, c.flags_b);
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, c.type_a);
        write(ram, engine::kMatchRules.address, engine::MatchRules::type_b, c.type_b);
        // Recovery clears the counter, so its value afterwards tells whether that stage ran.
        write(ram, cur, R::down_counter, int16_t{2});
        run();
        EXPECT_EQ(action(), c.want);
        // The meter-full action 0x17 comes after recovery, while the elimination and outside
        // actions end the chain before it.
        const bool recovered = c.want == kStanding || c.want == 0x17;
        EXPECT_EQ(calls_of(kRecovery).size(), recovered ? 1u : 0u);
        EXPECT_EQ(read(ram, cur, R::down_counter), recovered ? 0 : 2);
        // The mark is set even in the case where no action follows.
        if ((c.flags_b & eliminated) != 0) {
            EXPECT_TRUE((read(ram, cur, R::flags_b) & xlate::bits(FlagsB::down_eliminated)) != 0);
        }
    }
}

// The first check that starts ends the chain: held 4 and 0x10 together give
// action 3 alone; held 0x10 alone the guard 0x39; the stick last.
TEST_F(StandingHandler, TheFirstStartingCheckEndsTheChain) {
    struct Case {
        uint16_t held;
        uint8_t stick;
        int16_t want;
    };
    // The stick is on in every case but the last, so its action 0x16 shows up only when no button
    // check started before it.
    for (const Case c : {Case{0x0004 | 0x0010, 1, 3}, Case{0x0010 | 0x8000, 1, 0x39}, Case{0x8000, 1, 0x3D},
                         Case{0x0020, 1, 0x53}, Case{0, 1, 0x16}, Case{0, 0, kStanding}}) {
        SCOPED_TRACE(std::to_string(c.held));
        SetUp();
        commands(c.held, 0, c.stick);
        run();
        EXPECT_EQ(action(), c.want);
        // Recovery runs once whether or not a check starts, as it comes ahead of them all.
        EXPECT_EQ(calls_of(kRecovery).size(), 1u);
    }
}

// Without edge bits the edge checks are not asked: the strike toward an
// opponent outside, which would start 0x58 on its diagonal, does not start.
TEST_F(StandingHandler, NoEdgeBitsSkipTheEdgeChecks) {
    // Puts the pair 30 apart on one line, in the record's position and in the reference point
    // alike, so that both agree on the distance. BodyPoint's offsets serve for the record too,
    // counted from its x field.
    for (const auto& [r, z] : {std::pair{cur, 0.0f}, std::pair{opp, 30.0f}}) {
        for (const uint32_t at : {xlate::address_of(r, R::x), R::body_points.at(r, kReferencePoint)}) {
            write(ram, at, BodyPoint::x, 0.0f);
            write(ram, at, BodyPoint::z, z);
        }
    }
    for (uint32_t k = 0; k < 4; k++) {
        ram.set_u32(rom::kDiagonalHeadings.address + 4 * k, 0u);
    }
    write(ram, opp, R::flags_b, xlate::bits(FlagsB::outside));
    // Asks the edge check directly first. Without this proof that the arranged pair would start
    // it, the test could pass merely because the placement was wrong.
    xlate::test::CallArgs a = regs(cur, opp, 0, 0x8000);
    a.stack = {0x0800};
    ASSERT_EQ(xlate::test::call(xlate::get_function(0x800B93F0), ram, a).v0_u32(), 1u) << "the check alone starts";
    // The direct call has changed the action, so it is put back before the handler runs.
    write(ram, cur, R::action, kStanding);
    commands(0, 0x8000);
    run();
    EXPECT_EQ(action(), kStanding);
}

// The loser's contact step plays its standing animation. Without the
// animation tables (their words 0, as before the set-up), with or without the
// situation table, the animation reads as empty instead of being read
// through address 0.
TEST_F(StandingHandler, TheContactStepWithoutTheAnimationTablesPlaysAnEmptyAnimation) {
    for (const bool tables : {true, false}) {
        // Neither zone is combined with the last winner bit, so the participant is the loser in
        // every round.
        for (const FlagsB zone : {FlagsB::inside, FlagsB::edge_zone}) {
            SCOPED_TRACE(std::string(tables ? "situation table" : "nothing planted") +
                         (zone == FlagsB::edge_zone ? " on the edge" : " inside"));
            arrange(tables);
            write(ram, engine::kAnimationTableWords.address, engine::AnimationTableWords::headers, 0u);
            write(ram, engine::kAnimationTableWords.address, engine::AnimationTableWords::infos, 0u);
            write(ram, kMatchGlobals.address, G::state, xlate::bits(MatchState::winner_phase));
            write(ram, cur, R::flags_b, xlate::bits(zone));
            // Any value but 0 will do: the 0 read afterwards shows that the empty animation was
            // really taken up.
            write(ram, cur, R::frames_left, int16_t{7});
            commands(0, 0);
            run();
            EXPECT_EQ(action(), kStanding);
            EXPECT_EQ(read(ram, cur, R::frames_left), 0);
        }
    }
}

} // namespace
} // namespace brx::match::test
