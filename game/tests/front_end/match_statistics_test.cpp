// The statistics arithmetic: win-loss recounts, saturating tally additions,
// category sums in 64 bits, thousandths that add up to 1000 with the
// remainder on the first largest, and the pie chart's start angles in the
// order table's order, with the empty chart's two closing angles.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/match_statistics.h"
#include "game/front_end/menu_flow_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using engine::MatchStatsTable;
using engine::WinLossRecord;
using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;

constexpr uint32_t kValues = 0x80130000;
constexpr uint32_t kRecord = 0x80131000;

class MatchStatistics : public ::testing::Test {
protected:
    void SetUp() override { reset_trace(); }
    // Values as 64-bit words at kValues; v0 of the routine.
    uint32_t shares_of(xlate_func_t* routine, const std::vector<uint64_t>& values) {
        // The routines take the values as an array of 64-bit words, 8 bytes apart, with its
        // address in a0 and the count in a1.
        for (uint32_t i = 0; i < values.size(); i++) {
            ram.set_u64(kValues + 8 * i, values[i]);
        }
        return call(routine, ram, regs(kValues, static_cast<uint32_t>(values.size()))).v0_u32();
    }
    std::vector<int32_t> shares(uint32_t n) const {
        std::vector<int32_t> s;
        for (uint32_t i = 0; i < n; i++) {
            s.push_back(read(ram, kRowWords, ChartShares::share, i));
        }
        return s;
    }
    // A chart of n values has one boundary more than values, so callers ask for n + 1, or n + 2
    // for the empty chart.
    std::vector<int32_t> angles(uint32_t n) const {
        std::vector<int32_t> a;
        for (uint32_t i = 0; i < n; i++) {
            a.push_back(read(ram, kChartBoundaries.address, ChartBoundaries::boundary, i));
        }
        return a;
    }
    // Writes only the entries given, so the list must be as long as the chart that is tested with
    // it.
    void order(std::initializer_list<uint8_t> o) {
        uint32_t i = 0;
        for (const uint8_t b : o) {
            ram.set_u8(rom::kPieOrder.address + i++, b);
        }
    }
    xlate::test::Rdram ram;
};

TEST_F(MatchStatistics, SharesAddUpToAThousandWithTheRemainderOnTheFirstLargest) {
    struct Case {
        std::vector<uint64_t> values;
        std::vector<int32_t> shares;
        uint32_t sum;
    };
    // Each share is value * 1000 / sum rounded down, and what is missing to 1000 goes to the first
    // of the largest values. For 1 to 6 the sum is 21 and the shares 47, 95, 142, 190, 238 and 285
    // make 997, so the last becomes 288. With a sum of 0 there is no division and the shares are
    // 0.
    const Case cases[] = {
        {{1, 1, 1}, {334, 333, 333}, 3},
        {{0, 5, 5}, {0, 500, 500}, 10},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{1, 2, 3, 4, 5, 6}, {47, 95, 142, 190, 238, 288}, 21},
        // A counter near the cap times 1000 needs more than 32 bits.
        {{9999999, 1}, {1000, 0}, 10000000},
    };
    for (const Case& c : cases) {
        for (uint32_t i = 0; i < 6; i++) {
            // Old values that no share can have, so a share of 0 must really be written.
            write(ram, kRowWords, ChartShares::share, i, -7);
        }
        EXPECT_EQ(shares_of(func_800B213C, c.values), c.sum);
        EXPECT_EQ(shares(static_cast<uint32_t>(c.values.size())), c.shares) << c.values.size() << " values";
        EXPECT_EQ(read(ram, kMenuInputWords.address, MenuInputWords::share_count),
                  static_cast<int32_t>(c.values.size()));
    }
}

// The 64-bit quotient is 250 * 2^32 + 500 and only its low word is stored. Value 1 gives 2 * 1000
// / 4 = 500 in the ordinary way, so the shares make 1000 and there is no remainder to give out.
TEST_F(MatchStatistics, TheShareOfAValueWithAHighWordIsTheLowWordOfTheUnsignedQuotient) {
    // The sum takes the low words only: 2 + 2; value 0 is 2^32 + 2.
    EXPECT_EQ(shares_of(func_800B213C, {0x100000002ull, 2}), 4u);
    // (2^32 + 2) * 1000 / 4 = 1073741824500; its low word is 500.
    EXPECT_EQ(shares(2), (std::vector<int32_t>{500, 500}));
}

