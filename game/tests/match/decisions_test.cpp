// Decisions: what recording one writes (result word, flags, log, score, HUD),
// the log's room for four, eliminations by rules, the partner's hand-over,
// the count-out and time-limit decisions over rules, positions, health and
// meter, and the leave request.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "game/engine/hand_over_records.h"
#include "game/match/decisions.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::kMatchRules;
using engine::MatchRules;
using engine::ResultLogEntry;
using front_end::test::on_call;
using front_end::test::trace;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Each list is one byte per participant index, closed by 0xFF. The lists lie 16 bytes apart, so
// four indexes and the closing byte fit without running into the next one.
constexpr uint32_t kWinners = 0x80300000;
constexpr uint32_t kLosers = 0x80300010;
constexpr uint32_t kChance = 0x800A0410;
constexpr uint32_t kHud = 0x80098194;
constexpr double kScale = 2.0;

// The base fixture's RAM image is filled with four participants and with the tables a decision
// looks up, so the result words the tests expect follow from the values written in SetUp. Changing
// one of those values changes the expected words with it.
class Decisions : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        for (uint32_t i = 0; i < kParticipants; i++) {
            // Winners take the low four bits of the result word and losers the four above. A win
            // by 1 over 0 and 2 gives 0x2 | 0x10 | 0x40 = 0x52.
            ram.set_u16(rom::kWinnerBits.address + 2 * i, static_cast<uint16_t>(1u << i));
            ram.set_u16(rom::kLoserBits.address + 2 * i, static_cast<uint16_t>(0x10u << i));
            // Participants 0 and 1 are the first side under team rules.
            ram.set_u16(rom::kFirstSideMasks.address + 2 * i, i < 2 ? uint16_t{0x200} : uint16_t{0x1});
            ram.set_u32(rom::kDrawWords.address + 4 * i, 0x40000u << (i & 1));
            // The codes differ by participant, 0x70 to 0x73, so the value found in a log entry
            // tells whose code was copied.
            write(ram, record(i), R::received_move_code, static_cast<int16_t>(0x70 + i));
            write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::selection[i], 0x101);
        }
        ram.set_u64(rom::kResultScoreScale.address, std::bit_cast<uint64_t>(kScale));
        // The lambda reads the member when it is called, so a test can change the answer between
        // calls without installing it again.
        on_call(kChance, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = chance; });
    }
    // Both halves are written at each call. Leaving out the second argument clears the elimination
    // rule 0x80 instead of keeping an earlier one.
    void rules(uint16_t a, uint16_t b = 0) {
        write(ram, kMatchRules.address, MatchRules::type_a, a);
        write(ram, kMatchRules.address, MatchRules::type_b, b);
    }
    // An empty initializer writes just the closing 0xFF, which is a valid list of nobody.
    void list(uint32_t at, std::initializer_list<uint8_t> indexes) {
        uint32_t n = 0;
        for (uint8_t i : indexes) {
            ram.set_u8(at + n++, i);
        }
        ram.set_u8(at + n, 0xFF);
    }
    void decide(uint32_t word) { xlate::test::call(func_800B2BAC, ram, regs(kWinners, kLosers, word)); }
    uint32_t flags_b(uint32_t i) { return read(ram, record(i), R::flags_b); }
    void set_flags_b(uint32_t i, uint32_t v) { write(ram, record(i), R::flags_b, v); }
    uint32_t result_word() { return read(ram, kMatchRules.address, MatchRules::result_word); }
    // Zero-based: entry(0) is the address of the first log record, and entry(3) that of the last
    // one there is room for.
    uint32_t entry(uint32_t n) { return MatchRules::end_records.at(kMatchRules.address, n); }

    // What the chance routine returns. In the tie rows below, 1 lets participant 0 win and 0 lets
    // participant 1 win.
    uint64_t chance = 0;
};

