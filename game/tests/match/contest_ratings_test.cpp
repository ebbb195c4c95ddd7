// The contest ratings of every kind over planted records, and the situation
// chances of every kind over planted threshold tables, profile blocks and
// factors: the chance each kind rolls, or that it returns without a roll.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/match/contest_ratings.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using R = ParticipantRecord;
using P = ProfileBlock;
using xlate::read;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kChance = 0x800A0410;
// On the traced list: its own tests reach it through the lookup.
constexpr uint32_t kSituation = 0x8009EBF0;
// The lowest halfword there is. As a table's last threshold it catches every key, so a search over
// a well-formed table ends there at the latest.
constexpr int16_t kBelowAll = -32768;

// The defaults are the baseline of every case, and a row names only what it changes. Being full is
// a flag of its own: setting it leaves the meter at 40.
struct Condition {
    int16_t meter = 40, health = 100, ceiling = 100, other_meter = 100;
    bool full = false;
};

// The chance function is replaced by one that records what it was asked to roll, so the tests
// compare the computed chance and no random draw takes part.
class ContestRatings : public MatchFixture {
protected:
    void SetUp() override {
        map();
        p = brx::test::write_participant(ram, {.index = 0, .opponent = 1});
        o = brx::test::write_participant(ram, {.index = 1, .opponent = 0});
        on_call(kChance, [this](uint8_t*, xlate_context* ctx) {
            // The argument is kept as a signed halfword, which is how an overflowed 0x7FFFFFFF
            // shows up as -1. The answer is always success, so a result of 1 proves that the
            // roll's outcome was passed on.
            rolled.push_back(static_cast<int16_t>(ctx->r4));
            ctx->r2 = 1;
        });
    }
    // Writes through both p and o, so both must point at records when it is called. flags_b is
    // replaced whole, which clears a full flag left by an earlier case.
    void set(const Condition& c) {
        write(ram, p, R::meter, c.meter);
        write(ram, p, R::health, c.health);
        write(ram, p, R::health_ceiling, c.ceiling);
        write(ram, o, R::meter, c.other_meter);
        write(ram, p, R::flags_b, c.full ? xlate::bits(FlagsB::meter_full) : 0u);
    }
    int32_t rating(int16_t kind) {
        return xlate::test::call(func_8009E6C4, ram, regs(p, o, static_cast<uint32_t>(kind))).v0_s32();
    }
    // The chance the kind rolled, or nothing when it returned without one.
    std::optional<int16_t> rolled_chance(int16_t kind) {
        // Clearing first keeps an earlier roll from being taken for this one. A kind that returns
        // without rolling must give 0, and one that rolls must do so once and return the stub's 1.
        rolled.clear();
        const uint32_t v0 =
            xlate::test::call(xlate::get_function(kSituation), ram, regs(p, o, static_cast<uint32_t>(kind))).v0_u32();
        EXPECT_LE(rolled.size(), 1u);
        if (rolled.empty()) {
            EXPECT_EQ(v0, 0u);
            return std::nullopt;
        }
        EXPECT_EQ(v0, 1u);
        return rolled.back();
    }
    // Three entries: thresholds 80, 50 and below every key.
    void short_table(const rom::RomData& t, int16_t base) {
        // An entry is a threshold halfword followed by a chance halfword. With base 10 the chances
        // are 11, 12 and 13: a key of 60 misses 80, meets 50 and gives 12.
        const int16_t thresholds[] = {80, 50, kBelowAll};
        for (int k = 0; k < 3; k++) {
            ram.set_u16(t.address + 4 * k, static_cast<uint16_t>(thresholds[k]));
            ram.set_u16(t.address + 4 * k + 2, static_cast<uint16_t>(base + k + 1));
        }
    }
    // An entry is 8 bytes: a threshold halfword, an unused halfword and a float chance. The last
    // chance given always gets the lowest threshold, so two chances make a table of 80 and
    // everything below.
    void long_table(const rom::RomData& t, std::vector<float> chances) {
        const int16_t thresholds[] = {80, 50, kBelowAll};
        for (uint32_t k = 0; k < chances.size(); k++) {
            const int16_t threshold = k + 1 == chances.size() ? kBelowAll : thresholds[k];
            ram.set_u16(t.address + 8 * k, static_cast<uint16_t>(threshold));
            // Junk in the unused halfword, so that a read of it would spoil the result.
            ram.set_u16(t.address + 8 * k + 2, 0xDEAD);
            ram.set_f32(t.address + 8 * k + 4, chances[k]);
        }
    }
    // The five doubles lie one after another and belong to kinds 4, 6, 8, 10 and 14, after which
    // the parameters are named.
    void factors(double d4, double d6, double d8, double d10, double d14) {
        const double d[] = {d4, d6, d8, d10, d14};
        for (uint32_t k = 0; k < 5; k++) {
            ram.set_f64(rom::kSituationFactors.address + 8 * k, d[k]);
        }
    }
    // Writes all four values through the record's profile pointer, so passing 0 also clears what
    // an earlier case left.
    void profile(uint32_t record, int8_t v0, int8_t v10, int8_t v17, int8_t v1b) {
        const uint32_t block = read(ram, record, R::profile);
        write(ram, block, P::contest_value_0, v0);
        write(ram, block, P::contest_value_10, v10);
        write(ram, block, P::contest_value_17, v17);
        write(ram, block, P::contest_value_1b, v1b);
    }

