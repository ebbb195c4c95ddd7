// The partner hit reaction called as a strike calls it: the reaction word of
// each strike kind from scripted draws over the weight rows (planted where
// the image keeps them, over one another), the lying defender's draws, the
// height and side bits, the marks of the paired actions, the defender's own
// action, the hit streak, the team rule, the guard's reversal and the side
// flags.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/moves/hit_reaction.h"
#include "game/match/moves/hit_streak_timer.h"
#include "game/match/participant_records.h"
#include "game/match/random_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::kMatchRules;
using engine::kMatchStats;
using engine::MatchRules;
using engine::MatchStatsTable;
using front_end::test::on_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// The five addresses here are callees that SetUp replaces through on_call, so every result the
// reaction code takes from them is scripted by the fixture.
constexpr uint32_t kLibraryRandom = 0x80011BF0;
constexpr uint32_t kHealth = 0x800A0594;
constexpr uint32_t kSituation = 0x8009EBF0;
constexpr uint32_t kChance = 0x800A0410;
constexpr uint32_t kSound = 0x8000DE1C;

// The three action values: the defender's plain state, the action participant 0 strikes in, and
// the action a defender is put in when the hit takes effect.
constexpr int16_t kStanding = 0x03;
constexpr int16_t kStrike = 0x07;
constexpr int16_t kReaction = 0x24;
// A flags B bit that reacts() wants together with action 0x24; the action number alone does not
// prove that the reaction was started.
constexpr uint32_t kRunAgain = 0x1000000;
constexpr uint32_t kOutsideFront = 0x800000; // flags B
constexpr uint32_t kLying = 0x08;            // flags B, the lying posture
constexpr uint32_t kMoving = 0x4000;         // flags B
constexpr uint32_t kTurnSide = 0x20;         // flags A
constexpr uint16_t kTeams = 0x200;
// Thresholds 192, 128, 64 and 1: health 200 is level 0, 150 level 1, 100
// level 2, 10 level 3 and 0 level 4.
constexpr int16_t kThresholds[4] = {192, 128, 64, 1};
// The range cleared before each planting, end exclusive. The lowest row planted is 0x800E79BC and
// the highest is 0x800E7AA4, so all of them fall inside it.
constexpr uint32_t kRowsStart = 0x800E79AC;
constexpr uint32_t kRowsEnd = 0x800E7AAC;
// Headings count 4096 to the full turn. The two values, -1024 and 1024, lie half a turn apart, so
// they put the strike squarely in front of or squarely behind the defender.
constexpr int16_t kFacingAttacker = -1024; // participant 1 faces participant 0
constexpr int16_t kAwayFromAttacker = 1024;