TEST_F(Decisions, ADecisionWritesTheWordFlagsLogScoreAndTellsTheHud) {
    rules(0x200);
    set_flags_b(1, flags_b(1) | xlate::bits(FlagsB::first_side));
    // Participant 3 is in neither list. Its mark from an earlier decision must still go, so that
    // the winner flag names the latest winners.
    set_flags_b(3, flags_b(3) | xlate::bits(FlagsB::last_winner));
    write(ram, MatchGlobals::match_clock.at(kMatchGlobals.address), ClockRecord::minutes, int16_t{3});
    write(ram, MatchGlobals::match_clock.at(kMatchGlobals.address), ClockRecord::seconds, int16_t{17});
    // With one record already counted, the new one belongs at index 1 and the count must go to 2.
    write(ram, kMatchRules.address, MatchRules::end_record_count, int16_t{1});
    write(ram, record(1), R::health, int16_t{300});
    // 101 makes the losers' sum odd: 151 / 2 is cut to 75, and 225 * 100 / 2.0 gives 11250.
    // Without the cut the score would be 11225.
    write(ram, record(0), R::health, int16_t{101});
    write(ram, record(2), R::health, int16_t{50});
    list(kWinners, {1});
    list(kLosers, {0, 2});
    decide(0x2000);

    // 0x2000 is the caller's own word and 0x100 says that the first side won, taken from the
    // winner's side flag set above. The rest is winner 1 and losers 0 and 2.
    const uint32_t word = 0x2000 | 0x100 | 0x2 | 0x10 | 0x40;
    EXPECT_EQ(result_word(), word);
    EXPECT_EQ(read(ram, entry(1), ResultLogEntry::minutes), 3);
    EXPECT_EQ(read(ram, entry(1), ResultLogEntry::seconds), 17);
    EXPECT_EQ(read(ram, entry(1), ResultLogEntry::value), 0x71);
    EXPECT_EQ(read(ram, entry(1), ResultLogEntry::rule_flags), word);
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::end_record_count), 2);
    const uint32_t winner = xlate::bits(FlagsB::last_winner);
    const uint32_t out = xlate::bits(FlagsB::eliminated);
    EXPECT_EQ(flags_b(1) & (winner | out), winner);
    EXPECT_EQ(flags_b(3) & winner, 0u);
    // Losing costs a participant its active flag as well as marking it eliminated.
    for (const uint32_t l : {0u, 2u}) {
        EXPECT_EQ(flags_b(l) & (winner | out | xlate::bits(FlagsB::active)), out) << l;
    }
    // 300 - (101 + 50) / 2 = 225, by the scale 2.0 and a hundred.
    EXPECT_EQ(read(ram, kMatchGlobals.address, MatchGlobals::result_score), 11250);
    // The HUD is the one routine called, and it gets the finished word, not the 0x2000 passed in.
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_EQ(trace()[0].address, kHud);
    EXPECT_EQ(trace()[0].a0, word);
}

// The winner's health of 10 has to be below the loser's, which stays as the fixture wrote it, for
// the difference to be negative. The caller's word is 0, so the side bit 0x200, winner 2 (0x4) and
// loser 1 (0x20) are all added by the decision.
TEST_F(Decisions, TheOtherSideBitAndAScoreBelowZeroGivesZero) {
    rules(0x200);
    list(kWinners, {2});
    list(kLosers, {1});
    write(ram, record(2), R::health, int16_t{10});
    decide(0);
    EXPECT_EQ(result_word(), 0x200u | 0x4 | 0x20);
    EXPECT_EQ(read(ram, kMatchGlobals.address, MatchGlobals::result_score), 0);
}