    uint32_t p = 0, o = 0;
    std::vector<int16_t> rolled;
};

TEST_F(ContestRatings, RatingsByKind) {
    write(ram, kLastHitAmount.at(0), HalfEntry::value, int16_t{10});
    write(ram, kContestCounters0.at(0), HalfEntry::value, int16_t{20});
    write(ram, p, R::down_counter, int16_t{1});
    struct Case {
        const char* name;
        int16_t kind;
        Condition c;
        int32_t want;
    };
    // Rows at kind 1 pin its branches. At meter 89 the sum is 135 + 60 - (31 + 44) = 120 and
    // stands, while the same 120 at meter 95 is cut to 87. When full, the ceiling of 70 replaces
    // the health of 10: 195 - (70 + 25) = 100, where the health would give 160. The negative rows
    // show a rating held at 0.
    const Case cases[] = {
        {"kind 0", 0, {}, (30 + 200) - 140 / 2 - 60},
        {"kind 0 full", 0, {.full = true}, 0},
        // (100 / 4 + 110) + 60 - (28 + 95 / 2) = 120, and the meter is 90 or more.
        {"kind 1 raw 120 at meter 95", 1, {.meter = 95, .health = 28, .ceiling = 28}, 87},
        {"kind 1 raw 120 at meter 89", 1, {.meter = 89, .health = 31, .ceiling = 31}, 120},
        {"kind 1 full rates with the ceiling", 1, {.meter = 50, .health = 10, .ceiling = 70, .full = true}, 100},
        {"kind 2", 2, {}, 100 - 20 - 25},
        {"kind 2 negative", 2, {.meter = 100, .health = 400, .ceiling = 400}, 0},
        {"kind 3", 3, {}, ((50 + 300) - (100 + 10)) / 2},
        {"kind 3 full", 3, {.full = true}, 60},
        {"kind 4", 4, {}, 180 - 20 - 25},
        {"kind 4 full", 4, {.full = true}, 0},
        {"kind 5", 5, {}, 120},
        {"kind 5 full", 5, {.full = true}, 0},
        {"kind 6", 6, {.other_meter = 1}, ((0 + 300) - 110) / 2},
        {"kind 6 full", 6, {.full = true}, 0},
        {"kind 3 negative", 3, {.meter = 100, .health = 600, .ceiling = 600, .other_meter = 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(c.c);
        EXPECT_EQ(rating(c.kind), c.want);
    }
}

// The kinds that rate P alone read nothing of O: the struggles of the
// ground, edge and corner handlers pass no O at all (0).
TEST_F(ContestRatings, KindsThatRateAloneTakeNoOther) {
    set({});
    for (const int16_t kind : {0, 2, 4}) {
        SCOPED_TRACE(kind);
        const int32_t with_other = rating(kind);
        EXPECT_EQ(xlate::test::call(func_8009E6C4, ram, regs(p, 0, static_cast<uint32_t>(kind))).v0_s32(), with_other);
    }
}

TEST_F(ContestRatings, KindFourRatesZeroWhenTheOutsideCountIsNearlyOut) {
    set({});
    struct Case {
        uint8_t choice;
        int8_t left;
        int32_t want;
    };
    // The count matters only when the choice is not 0: with choice 0 even a count of 0 keeps the
    // full 180 - 20 - 25 = 135. Otherwise 6 left still rates and 5 left gives 0.
    for (const Case c : {Case{0, 0, 135}, Case{1, 6, 135}, Case{1, 5, 0}, Case{3, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.choice) + " with " + std::to_string(c.left) + " left");
        write(ram, engine::kMatchRules.address, engine::MatchRules::outside_count, c.choice);
        write(ram, kMatchGlobals.address, MatchGlobals::outside_counts_left, c.left);
        EXPECT_EQ(rating(4), c.want);
    }
}

TEST_F(ContestRatings, TableChancesByKind) {
    // Each base is ten times its kind, so an expected chance names both the table and the entry:
    // 43 is the third entry of kind 3.
    short_table(rom::kSituationKind0, 10);
    short_table(rom::kSituationKind1, 20);
    short_table(rom::kSituationKind3, 40);
    short_table(rom::kSituationKind11, 110);
    short_table(rom::kSituationKind13, 130);
    short_table(rom::kSituationKind15, 150);
    // The fractions check that a float chance is truncated, not rounded: 32.5 rolls 32 and 71.75
    // rolls 71.
    long_table(rom::kSituationKind2, {31.9f, 32.5f, 33.0f});
    long_table(rom::kSituationKind7, {71.75f, 72.0f, 73.0f});
    long_table(rom::kSituationKind9, {91.0f, 92.5f, 93.0f});
    // 55 falls in the second entry while the meter of 90 in the kind 15 row would fall in the
    // first, so 152 proves that the countdown is the key.
    write(ram, p, R::struggle_countdown, int16_t{55});
    struct Case {
        const char* name;
        int16_t kind;
        Condition c;
        std::optional<int16_t> want;
    };
    // A key equal to a threshold meets it, as 80 does for kind 1. Where a kind could confuse two
    // values, the row sets them to different entries: kind 7 while full has health 10 and ceiling
    // 90, and only the ceiling leads to 71.
    const Case cases[] = {
        {"kind 0 between thresholds", 0, {.meter = 60}, 12},
        {"kind 1 at a threshold", 1, {.meter = 80}, 21},
        {"kind 3 below the last threshold", 3, {.meter = 10}, 43},
        {"kind 11", 11, {.meter = 0}, 113},
        {"kind 13", 13, {.meter = 90}, 131},
        {"kind 15 by the countdown", 15, {.meter = 90}, 152},
        {"kind 2 by the health value", 2, {.meter = 90, .health = 60, .ceiling = 60}, 32},
        {"kind 2 full", 2, {.health = 100, .ceiling = 10, .full = true}, std::nullopt},
        {"kind 7 by the ceiling while full", 7, {.health = 10, .ceiling = 90, .full = true}, 71},
        {"kind 9 by the meter", 9, {.meter = 50, .health = 90}, 92},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(c.c);
        EXPECT_EQ(rolled_chance(c.kind), c.want);
    }
    // Callers that have no opponent pass 0; a kind of the participant's own
    // values needs none.
    set({.meter = 90});
    // This has to follow set(), which writes O's meter through o. From here on rolled_chance
    // passes 0 as the opponent.
    o = 0;
    EXPECT_EQ(rolled_chance(13), 131);
    EXPECT_EQ(rolled_chance(0), 11);
}

TEST_F(ContestRatings, AChanceAboveAThousandIsHeld) {
    // As a signed halfword 0x8000 is the lowest threshold, so the first entry matches whatever the
    // meter is.
    ram.set_u16(rom::kSituationKind0.address, 0x8000);
    ram.set_u16(rom::kSituationKind0.address + 2, 1500);
    set({});
    EXPECT_EQ(rolled_chance(0), 1000);
}

// The reciprocal forms in the game's precision: 1 / 49 in double times 196
// truncates to 3, not 4; kind 8's single-precision 1 / 49.0f times 245 to 4,
// not 5. A v of 0 gives the console's 0x7FFFFFFF, -1 as a halfword.
TEST_F(ContestRatings, ReciprocalChances) {
    factors(800.0, 1000.0, 245.0, 300.0, 2000.0);
    // Halfword 2 of the terms, which the kind 6 row selects with its profile value of 2: 1000 / 4
    // = 250.
    ram.set_u16(rom::kSituationProfileTerms.address + 4, 4);
    write(ram, kContestCounters2.at(0), HalfEntry::value, int16_t{1});
    long_table(rom::kSituationKind8, {49.0f, 0.0f}); // at 80 and up, below
    write(ram, R::move.at(p), MoveParameters::situation_level_1, uint8_t{3});
    struct Case {
        const char* name;
        int16_t kind;
        Condition c;
        int8_t v0, v10, v1b;
        std::optional<int16_t> want;
    };
    // For kind 10, v is 3 less P's value: 300 / 3 = 100, 300 / 1 = 300, and at 3 the division by 0
    // gives -1. For kind 14, v is a tenth of the health plus a tenth of the meter plus 1: 10 + 9 +
    // 1 = 20 gives 2000 / 20 = 100. With 9 and 9 both tenths truncate to 0, so v is 1 and the 2000
    // is held at 1000.
    const Case cases[] = {
        // 15 - 2 - 3 - 60 / 30 = 8, the meter of O's opponent, P.
        {"kind 4", 4, {.meter = 60}, 2, 0, 0, 100},
        {"kind 4 with v 1", 4, {.meter = 60}, 9, 0, 0, 800},
        {"kind 4 with v 0", 4, {.meter = 60}, 10, 0, 0, -1},
        {"kind 6", 6, {}, 0, 0, 2, 250},
        {"kind 10 with v 3", 10, {}, 0, 0, 0, 100},
        {"kind 10 with v 1", 10, {}, 0, 2, 0, 300},
        {"kind 10 with v 0", 10, {}, 0, 3, 0, -1},
        {"kind 14", 14, {.meter = 90, .health = 100, .ceiling = 100}, 0, 0, 0, 100},
        {"kind 14 with v 1, held", 14, {.meter = 9, .health = 9, .ceiling = 9}, 0, 0, 0, 1000},
        {"kind 8, x 1 over f 49", 8, {.meter = 60, .health = 90, .ceiling = 90}, 0, 0, 0, 4},
        {"kind 8, x 2 over f 0", 8, {.meter = 20, .health = 10, .ceiling = 10}, 0, 0, 0, -1},
        {"kind 8, 0 over 0", 8, {.meter = 100, .health = 10, .ceiling = 10}, 0, 0, 0, -1},
        {"kind 8 full", 8, {.meter = 20, .full = true}, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(c.c);
        // Kind 4 takes its profile value from O, while kinds 6 and 10 take theirs from P, so each
        // is planted on its own side and the other side is zeroed.
        profile(o, c.v0, 0, 0, 0);
        profile(p, 0, c.v10, 0, c.v1b);
        EXPECT_EQ(rolled_chance(c.kind), c.want);
    }
    // Only the last factor matters here. 196 / 49 is exactly 4, so a result of 3 shows that the
    // reciprocal is formed first and then multiplied.
    factors(800.0, 1000.0, 245.0, 300.0, 196.0);
    set({.meter = 80, .health = 400, .ceiling = 400}); // 40 + 8 + 1
    EXPECT_EQ(rolled_chance(14), 3);
}

TEST_F(ContestRatings, KindFiveByLevelDoubledWhenFull) {
    // Level 3 selects the float at byte 12. The chance is truncated before it is doubled: 44.9
    // becomes 44 and then 88, where doubling first would give 89.
    ram.set_f32(rom::kSituationLevelChances.address + 12, 44.9f);
    write(ram, R::move.at(p), MoveParameters::situation_level_2, uint8_t{3});
    set({});
    EXPECT_EQ(rolled_chance(5), 44);
    set({.full = true});
    EXPECT_EQ(rolled_chance(5), 88);
}

// Row r + 1 of the difference of the two values divided by 3 each, row 0
// when O's is the lower; a full participant always succeeds.
TEST_F(ContestRatings, KindTwelveRowsByTheProfileValues) {
    // A row is 20 bytes, room for five entries, of which two are planted. The chance spells out
    // row and entry: 231 is row 3 at a health of 50 or more, and 212 is row 1 below that.
    for (int16_t row = 0; row < 5; row++) {
        const uint32_t at = rom::kSituationKind12Rows.address + 20 * row;
        ram.set_u16(at, 50);
        ram.set_u16(at + 2, static_cast<uint16_t>(200 + 10 * row + 1));
        ram.set_u16(at + 4, static_cast<uint16_t>(kBelowAll));
        ram.set_u16(at + 6, static_cast<uint16_t>(200 + 10 * row + 2));
    }
    struct Case {
        int8_t mine, theirs;
        int16_t health;
        int16_t want;
    };
    // 127 / 3 gives row 43: the last of the five.
    const Case cases[] = {{6, 6, 60, 211},  {6, 8, 60, 211}, {6, 3, 60, 201},  {6, 12, 60, 231},
                          {-4, 0, 60, 221}, {6, 6, 10, 212}, {0, 127, 60, 241}};
    // For 6 against 12 the row is 12 / 3 - 6 / 3 + 1 = 3. The division truncates toward 0: -4 / 3
    // is -1, so -4 against 0 gives row 2 and 221, where rounding down would give row 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mine) + " against " + std::to_string(c.theirs));
        set({.health = c.health, .ceiling = c.health});
        profile(p, 0, 0, c.mine, 0);
        profile(o, 0, 0, c.theirs, 0);
        EXPECT_EQ(rolled_chance(12), c.want);
    }
    set({.full = true});
    EXPECT_EQ(rolled_chance(12), 1000);
}

// Damaged tables: a search that finds no threshold at or below its key, or
// an index past the table, takes the table's last entry. Each row plants a
// different value in the word the read would reach beyond (or before) it.
TEST_F(ContestRatings, ReadsOfDamagedTablesStopAtTheirLastEntry) {
    // Fills the whole table with thresholds above the keys used here and numbers the entries, so
    // the expected chance is the last entry's number: 6 for kind 0, and 71 + 3 = 74 for the floats
    // of kind 7.
    const auto all_above = [&](const rom::RomData& t, bool floats) {
        for (uint32_t k = 0; k < t.count; k++) {
            const uint32_t at = t.address + t.element_size * k;
            ram.set_u16(at, 100);
            if (floats) {
                ram.set_f32(at + 4, 71.0f + static_cast<float>(k));
            } else {
                ram.set_u16(at + 2, static_cast<uint16_t>(k + 1));
            }
        }
        // The entry just past the end would match every key. A search running on would stop there
        // and roll 999 or 99 instead of the last entry's chance.
        const uint32_t next = t.address + t.element_size * t.count;
        ram.set_u16(next, static_cast<uint16_t>(kBelowAll));
        floats ? ram.set_f32(next + 4, 99.0f) : ram.set_u16(next + 2, 999);
    };
    // Byte 20 is entry 5, the last of six, and byte 24 is the word after it. Levels 6 and 255 must
    // both give the 55 of the last entry.
    const auto level = [&](uint8_t level) {
        ram.set_f32(rom::kSituationLevelChances.address + 20, 55.5f);
        ram.set_f32(rom::kSituationLevelChances.address + 24, 99.0f);
        write(ram, R::move.at(p), MoveParameters::situation_level_2, level);
    };
    // Halfword 3 is the last of the four terms and holds 4, which gives 1000 / 4 = 250. The
    // halfwords on either side of the table hold 8, so reading index 4 or -1 directly would give
    // another chance.
    const auto term = [&](int8_t b) {
        factors(0.0, 1000.0, 0.0, 0.0, 0.0);
        write(ram, kContestCounters2.at(0), HalfEntry::value, int16_t{1});
        ram.set_u16(rom::kSituationProfileTerms.address + 6, 4);
        ram.set_u16(rom::kSituationProfileTerms.address + 8, 8);
        ram.set_u16(rom::kSituationProfileTerms.address - 2, 8);
        profile(p, 0, 0, 0, b);
    };
    struct Case {
        const char* name;
        std::function<void()> plant;
        int16_t kind;
        int16_t want;
    };
    const Case cases[] = {
        {"short table, every threshold above", [&] { all_above(rom::kSituationKind0, false); }, 0, 6},
        {"long table, every threshold above", [&] { all_above(rom::kSituationKind7, true); }, 7, 74},
        {"kind 12 row 1, every threshold above",
         [&] {
             // The word after row 1 is the first entry of row 2, so a search that ignored the
             // row's end would run on into it and roll 999.
             const uint32_t row = rom::kSituationKind12Rows.address + 20;
             for (uint32_t k = 0; k < 5; k++) {
                 ram.set_u16(row + 4 * k, 100);
                 ram.set_u16(row + 4 * k + 2, static_cast<uint16_t>(k + 1));
             }
             ram.set_u16(row + 20, static_cast<uint16_t>(kBelowAll));
             ram.set_u16(row + 22, 999);
         },
         12, 5},
        {"kind 5 level 6 of six", [&] { level(6); }, 5, 55},
        {"kind 5 level 255", [&] { level(255); }, 5, 55},
        {"kind 6 term 4 of four", [&] { term(4); }, 6, 250},
        {"kind 6 term -1", [&] { term(-1); }, 6, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from the fixture's set-up again, since the plants before it damage
        // tables and profile values.
        SetUp();
        set({.meter = 40, .health = 60, .ceiling = 60});
        // Equal profile values put kind 12 on row 1, the one its plant damages. This must come
        // before the plant, because the kind 6 plant writes P's profile value itself.
        profile(p, 0, 0, 0, 0);
        profile(o, 0, 0, 0, 0);
        c.plant();
        EXPECT_EQ(rolled_chance(c.kind), c.want);
    }
}

} // namespace
} // namespace brx::match::test