// Participant 0 strikes participant 1. SetUp plants a neutral situation in which no optional rule
// applies; a test then changes the one field it is about, calls hit(), and reads the records back.
// A hit changes the defender's action, flags, link and streak, so a test with several cases must
// restore what it depends on before every call.
class HitReaction : public MatchFixture {
protected:
    void SetUp() override {
        map();
        place_geometry_constants(ram, {1.0, 1.0, 1.0, 1.0});
        brx::test::write_four_participants(ram);
        // Both rule words start at 0, which leaves the team rule off unless a test writes kTeams.
        write(ram, kMatchRules.address, MatchRules::type_a, uint16_t{0});
        write(ram, kMatchRules.address, MatchRules::type_b, uint16_t{0});
        write(ram, a, R::action, kStrike);
        write(ram, a, R::move_index, int16_t{118}); // result code 33
        write(ram, a, R::last_result_code, int16_t{5});
        // Starts above 0 so that the reset to 0 by a hit can be seen.
        write(ram, a, R::hit_streak, uint8_t{3});
        // No knock-out by the move, no height bit.
        write(ram, R::move.at(a), MoveParameters::situation_level_1, uint8_t{0});
        // Height class 6 adds no bit to the reaction word, so the other tests can compare whole
        // words.
        write(ram, R::move.at(a), MoveParameters::parameter_d, uint8_t{6});
        // Returns 0, 1, 2, ... on successive calls, which makes the generator take its slots in
        // order. The counter also tells a test how many draws were made.
        on_call(kLibraryRandom, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = library_calls++; });
        // Sign-extended because one row case uses health -5, which must arrive as a negative
        // number and count as level 4.
        on_call(kHealth, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(health); });
        on_call(kSituation, [this](uint8_t*, xlate_context* ctx) {
            // The third argument is the situation number. It is recorded so that tests can check
            // which situation was asked for, and in what order.
            situations.push_back(arg(ctx, 2));
            ctx->r2 = situation_passes ? 1 : 0;
        });
        on_call(kChance, [this](uint8_t*, xlate_context* ctx) {
            // The first argument is recorded; the reversal tests expect it to be 500.
            chances.push_back(arg(ctx, 0));
            ctx->r2 = chance_passes ? 1 : 0;
        });
        // Does nothing itself; the tests look at the recorded calls through calls_of.
        on_call(kSound, [](uint8_t*, xlate_context*) {});
        weights({});
        defender(kStanding);
    }

    // The defender standing in `action`, facing the attacker, nothing in its
    // reaction word, marks or streak.
    void defender(int16_t action, uint32_t flags_b = xlate::bits(FlagsB::inside)) {
        write(ram, d, R::action, action);
        write(ram, d, R::step, int16_t{0});
        write(ram, d, R::flags_a, 0u);
        write(ram, d, R::flags_b, flags_b);
        // Facing participant 0 makes the hit a front strike; a test wanting one from behind
        // overwrites the heading after this call.
        write(ram, d, R::heading, int32_t{kFacingAttacker});
        write(ram, d, R::hit_descriptor, 0u);
        write(ram, d, R::action_scratch, int16_t{0});
        write(ram, d, R::hit_streak, uint8_t{0});
        // Neither participant of the strike, so a new link to participant 0 shows as a change from
        // 3 to 0, and a link left alone stays 3.
        write(ram, d, R::opponent, int8_t{3});
        // Differs from 33, the result code of move 118, so a counted hit can be told from an
        // uncounted one.
        write(ram, d, R::last_result_code, int16_t{58});
    }
    // Every weight 0 but the given ones, over the thresholds.
    void weights(const std::vector<std::pair<uint32_t, std::vector<int16_t>>>& rows) {
        // The order of the three loops matters: clear, then thresholds, then rows. Rows planted by
        // an earlier case must be gone, and clearing last would wipe out what was just planted.
        for (uint32_t p = kRowsStart; p < kRowsEnd; p += 2) {
            ram.set_u16(p, 0);
        }
        for (uint32_t k = 0; k < 4; k++) {
            ram.set_u16(rom::kHealthLevelThresholds.address + 2 * k, static_cast<uint16_t>(kThresholds[k]));
        }
        for (const auto& [at, w] : rows) {
            for (uint32_t k = 0; k < w.size(); k++) {
                ram.set_u16(at + 2 * k, static_cast<uint16_t>(w[k]));
            }
        }
    }
    // The next draws of the match's generator: the library's values pick the
    // shuffle slots 0, 1, 2, ... where they are planted.
    void draws(const std::vector<int16_t>& values) {
        // Must restart at 0, since the next draw takes the slot numbered by this counter. Without
        // it a second case would read slot 1, which was not planted.
        library_calls = 0;
        for (uint32_t s = 0; s < values.size(); s++) {
            write(ram, kMatchGenerator.address, MatchGenerator::slots, s, values[s]);
        }
    }
    // Passes the striker, the defender and the strike kind, and returns the defender's reaction
    // word as the call left it. When the hit is only marked, that is whatever word was there
    // before.
    uint32_t hit(uint32_t kind) {
        xlate::test::call(func_800CA9B0, ram, regs(a, d, kind));
        return read(ram, d, R::hit_descriptor);
    }
    bool reacts() const { return read(ram, d, R::action) == kReaction && (read(ram, d, R::flags_b) & kRunAgain) != 0; }

    const uint32_t a = record(0);
    const uint32_t d = record(1);
    uint32_t library_calls = 0;
    // Level 0 under the planted thresholds, and the value used by tests that do not set health
    // themselves.
    int16_t health = 200;
    // Both checks fail by default, so no test gets a situation or chance result it did not ask
    // for.
    bool situation_passes = false, chance_passes = false;
    std::vector<uint32_t> situations, chances;
};