// The fifth decision finds the log full: no entry, the count stays at four
// and the result word and rules after the log are the decision's own.
TEST_F(Decisions, AFifthDecisionLeavesTheLogAndTheRulesBehindIt) {
    rules(0x100);
    // The words run from 0x1000 to 0x10000 and the winners alternate 0, 1, 0, 1, 0. The fourth
    // entry must therefore read 0x8000 | 0x2 and the fifth result 0x10000 | 0x1. The singles rule
    // 0x100 adds no side bit.
    for (uint32_t n = 0; n < 5; n++) {
        list(kWinners, {static_cast<uint8_t>(n & 1)});
        list(kLosers, {0xFF});
        decide(0x1000u << n);
    }
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::end_record_count), 4);
    EXPECT_EQ(read(ram, entry(3), ResultLogEntry::rule_flags), 0x8000u | 0x2);
    EXPECT_EQ(result_word(), 0x10000u | 0x1);
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::type_a), 0x100);
    // A full log does not silence the decision: there is one call for each of the five.
    EXPECT_EQ(trace().size(), 5u);
}

// Without a winner there is no move code to log, hence -1, and no health to score. 0x800 is the
// bit that the draws in the table below carry too.
TEST_F(Decisions, ALeaveRequestDecidesNobodyAndSetsTheLeaveFlag) {
    rules(0x100);
    xlate::test::call(func_800B2158, ram, {});
    EXPECT_EQ(result_word(), 0x100800u);
    EXPECT_EQ(read(ram, entry(0), ResultLogEntry::value), -1);
    EXPECT_EQ(read(ram, kMatchGlobals.address, MatchGlobals::result_score), 0);
    EXPECT_EQ(read(ram, kMatchGlobals.address, MatchGlobals::leave_requested), 1);
}

TEST_F(Decisions, EliminationEndsTheMatchByTheRules) {
    struct Case {
        const char* name;
        uint16_t a, b;
        // Bit i of a mask stands for participant i. Participant 2 is the one being eliminated and
        // 3 is its partner, so 1u << 3 takes away the partner who could carry on.
        uint32_t absent, eliminated;
        uint32_t over;
    };
    const Case cases[] = {
        {"singles", 0x100, 0, 0, 0, 1},
        {"teams", 0x200, 0, 0, 0, 1},
        {"teams by elimination, partner in", 0x200, 0x80, 0, 0, 0},
        {"teams by elimination, partner absent", 0x200, 0x80, 1u << 3, 0, 1},
        {"teams by elimination, partner out", 0x200, 0x80, 0, 1u << 3, 1},
        {"all at once, three left", 0x400, 0, 0, 0, 0},
        {"all at once, one left", 0x400, 0, 1u << 0, 1u << 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, since the call marks participant 2 eliminated and the cases
        // add marks of their own.
        brx::test::write_four_participants(ram);
        rules(c.a, c.b);
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, record(i), R::slot_code, int16_t{(c.absent >> i & 1) != 0 ? int16_t{-1} : int16_t{0x101}});
            if ((c.eliminated >> i & 1) != 0) {
                set_flags_b(i, flags_b(i) | xlate::bits(FlagsB::eliminated));
            }
        }
        EXPECT_EQ(xlate::test::call(func_800B31F8, ram, regs(2)).v0_u32(), c.over);
        // The mark is set whether or not the match ends, so a later elimination can count this
        // participant as gone.
        EXPECT_NE(flags_b(2) & xlate::bits(FlagsB::eliminated), 0u);
    }
}

TEST_F(Decisions, ThePartnerTakesOverAndThePlayerWithIt) {
    // If a player controlled participant 2, control moves on: 2 becomes a CPU participant and 3
    // loses its CPU flag. If 2 was already a CPU participant, 3 becomes active and stays one.
    for (const bool player_out : {true, false}) {
        SCOPED_TRACE(player_out);
        set_flags_b(2, player_out ? 0u : xlate::bits(FlagsB::cpu));
        set_flags_b(3, xlate::bits(FlagsB::cpu));
        xlate::test::call(func_800B1FFC, ram, regs(2));
        EXPECT_EQ(flags_b(2), xlate::bits(FlagsB::cpu));
        EXPECT_EQ(flags_b(3), xlate::bits(FlagsB::active) | (player_out ? 0u : xlate::bits(FlagsB::cpu)));
    }
}