TEST_F(MatchStatistics, AnglesFollowTheOrderTableAndAnEmptyChartClosesTwice) {
    order({2, 0, 1});
    EXPECT_EQ(shares_of(func_800B2404, {250, 250, 500}), 1000u);
    // Value 2 comes first with half the circle, 0 to 180; values 0 and 1 follow with 90 degrees
    // each. The boundaries stand in drawing order, not in the order of the values.
    EXPECT_EQ(angles(4), (std::vector<int32_t>{0, 180, 270, 360}));
    EXPECT_EQ(read(ram, kMenuInputWords.address, MenuInputWords::angle_count), 3);

    order({0, 1, 2, 3, 4, 5});
    EXPECT_EQ(shares_of(func_800B2404, {0, 0, 0, 0, 0, 0}), 0u);
    // Six empty slices leave boundaries 0 to 6 at 0, and one more at index 7 closes the circle at
    // 360.
    EXPECT_EQ(angles(8), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 360}));
}

TEST_F(MatchStatistics, AWinLossRecordRecountsItsTotalAndShare) {
    struct Case {
        uint32_t won, lost, open, total, share;
    };
    // The share is 1000 * won / total, rounded down, with 0 for an empty record. In the last case
    // 5000000000 wraps to 705032704, and divided by 5000000 that gives 141 instead of 1000.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {1, 1, 1, 3, 333},
        {3, 1, 0, 4, 750},
        // The product 1000 x won wraps in 32 bits, as the code multiplies.
        {5000000, 0, 0, 5000000, 141},
    };
    for (const Case& c : cases) {
        write(ram, kRecord, WinLossRecord::counts, 0, c.won);
        write(ram, kRecord, WinLossRecord::counts, 1, c.lost);
        write(ram, kRecord, WinLossRecord::counts, 2, c.open);
        // An old share, so that the record without matches has to write its 0.
        write(ram, kRecord, WinLossRecord::share, 77u);
        call(func_800B1EEC, ram, regs(kRecord));
        EXPECT_EQ(read(ram, kRecord, WinLossRecord::total), c.total);
        EXPECT_EQ(read(ram, kRecord, WinLossRecord::share), c.share) << c.won << "/" << c.total;
    }
}

TEST_F(MatchStatistics, TalliesAddIntoTheSelectedRecordAndSaturateAtSevenDigits) {
    const uint32_t first = kRecordWorkArea.address + RecordWorkArea::tally_1.offset;
    const uint32_t second = kRecordWorkArea.address + RecordWorkArea::tally_2.offset;
    // The routine's first argument picks this source record; its second picks the target, 1 for
    // tally_1 and 0 for tally_2.
    const uint32_t source = engine::kMatchStats.at(2);
    write(ram, source, MatchStatsTable::count, 0, 6000000u);
    write(ram, source, MatchStatsTable::successes, 0, 1u);
    // Pair 57 is the last of the 58, which shows that the loop reaches the end of the table.
    write(ram, source, MatchStatsTable::count, 57, 5u);
    write(ram, source, MatchStatsTable::successes, 57, 1u);
    write(ram, first, MatchStatsTable::count, 0, 6000000u);
    write(ram, first, MatchStatsTable::successes, 0, 9999999u);
    // 9999994 + 5 comes out at the cap exactly, while 6000000 + 6000000 for pair 0 goes past it
    // and is cut to 9999999.
    write(ram, first, MatchStatsTable::count, 57, 9999994u);
    call(func_800B2CC0, ram, regs(2, 1));
    EXPECT_EQ(read(ram, first, MatchStatsTable::count, 0), 9999999u);
    EXPECT_EQ(read(ram, first, MatchStatsTable::successes, 0), 9999999u);
    EXPECT_EQ(read(ram, first, MatchStatsTable::count, 57), 9999999u);
    EXPECT_EQ(read(ram, first, MatchStatsTable::successes, 57), 1u);
    // The record that was not selected gets nothing; the second call below checks the same the
    // other way round.
    EXPECT_EQ(read(ram, second, MatchStatsTable::count, 0), 0u);

    call(func_800B2CC0, ram, regs(2, 0));
    EXPECT_EQ(read(ram, second, MatchStatsTable::count, 0), 6000000u);
    EXPECT_EQ(read(ram, second, MatchStatsTable::count, 57), 5u);
    EXPECT_EQ(read(ram, first, MatchStatsTable::count, 57), 9999999u);
}