// A marker weight of 1000 at the row the state, kind and level choose, every
// other weight 0: a draw of 500 stops at the marker (strength 0, one more for
// kinds 2, 4 and 0x200), while any other row would run past its zeros.
TEST_F(HitReaction, EachStrikeKindOnAStandingDefender) {
    struct Case {
        uint32_t kind;
        uint32_t row; // 0: no row read
        uint32_t added;
        bool counted = true;
    };
    // Strengths 0, 1 and 2 appear as 0x2000, 0x4000 and 0x8000. Kinds 0x8, 0x10 and 0x100 take a
    // fixed bit without a draw; the other kinds find theirs through the row.
    const Case cases[] = {
        {0x1, 0x800E79BC, 0x2000},  {0x2, 0x800E79FC, 0x4000},
        {0x4, 0x800E7A0C, 0x4000},  {0x8, 0, 0x10000},
        {0x10, 0, 0x8000},          {0x20, 0x800E7A10, 0x2000},
        {0x40, 0x800E7A94, 0x2000}, {0x80, 0x800E7A10, 0x2000},
        {0x100, 0, 0x8000},         {0x200, 0x800E79FC, 0x4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        defender(kStanding);
        // A kind that should read no row still gets a marker somewhere; the count of 0 draws below
        // shows that no row was consulted.
        weights({{c.row == 0 ? 0x800E7A20 : c.row, {1000}}});
        // The draw must not be 0: a draw equal to a weight stops at it, so 0 would stop at the
        // first zero weight of a wrong row and look like a right one.
        draws({500});
        // Cleared for each case, so that a counted hit leaves exactly 1 whatever the cases before
        // it did.
        write(ram, kMatchStats.at(0), MatchStatsTable::successes, 5, 0u);
        EXPECT_EQ(hit(c.kind), c.kind | c.added);
        EXPECT_EQ(library_calls, c.row == 0 ? 0u : 1u);
        EXPECT_TRUE(reacts());
        EXPECT_EQ(read(ram, d, R::hit_streak), 1);
        EXPECT_EQ(read(ram, kHitStreakTimer.at(1), HalfEntry::value), 60);
        EXPECT_EQ(read(ram, d, R::first_link), 0);
        EXPECT_EQ(read(ram, d, R::opponent), 0);
        EXPECT_EQ(read(ram, a, R::hit_streak), 0);
        // Kind 0x200 counts in neither participant's statistics.
        EXPECT_EQ(read(ram, d, R::last_result_code), c.counted ? 33 : 58);
        EXPECT_EQ(read(ram, kMatchStats.at(0), MatchStatsTable::successes, 5), c.counted ? 1u : 0u);
    }
}

// Standing kind 1 reads at 0x800E79AC + 16 * streak + 4 * level, the streak taken after the hit
// and held at 4. Streak 1 before the hit with health 100 gives 0x800E79AC + 32 + 8 = 0x800E79D4.
// Kinds 2 and 0x200 add only 4 * level to 0x800E79FC, while kinds 4, 0x20 and 0x80 ignore the
// level. The rows overlap: 0x800E79FC is both the last kind 1 row and the first kind 2 row.
TEST_F(HitReaction, TheWeightRowByStateKindHealthLevelAndStreak) {
    struct Case {
        const char* what;
        int16_t action;
        uint32_t flags_b;
        uint32_t kind;
        int16_t health;
        uint8_t streak; // before the hit, which adds one
        uint32_t row;
    };
    // The bit stays set in the moving cases too, so kMoving is the only difference between those
    // and the standing ones.
    constexpr uint32_t kIn = 0x04;
    // The level is the first threshold that health reaches, equality included: health 128 passes
    // over 192 and stops at 128, giving level 1. When moving, kind 1 starts at 0x800E7A14 and no
    // longer depends on the streak, so streak 2 with level 1 reads 0x800E7A18. Kind 0x40 uses the
    // same rows standing and moving.
    const Case cases[] = {
        {"kind 1, level 0, streak 0", kStanding, kIn, 0x1, 200, 0, 0x800E79BC},
        {"kind 1, level 1 at its threshold", kStanding, kIn, 0x1, 128, 0, 0x800E79C0},
        {"kind 1, level 2, streak 1", kStanding, kIn, 0x1, 100, 1, 0x800E79D4},
        {"kind 1, level 3, streak 2", kStanding, kIn, 0x1, 10, 2, 0x800E79E8},
        {"kind 1, level 4, streak 3", kStanding, kIn, 0x1, 0, 3, 0x800E79FC},
        {"kind 1, level 4, streak 4 stays 4", kStanding, kIn, 0x1, -5, 4, 0x800E79FC},
        {"kind 2, level 3", kStanding, kIn, 0x2, 10, 0, 0x800E7A08},
        {"kind 0x200, level 1", kStanding, kIn, 0x200, 150, 0, 0x800E7A00},
        {"kind 4, level 4", kStanding, kIn, 0x4, 0, 0, 0x800E7A0C},
        {"kind 0x80", kStanding, kIn, 0x80, 0, 0, 0x800E7A10},
        {"kind 0x40, level 4", kStanding, kIn, 0x40, 0, 0, 0x800E7AA4},
        {"kind 0x40 moving, level 2", kStanding, kIn | kMoving, 0x40, 100, 0, 0x800E7A9C},
        {"moving, kind 1, level 1", kStanding, kIn | kMoving, 0x1, 150, 2, 0x800E7A18},
        {"moving, kind 2, level 2", kStanding, kIn | kMoving, 0x2, 100, 0, 0x800E7A2C},
        {"moving, kind 4", kStanding, kIn | kMoving, 0x4, 200, 0, 0x800E7A34},
        {"moving, kind 0x20", kStanding, kIn | kMoving, 0x20, 200, 0, 0x800E7A38},
        {"moving in action 0x29", 0x29, kIn | kMoving, 0x4, 200, 0, 0x800E7A34},
        {"action 0x2A, kind 1, level 3", 0x2A, kIn, 0x1, 10, 0, 0x800E7A48},
        {"action 0x2A, kind 0x200, level 0", 0x2A, kIn, 0x200, 200, 0, 0x800E7A4C},
        {"action 0x2A, kind 4", 0x2A, kIn, 0x4, 200, 0, 0x800E7A5C},
        {"action 0x2A, kind 0x80", 0x2A, kIn, 0x80, 200, 0, 0x800E7A60},
        {"action 0x29, kind 1, level 1: 6 bytes a level", 0x29, kIn, 0x1, 150, 0, 0x800E7A6A},
        {"action 0x29, kind 1, level 4", 0x29, kIn, 0x1, 0, 0, 0x800E7A7C},
        {"action 0x29, kind 2, level 2", 0x29, kIn, 0x2, 100, 0, 0x800E7A84},
        {"action 0x29, kind 4", 0x29, kIn, 0x4, 200, 0, 0x800E7A8C},
        {"action 0x29, kind 0x20", 0x29, kIn, 0x20, 200, 0, 0x800E7A90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defender(c.action, c.flags_b);
        // Written after defender(), which sets the streak to 0.
        write(ram, d, R::hit_streak, c.streak);
        health = c.health;
        weights({{c.row, {1000}}});
        draws({500});
        // 0x206 joins kinds 2, 4 and 0x200, whose strength is one above the weight's position; the
        // marker at position 0 therefore gives them 0x4000 and the others 0x2000.
        const bool plus_one = (c.kind & 0x206) != 0;
        EXPECT_EQ(hit(c.kind), c.kind | (plus_one ? 0x4000u : 0x2000u));
        EXPECT_TRUE(reacts());
    }
}

// The draw is compared with the running sum of the weights, here 300, 500, 600 and 1000. Draw 501
// is above 300 and 500 but not above 600, so it stops at the third weight: strength 2, bit 0x8000.
// Kind 2 raises that to 3, and a strength of 3 adds no bit at all, though the defender still
// reacts.
TEST_F(HitReaction, TheDrawWalksTheRowAndADrawEqualToAWeightStopsThere) {
    struct Case {
        uint32_t kind;
        int16_t draw;
        uint32_t strength;
    };
    const Case cases[] = {
        {0x1, 0, 0x2000},   {0x1, 300, 0x2000}, {0x1, 301, 0x4000}, {0x1, 500, 0x4000}, {0x1, 501, 0x8000},
        {0x1, 600, 0x8000}, {0x1, 601, 0},      {0x1, 999, 0},      {0x2, 300, 0x4000}, {0x2, 301, 0x8000},
        {0x2, 500, 0x8000}, {0x2, 501, 0},      {0x2, 999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " draw " + std::to_string(c.draw));
        defender(kStanding);
        // The same four weights stand at the level 0 rows of both kinds, so the results differ
        // only by the extra strength of kind 2.
        weights({{0x800E79BC, {300, 200, 100, 400}}, {0x800E79FC, {300, 200, 100, 400}}});
        draws({c.draw});
        EXPECT_EQ(hit(c.kind), c.kind | c.strength);
        EXPECT_TRUE(reacts());
    }
}

// Kind 1 gives 0x80000 for draws up to 700 and 0x100000 above. Kind 0x20 still gets 0x80000 at
// 800, and kind 0x40 at 801 gets 0x200000. Kinds with an empty draw list have a fixed result and
// must not touch the generator.
TEST_F(HitReaction, ALyingDefenderDrawsWhetherTheHitLiftsIt) {
    struct Case {
        uint32_t kind;
        std::vector<int16_t> draw;
        uint32_t added;
    };
    const Case cases[] = {
        {0x1, {700}, 0x80000}, {0x1, {701}, 0x100000}, {0x20, {800}, 0x80000}, {0x40, {801}, 0x200000},
        {0x80, {0}, 0x80000},  {0x2, {}, 0x100000},    {0x4, {}, 0x100000},    {0x200, {}, 0x100000},
        {0x8, {}, 0x200000},   {0x10, {}, 0x200000},   {0x100, {}, 0x100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        defender(kStanding, kLying);
        // A value other than 0, so that both an increment and a reset would be noticed.
        write(ram, d, R::hit_streak, uint8_t{2});
        draws(c.draw);
        EXPECT_EQ(hit(c.kind), c.kind | c.added);
        // The size of the list is the expected number of draws, either 0 or 1.
        EXPECT_EQ(library_calls, c.draw.size());
        EXPECT_TRUE(reacts());
        // No knock-out test, no streak.
        EXPECT_EQ(read(ram, d, R::hit_streak), 2);
    }
}

TEST_F(HitReaction, TheHeightClassAndTheSideAddTheirBits) {
    // Indexed by the height class in parameter_d: 0 and 1 share a bit, 2 and 5 share one, 3 and 4
    // share one, and 6 and 7 add nothing.
    const uint32_t heights[] = {0x800000, 0x800000, 0x1000000, 0x2000000, 0x2000000, 0x1000000, 0, 0};
    for (uint8_t h = 0; h < 8; h++) {
        SCOPED_TRACE(int{h});
        defender(kStanding);
        write(ram, R::move.at(a), MoveParameters::parameter_d, h);
        // Kind 0x10 suits this check because its strength bit 0x8000 is fixed, leaving the height
        // as the only thing that varies.
        EXPECT_EQ(hit(0x10), 0x10 | 0x8000 | heights[h]);
    }
    // From behind: kind 8 is no front strike and takes strength 2.
    defender(kStanding);
    write(ram, d, R::heading, int32_t{kAwayFromAttacker});
    // The loop left height class 7 in place, so no height bit is expected here; 0x800 is the bit
    // for a strike from behind.
    EXPECT_EQ(hit(0x8), 0x8 | 0x800 | 0x8000);
    EXPECT_NE(read(ram, d, R::flags_b) & kOutsideFront, 0u);
}

// Three outcomes are told apart. Six actions only receive mark 0x10, on the defender or on the
// participant it is linked to. Actions 0x33 and 0x34 react like any other. Action 0x66 takes mark
// 0x4, the link to participant 0 and the bare kind in its word, but keeps its action.
TEST_F(HitReaction, APairedDefenderIsOnlyMarked) {
    struct Case {
        int16_t action;
        uint32_t marked; // 0: none, 1: the defender, 3: its linked participant
        int16_t mark;
        bool reacts;
    };
    const Case cases[] = {
        {0x31, 1, 0x10, false}, {0x35, 1, 0x10, false}, {0x37, 1, 0x10, false},
        {0x32, 3, 0x10, false}, {0x36, 3, 0x10, false}, {0x38, 3, 0x10, false},
        {0x33, 0, 0, true},     {0x34, 0, 0, true},     {0x66, 1, 0x4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        defender(c.action);
        // Starts with another bit set: 0x110 afterwards shows that the mark is added to the word
        // and does not replace it.
        write(ram, record(3), R::action_scratch, int16_t{0x100});
        // Set again for each case, because even a hit that only marks clears the striker's streak.
        write(ram, a, R::hit_streak, uint8_t{2});
        hit(0x10);
        EXPECT_EQ(read(ram, a, R::hit_streak), 0);
        EXPECT_EQ(read(ram, d, R::first_link), 0);
        EXPECT_EQ(read(ram, d, R::action), c.reacts ? kReaction : c.action);
        EXPECT_EQ(read(ram, d, R::action_scratch), c.marked == 1 ? c.mark : 0);
        EXPECT_EQ(read(ram, record(3), R::action_scratch), c.marked == 3 ? 0x110 : 0x100);
        // Only the mark: no link to the attacker, no reaction word.
        const bool marked_only = c.action != 0x66 && !c.reacts;
        EXPECT_EQ(read(ram, d, R::opponent), marked_only ? 3 : 0);
        // A reaction to kind 0x10 carries its fixed 0x8000, giving 0x8010; action 0x66 stores 0x10
        // alone.
        EXPECT_EQ(read(ram, d, R::hit_descriptor), marked_only ? 0u : c.reacts ? 0x8010u : 0x10u);
    }
}

TEST_F(HitReaction, TheDefendersOwnActionAddsToOrEndsTheReaction) {
    struct Case {
        const char* what;
        int16_t action, step;
        bool behind;
        uint32_t kind;
        int16_t action_after;
        uint32_t word;
    };
    // Lying action 0x13 takes its special bits only at step 3; at step 2 it reacts in the ordinary
    // way. A guard hit from the front goes from 0x39 to 0x3A, or stays in 0x3A, with just the kind
    // in its word. A hit from behind or of kind 0x200 gets through either guard state to action
    // 0x24.
    const Case cases[] = {
        {"lying at step 3", 0x13, 3, false, 0x80, 0x24, 0x80 | 0x1000 | 0x40000},
        {"lying at step 3, kind 0x10", 0x13, 3, false, 0x10, 0x24, 0x10 | 0x1000 | 0x20000},
        {"lying at step 2", 0x13, 2, false, 0x10, 0x24, 0x10 | 0x8000},
        {"guard from behind", 0x39, 0, true, 0x10, 0x24, 0x10 | 0x800 | 0x8000},
        {"guard from the front, no reversal", 0x39, 0, false, 0x10, 0x3A, 0x10},
        {"guard passed by kind 0x200", 0x39, 0, false, 0x200, 0x24, 0x200 | 0x4000},
        {"broken guard from the front", 0x3A, 0, false, 0x10, 0x3A, 0x10},
        {"broken guard from behind", 0x3A, 0, true, 0x10, 0x24, 0x10 | 0x800 | 0x8000},
        {"broken guard, kind 0x200", 0x3A, 0, false, 0x200, 0x24, 0x200 | 0x4000},
    };
    // Not a strike a guard reverses.
    write(ram, a, R::action, int16_t{0x10});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        defender(c.action);
        write(ram, d, R::step, c.step);
        if (c.behind) {
            write(ram, d, R::heading, int32_t{kAwayFromAttacker});
        }
        // The marker serves the two kind 0x200 cases, which draw at this row and get 0x4000.
        weights({{0x800E79FC, {1000}}});
        draws({500});
        EXPECT_EQ(hit(c.kind), c.word);
        EXPECT_EQ(read(ram, d, R::action), c.action_after);
    }
    // Action 0x16 costs 10 of the meter.
    defender(0x16);
    // Written after defender(), and large enough for the cost of 10 to show as 40.
    write(ram, d, R::meter, int16_t{50});
    hit(0x10);
    EXPECT_EQ(read(ram, d, R::meter), 40);
    EXPECT_TRUE(reacts());
}

// In action 0x29 with mark 2 and situation 15 passing, a reversal ends the
// hit; any of the three missing, the hit reacts.
TEST_F(HitReaction, InAction29AMarkedDefenderMayReverseTheHit) {
    struct Case {
        int16_t mark;
        bool situation, reversal;
        uint32_t kind;
        bool reacts;
    };
    const Case cases[] = {
        {0x2, true, true, 0x10, false}, {0x2, true, false, 0x10, true}, {0x2, false, true, 0x10, true},
        {0x0, true, true, 0x10, true},  {0x2, true, true, 0x200, true},
    };
    // Index 0 selects the first guard count limit, set to 5 on the next line; with the step
    // counter at 0 the count cannot be what prevents a reversal.
    write(ram, kProfiles.at(1), ProfileBlock::catch_time_index, int8_t{0});
    ram.set_u16(rom::kGuardCountLimits.address, 5);
    write(ram, kProfiles.at(0), ProfileBlock::abilities, 0u);
    for (const Case& c : cases) {
        defender(0x29);
        write(ram, d, R::action_scratch, c.mark);
        write(ram, d, R::step_counter, int16_t{0});
        // Rewritten every time, since a reversal changes the striker's action as well. Standing is
        // not an action that can be reversed.
        write(ram, a, R::action, c.reversal ? kStrike : kStanding);
        situation_passes = c.situation;
        situations.clear();
        hit(c.kind);
        EXPECT_EQ(read(ram, d, R::action), c.reacts ? kReaction : 0x51) << c.mark << c.situation << c.reversal;
        if (c.mark != 0 && c.kind != 0x200) {
            // Situation 15 has to be the first one asked. Only the first entry is compared,
            // because a reversal that follows asks for situation 11 too.
            ASSERT_FALSE(situations.empty());
            EXPECT_EQ(situations[0], 15u);
        }
    }
}

TEST_F(HitReaction, AFifthGroundedHitKeepsTheStreakAtFourUntilSixtyQuietSteps) {
    weights({{0x800E7A10, {1000}}});
    for (int n = 1; n <= 5; n++) {
        // Only the action is restored, not the whole defender, because the streak has to carry
        // over from one hit to the next.
        write(ram, d, R::action, kStanding);
        // A value other than 60, so that every hit is seen to restart the timer, including the
        // fifth, which no longer raises the streak.
        write(ram, kHitStreakTimer.at(1), HalfEntry::value, int16_t{7});
        draws({500});
        hit(0x20);
        EXPECT_EQ(read(ram, d, R::hit_streak), n < 4 ? n : 4) << n;
        EXPECT_EQ(read(ram, kHitStreakTimer.at(1), HalfEntry::value), 60) << n;
    }
    // Sixty calls leave the streak at 4 and the sixty-first clears it, matching the timer value of
    // 60 set by the last hit.
    for (int step = 1; step <= 61; step++) {
        xlate::test::call(func_800CC14C, ram, regs(d, 1));
        EXPECT_EQ(read(ram, d, R::hit_streak), step <= 60 ? 4 : 0) << step;
    }
}

TEST_F(HitReaction, TeamMatesKeepTheirLinkUnderTheTeamsRule) {
    struct Case {
        uint16_t rules;
        uint8_t attacker_partner;
        int8_t opponent_after;
    };
    // The defender is participant 1, so partner 1 makes the two team-mates. Only that together
    // with kTeams keeps the old link to 3; either one alone lets the link move to participant 0.
    // The reaction itself happens in all three cases.
    const Case cases[] = {{kTeams, 1, 3}, {kTeams, 2, 0}, {0, 1, 0}};
    for (const Case& c : cases) {
        defender(kStanding);
        write(ram, kMatchRules.address, MatchRules::type_a, c.rules);
        write(ram, a, R::partner, c.attacker_partner);
        hit(0x10);
        EXPECT_EQ(read(ram, d, R::opponent), c.opponent_after) << c.rules << " " << int{c.attacker_partner};
        EXPECT_TRUE(reacts());
    }
}

// Puts the defender in guard action 0x39 and gives it two different count limits. Index 1 selects
// limit 5 and index 2 selects limit 2, so a count of 3 tells which of the two was applied.
class Reversal : public HitReaction {
protected:
    void SetUp() override {
        HitReaction::SetUp();
        defender(0x39);
        write(ram, kProfiles.at(1), ProfileBlock::catch_time_index, int8_t{1});
        write(ram, kProfiles.at(1), ProfileBlock::second_guard_index, int8_t{2});
        write(ram, kProfiles.at(0), ProfileBlock::abilities, 0u);
        const int16_t limits[3] = {0, 5, 2};
        for (uint32_t g = 0; g < 3; g++) {
            ram.set_u16(rom::kGuardCountLimits.address + 2 * g, static_cast<uint16_t>(limits[g]));
        }
    }
};

// The move's bit goes into paired_move_code before the count is judged, so a refused reversal can
// still leave it there. Moves 120 and 121 are held to the second limit: count 2 passes and count 3
// fails. With ability bit 0x2, move 120 loses its bit and falls under the first limit, where count
// 3 is allowed but needs the chance.
TEST_F(Reversal, TheGuardReversesAStrikeWithinItsCountLimit) {
    struct Case {
        const char* what;
        int16_t attacker_action = kStrike;
        int16_t move = 123;
        int16_t count = 0;
        uint32_t abilities = 0;
        bool chance = false;
        bool behind = false;
        uint16_t rules = 0;
        uint8_t partner = 3;
        // Want.
        bool reversed = true;
        int16_t bits = 0x4;
        uint32_t chances = 0;
    };
    // Count 3 asks for a chance of 500, while counts 0 and 5 pass without one and 6 is refused
    // without one. A strike from behind leaves paired_move_code untouched, whereas a team-mate's
    // strike or an action that cannot be reversed leaves it at 0.
    const Case cases[] = {
        {.what = "move 123"},
        {.what = "action 0x1B", .attacker_action = 0x1B},
        {.what = "action 0x1E", .attacker_action = 0x1E},
        {.what = "action 0x1D", .attacker_action = 0x1D},
        {.what = "action 0x1D of result family 2",
         .attacker_action = 0x1D,
         .abilities = 0x2,
         .reversed = false,
         .bits = 0},
        {.what = "action 0x10", .attacker_action = 0x10, .reversed = false, .bits = 0},
        {.what = "count at the limit", .count = 5},
        {.what = "count above the limit", .count = 6, .reversed = false},
        {.what = "count 3, the chance passing", .count = 3, .chance = true, .chances = 1},
        {.what = "count 3, the chance failing", .count = 3, .reversed = false, .chances = 1},
        {.what = "move 120 takes the second limit", .move = 120, .count = 2, .bits = 0x1},
        {.what = "move 121 above the second limit", .move = 121, .count = 3, .reversed = false, .bits = 0x1},
        {.what = "move 120 of result family 2",
         .move = 120,
         .count = 3,
         .abilities = 0x2,
         .chance = true,
         .bits = 0,
         .chances = 1},
        {.what = "from behind", .behind = true, .reversed = false, .bits = 0x7FFF},
        {.what = "a team-mate", .rules = kTeams, .partner = 0, .reversed = false, .bits = 0},
        {.what = "another team's", .rules = kTeams, .partner = 2},
        {.what = "move 124", .move = 124, .bits = 0x8},
        {.what = "move 125", .move = 125, .bits = 0x10},
        {.what = "move 126", .move = 126, .bits = 0x20},
        {.what = "move 128", .move = 128, .bits = 0x40},
        {.what = "move 5", .move = 5, .bits = 0x100},
        {.what = "move 6", .move = 6, .bits = 0x200},
        {.what = "move 127", .move = 127, .bits = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reversal is called directly here, so the side comes from the flag and not from the
        // heading, which still faces participant 0.
        defender(0x39, c.behind ? kOutsideFront | 0x04 : 0x04);
        // A value that none of the moves produces, so an early return that never writes the field
        // can be recognised.
        write(ram, d, R::paired_move_code, int16_t{0x7FFF});
        write(ram, d, R::step_counter, c.count);
        write(ram, d, R::partner, c.partner);
        write(ram, d, R::first_held, uint8_t{0xFF});
        write(ram, a, R::action, c.attacker_action);
        write(ram, a, R::move_index, c.move);
        write(ram, a, R::flags_b, 0u);
        write(ram, a, R::opponent, int8_t{2});
        write(ram, kProfiles.at(0), ProfileBlock::abilities, c.abilities);
        write(ram, kMatchRules.address, MatchRules::type_a, c.rules);
        chance_passes = c.chance;
        chances.clear();
        // Recorded calls add up over the cases, so each case compares with the count taken just
        // before its own call.
        const size_t sounds = calls_of(kSound).size();
        const uint32_t v0 = xlate::test::call(func_800CB694, ram, regs(d, a)).v0_u32();
        EXPECT_EQ(v0, c.reversed ? 1u : 0u);
        EXPECT_EQ(read(ram, d, R::paired_move_code), c.bits);
        EXPECT_EQ(chances, c.chances == 1 ? std::vector<uint32_t>{500} : std::vector<uint32_t>{});
        EXPECT_EQ(calls_of(kSound).size(), sounds + (c.reversed ? 1u : 0u));
        EXPECT_EQ(read(ram, d, R::action), c.reversed ? 0x51 : 0x39);
        EXPECT_EQ(read(ram, a, R::action), c.reversed ? 0x52 : c.attacker_action);
        if (c.reversed) {
            EXPECT_EQ(calls_of(kSound).back().a0, 1u);
            EXPECT_EQ(calls_of(kSound).back().a1, 0x117u);
            // The reversing defender ends with both of these bits, the reversed striker with
            // 0x2000000 alone.
            EXPECT_EQ(read(ram, d, R::flags_b) & 0x6000000, 0x6000000u);
            EXPECT_EQ(read(ram, a, R::flags_b) & 0x6000000, 0x2000000u);
            EXPECT_EQ(read(ram, d, R::first_held), 0);
            EXPECT_EQ(read(ram, d, R::opponent), 0);
            EXPECT_EQ(read(ram, a, R::opponent), 1);
            EXPECT_EQ(read(ram, a, R::first_link), 1);
        }
    }
}

// This move sends the pair to actions 0x6B and 0x6C in place of 0x51 and 0x52. The earlier contact
// descriptor of 1 is replaced outright, not merged with the new value.
TEST_F(Reversal, Move131TurnsTheReversal) {
    write(ram, a, R::move_index, int16_t{131});
    write(ram, d, R::contact_descriptor, 0x1u);
    EXPECT_EQ(xlate::test::call(func_800CB694, ram, regs(d, a)).v0_u32(), 1u);
    EXPECT_EQ(read(ram, d, R::paired_move_code), 0x80);
    EXPECT_EQ(read(ram, d, R::action), 0x6B);
    EXPECT_EQ(read(ram, a, R::action), 0x6C);
    EXPECT_EQ(read(ram, d, R::contact_descriptor), 0x804000u);
}

// Situation 11 passing adds bit 2 and counts the reversal, unless its move
// set one of 0x17C; a counter at -1 stays there.
TEST_F(Reversal, TheSituationCountsTheReversalsOfSomeMoves) {
    struct Case {
        int16_t move;
        bool situation;
        uint32_t before, after;
        int16_t bits;
    };
    // Move 120 has bit 0x1, and 0x1 & 0x17C is 0, so 7 becomes 8. Move 5 has 0x100, which lies in
    // the mask, so the counter stays at 7 although bit 2 is still added. Move 131 has 0x80, which
    // is outside the mask, and counts.
    const Case cases[] = {
        {6, true, 7, 8, 0x202},  {120, true, 7, 8, 0x3},  {131, true, 7, 8, 0x82},
        {127, true, 7, 8, 0x2},  {5, true, 7, 7, 0x102},  {123, true, 7, 7, 0x6},
        {128, true, 7, 7, 0x42}, {6, false, 7, 7, 0x200}, {6, true, 0xFFFFFFFF, 0xFFFFFFFF, 0x202},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.move) + (c.situation ? " passing" : " failing"));
        // Both participants go back to their starting actions, since the reversal in the case
        // before changed them.
        defender(0x39);
        write(ram, a, R::action, kStrike);
        write(ram, a, R::move_index, c.move);
        write(ram, kMatchStats.at(1), MatchStatsTable::reversals, c.before);
        situation_passes = c.situation;
        situations.clear();
        EXPECT_EQ(xlate::test::call(func_800CB694, ram, regs(d, a)).v0_u32(), 1u);
        EXPECT_EQ(situations, std::vector<uint32_t>{11});
        EXPECT_EQ(read(ram, d, R::paired_move_code), c.bits);
        EXPECT_EQ(read(ram, kMatchStats.at(1), MatchStatsTable::reversals), c.after);
        // The same counter read by its plain address, which ties the table's record layout to the
        // place in memory.
        EXPECT_EQ(xlate::rd_u32(ram.base(), 0x800619B4 + 0x1D0), c.after);
    }
}

// The attacker's bearing from the defender's body centre against the
// defender's heading: a quarter turn or more off sets flags B 0x800000, on
// the negative side flags A 0x20.
TEST_F(HitReaction, TheSideFlagsByTheAttackersBearing) {
    struct Case {
        int32_t heading;
        bool off, negative;
    };
    // The turn is off from 1024 on in either direction, and the sign is independent of that: -1023
    // sets only the flags A bit, 1024 only the flags B bit, and -1024 both.
    const Case cases[] = {{0, false, false}, {1023, false, false}, {1024, true, false}, {2047, true, false},
                          {-1, false, true}, {-1023, false, true}, {-1024, true, true}, {-2047, true, true}};
    // The bearing is taken between the reference body points, so these are the positions that have
    // to be placed.
    const uint32_t dp = R::body_points.at(d, kReferencePoint);
    const uint32_t ap = R::body_points.at(a, kReferencePoint);
    write(ram, dp, BodyPoint::x, 10.0f);
    write(ram, dp, BodyPoint::z, 20.0f);
    write(ram, ap, BodyPoint::x, 10.0f);
    write(ram, ap, BodyPoint::z, 80.0f); // straight along +z: bearing 0
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        write(ram, d, R::heading, c.heading);
        write(ram, d, R::flags_a, 0u);
        // The front bit starts set, so headings within a quarter turn must clear it, and 0x04 must
        // come through unchanged.
        write(ram, d, R::flags_b, kOutsideFront | 0x04);
        xlate::test::call(func_800CBB88, ram, regs(d, a));
        EXPECT_EQ(read(ram, d, R::flags_b), (c.off ? kOutsideFront : 0u) | 0x04);
        EXPECT_EQ(read(ram, d, R::flags_a), c.negative ? kTurnSide : 0u);
    }
}

} // namespace
} // namespace brx::match::test