// A count-out or a time limit over the rules, who is outside, active or in,
// health and meter, and the even chance of a tie.
TEST_F(Decisions, CountOutsAndTimeLimitsByRulesPositionsAndStandings) {
    // over is the returned value and word the whole result word. Row one: participant 1 is
    // outside, so 0x10000 stays, 0x100000 marks the match decided, and winner 0 and loser 1 add
    // 0x21, which makes 0x110021. In the singles and teams rows 0x20000 replaces 0x10000 when
    // neither side alone is outside. Rule bit 0x800 allows a comparison of standings, which then
    // shows as 0x400 in the word.
    struct Case {
        const char* name;
        uint16_t a, b;
        uint32_t kind;
        uint32_t outside, inactive, out_of_match; // masks of participants
        std::array<int16_t, 4> health;
        uint64_t chance;
        uint32_t over, word;
    };
    constexpr uint32_t kAll = 0xF;
    const Case cases[] = {
        {"singles, one outside", 0x100, 0, 0x10000, 0x2, 0, 0xC, {900, 100}, 0, 1, 0x110021},
        {"singles, both outside, draw", 0x100, 0, 0x10000, 0x3, 0, 0xC, {900, 100}, 0, 1, 0x120800},
        {"singles, both outside, compared", 0x900, 0, 0x10000, 0x3, 0, 0xC, {100, 200}, 0, 1, 0x120412},
        {"singles, tie for A", 0x900, 0, 0x10000, 0, 0, 0xC, {100, 100}, 1, 1, 0x120421},
        {"singles, tie for B", 0x900, 0, 0x10000, 0, 0, 0xC, {100, 100}, 0, 1, 0x120412},
        {"singles, time limit, draw", 0x100, 0, 0x4000, 0, 0, 0xC, {900, 100}, 0, 1, 0x104800},
        {"singles, time limit, compared", 0x900, 0, 0x4000, 0, 0, 0xC, {900, 100}, 0, 1, 0x104421},
        {"all at once, nobody inside", 0x400, 0, 0x10000, 0xE, 0, 0x1, {}, 0, 1, 0x80000 | 0x100800},
        {"all at once, one inside", 0x400, 0, 0x10000, 0xE, 0, 0, {}, 0, 1, 0x1100E1},
        {"all at once, two inside", 0x400, 0, 0x10000, 0xC, 0, 0, {}, 0, 0, 0x100C0},
        {"all at once, time limit", 0xC00, 0, 0x4000, 0, 0, 0, {}, 0, 1, 0x104800},
        {"teams, B out", 0x200, 0, 0x10000, 0x4, 0, 0, {}, 0, 1, 0x110143},
        {"teams, both out, compared", 0xA00, 0, 0x10000, 0x5, 0, 0, {900, 900, 1, 1}, 0, 1, 0x1205C3},
        {"teams, time limit, compared", 0xA00, 0, 0x4000, 0, 0, 0, {1, 1, 900, 900}, 0, 1, 0x10463C},
        {"elimination, B's active out", 0x200, 0x80, 0x10000, 0x4, 0xA, 0, {}, 0, 0, 0x10040},
        {"elimination, both out", 0x200, 0x80, 0x10000, 0x5, 0xA, 0, {}, 0, 0, 0x20050},
        {"elimination, B out without reserves", 0x200, 0x80, 0x10000, 0x4, 0x2, 0x8, {}, 0, 1, 0x110143},
        {"elimination, A out without reserves", 0x200, 0x80, 0x10000, 0x1, 0x8, 0x2, {}, 0, 1, 0x11021C},
        {"elimination, all out", 0xA00, 0x80, 0x10000, kAll, 0, 0, {1, 1, 900, 900}, 0, 1, 0x12063C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        brx::test::write_four_participants(ram);
        rules(c.a, c.b);
        chance = c.chance;
        write(ram, kMatchRules.address, MatchRules::result_word, 0u);
        // The flags are built from nothing. The inactive mask is inverted, so a row with 0 there
        // has all four active. Being outside is added to the inside flag and does not replace it.
        for (uint32_t i = 0; i < kParticipants; i++) {
            uint32_t b = xlate::bits(FlagsB::inside) | (i < 2 ? xlate::bits(FlagsB::first_side) : 0);
            b |= (c.outside >> i & 1) != 0 ? xlate::bits(FlagsB::outside) : 0;
            b |= (c.inactive >> i & 1) != 0 ? 0 : xlate::bits(FlagsB::active);
            b |= (c.out_of_match >> i & 1) != 0 ? xlate::bits(FlagsB::eliminated) : 0;
            set_flags_b(i, b);
            // A health of 0 in a row means not given and becomes 500, so {} puts everyone level.
            // The meters are equal, which leaves the comparison to health.
            write(ram, record(i), R::health, c.health[i] != 0 ? c.health[i] : int16_t{500});
            write(ram, record(i), R::meter, int16_t{0});
        }
        // Emptying the trace keeps an earlier row's calls out of the count of chances below. The
        // answer is installed again after it.
        front_end::test::reset_trace();
        on_call(kChance, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = chance; });
        EXPECT_EQ(xlate::test::call(func_800B12FC, ram, regs(c.kind)).v0_u32(), c.over);
        EXPECT_EQ(result_word(), c.word) << std::hex << result_word();
        // Only a tie asks the even chance.
        std::vector<uint32_t> chances;
        for (const auto& call : trace()) {
            if (call.address == kChance) {
                chances.push_back(call.a0);
            }
        }
        // The row's name decides what is expected here: a new row that should ask the chance needs
        // "tie" in its name, and other rows must avoid those letters.
        const bool tie = std::string(c.name).find("tie") != std::string::npos;
        EXPECT_EQ(chances, tie ? std::vector<uint32_t>{500} : std::vector<uint32_t>{});
    }
}