TEST_F(MatchStatistics, CategorySumsCarryIntoTheHighWordAndCategoryTwoCountsTheSecondMeasure) {
    // Categories 0..5 over pairs 0-1, 2, 3-4, none, 5, 6-57.
    const uint16_t bounds[7] = {0, 2, 3, 5, 5, 6, 58};
    for (uint32_t k = 0; k < 7; k++) {
        ram.set_u16(rom::kCategoryBounds.address + 2 * k, bounds[k]);
    }
    write(ram, kRecord, MatchStatsTable::count, 0, 0xFFFFFFFFu);
    write(ram, kRecord, MatchStatsTable::count, 1, 2u);
    write(ram, kRecord, MatchStatsTable::count, 3, 100u);
    write(ram, kRecord, MatchStatsTable::successes, 3, 7u);
    write(ram, kRecord, MatchStatsTable::successes, 4, 8u);
    write(ram, kRecord, MatchStatsTable::count, 57, 9u);
    // A sum from before in the empty category, which must come out as 0 although no pair is added
    // to it.
    write(ram, kCategorySums.address, CategorySums::sum, 3, uint64_t{55});
    call(func_800B2064, ram, regs(kRecord));
    // Category 0 is 0xFFFFFFFF + 2, which needs the carry. Category 2 adds the successes 7 + 8 and
    // passes over the count of 100.
    const uint64_t want[6] = {0x100000001ull, 0, 15, 0, 0, 9};
    for (uint32_t k = 0; k < 6; k++) {
        EXPECT_EQ(read(ram, kCategorySums.address, CategorySums::sum, k), want[k]) << "category " << k;
    }
    // The address of the record last summed is kept beside the sums.
    EXPECT_EQ(read(ram, kSummedTally), kRecord);
}

// After a match each filled player slot's result goes into its character's
// record, which is recounted; an empty slot (-1) is passed over.
TEST_F(MatchStatistics, EachPlayerSlotsResultIsCountedForItsCharacter) {
    // The character is taken from the record id's low byte here, so 0x0203 counts for character 3.
    on_call(0x80029830, [](uint8_t*, xlate_context* ctx) { ctx->r2 = ctx->r4 & 0xFF; });
    const int32_t ids[] = {0x0203, -1, 0x0105, 0x0107};
    for (uint32_t i = 0; i < 4; i++) {
        write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::record, i, ids[i]);
    }
    write(ram, engine::kGameSetup.address, engine::GameSetupRecord::mode,
          engine::mode(engine::ModeType::single, engine::ModeClass::one_on_one));
    // Side 0 has won: slot 0 gets a win, and the filled slots 2 and 3 each get a loss.
    write(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags, xlate::bits(engine::RuleFlags::won_0));
    // Character 3 starts at 3 won and 1 lost. The new win makes it 4 of 5, a share of 800, which
    // shows that the result is added and not written over.
    write(ram, engine::kWinLoss.at(3), WinLossRecord::counts, 0, 3u);
    write(ram, engine::kWinLoss.at(3), WinLossRecord::counts, 1, 1u);
    call(func_800B1F4C, ram, regs());
    struct Want {
        uint32_t character, total, won, lost, share;
    };
    // Character 1 is in no slot, so its record must stay at zero.
    for (const Want& w : {Want{3, 5, 4, 1, 800}, Want{5, 1, 0, 1, 0}, Want{7, 1, 0, 1, 0}, Want{1, 0, 0, 0, 0}}) {
        const uint32_t e = engine::kWinLoss.at(w.character);
        EXPECT_EQ(read(ram, e, WinLossRecord::total), w.total) << w.character;
        EXPECT_EQ(read(ram, e, WinLossRecord::counts, 0), w.won) << w.character;
        EXPECT_EQ(read(ram, e, WinLossRecord::counts, 1), w.lost) << w.character;
        EXPECT_EQ(read(ram, e, WinLossRecord::share), w.share) << w.character;
    }
}

} // namespace
} // namespace brx::front_end::test