// The whole path of a count-out under elimination rules: 2 is outside, loses its active flag and
// is marked eliminated, its partner 3 steps in, and the player's control goes with it. The return
// of 0 lets the match go on.
TEST_F(Decisions, APartnerTakesOverWhenTheActiveMemberIsCountedOut) {
    rules(0x200, 0x80);
    for (uint32_t i = 0; i < kParticipants; i++) {
        set_flags_b(i, xlate::bits(FlagsB::inside) | (i % 2 == 0 ? xlate::bits(FlagsB::active) : 0));
    }
    set_flags_b(3, flags_b(3) | xlate::bits(FlagsB::cpu));
    set_flags_b(2, xlate::bits(FlagsB::outside) | xlate::bits(FlagsB::active));
    EXPECT_EQ(xlate::test::call(func_800B12FC, ram, regs(0x10000)).v0_u32(), 0u);
    EXPECT_EQ(flags_b(2), xlate::bits(FlagsB::outside) | xlate::bits(FlagsB::eliminated) | xlate::bits(FlagsB::cpu));
    EXPECT_EQ(flags_b(3), xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::active));
}

// Three participants drop out for three different reasons: 3 is not selected, 1 is eliminated and
// 2 is not active. That leaves participant 0 as the one who can contribute to 0x11.
TEST_F(Decisions, TheQueryNamesTheSelectedActiveParticipantsStillIn) {
    write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::selection[3], -1);
    set_flags_b(1, flags_b(1) | xlate::bits(FlagsB::eliminated));
    set_flags_b(2, flags_b(2) & ~xlate::bits(FlagsB::active));
    write(ram, record(0), R::flags_a, xlate::bits(FlagsA::query_bit_10));
    EXPECT_EQ(xlate::test::call(func_800B118C, ram, {}).v0_u32(), 0x11u);
}

} // namespace
} // namespace brx::match::test
