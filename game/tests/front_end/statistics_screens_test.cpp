// The statistics screens' fills: a category's items with their ratios,
// shares and scroll range (none, eight, and more than the block holds), the
// profile overview with a total of 0, the counter groups, and the ranking,
// whose equal keys keep the roster order and whose list stops at 44.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/engine/hand_over_records.h"
#include "game/engine/roster_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/statistics_screens.h"
#include "menu_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using engine::MatchStatsTable;
using engine::WinLossRecord;
using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;

// The records lie end to end from here and kRecordArray holds their addresses. The largest roster
// a test builds has 45, so a record may take at most 0x8000 / 45 = 728 bytes before the two areas
// overlap.
constexpr uint32_t kRosterRecords = 0x80320000;
constexpr uint32_t kRecordArray = 0x80328000;
// As an int32_t this is 43981, far outside the per mille range of the ratios and shares, so a word
// that still holds it has not been written.
constexpr uint16_t kUntouched = 0xABCD;

// Each test writes its input straight into the emulated memory, calls a fill by its address, and
// reads back the screen elements and the shared word blocks. The blocks overlap in use: kRowWords
// takes the six category shares and then the items, and kStatisticsWords takes the pair copies,
// the overview's words or the ranking, so a result has to be read before the next fill.
class StatisticsScreens : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // A page with a count of 0 lists nobody, so a ranking sees just the characters that
        // roster() later puts on page 0.
        for (uint32_t p = 0; p < engine::kRosterPages.count; p++) {
            write(ram, engine::kRosterPages.at(p), engine::RosterPage::count, 0u);
        }
    }
    // Entry c is the first pair of category c and entry c + 1 its end, exclusive, so the six
    // categories need seven entries.
    void bounds(std::initializer_list<uint16_t> b) {
        uint32_t k = 0;
        for (const uint16_t v : b) {
            ram.set_u16(rom::kCategoryBounds.address + 2 * k++, v);
        }
    }
    uint16_t value(uint32_t s, uint32_t k) const { return read(ram, element(s, k), ScreenElement::value); }
    uint16_t type(uint32_t s, uint32_t k) const { return read(ram, element(s, k), ScreenElement::type); }
    // Signed, because a category with fewer than six items gives a negative length.
    int32_t list_length() const { return read(ram, kMenuInputWords.address, MenuInputWords::list_length); }
    // Category 1 over the pairs from 2 of the tally at `tally`, n items.
    void fill_category(uint32_t tally, uint16_t n) {
        // With n = 8 category 0 has pairs 0 and 1, category 1 has 2 to 9, category 2 has 10 to 59,
        // and the others are empty.
        bounds({0, 2, static_cast<uint16_t>(2 + n), 60, 60, 60, 60});
        // The order matters: this call takes the tally's address, while the next gets just the
        // category number. The next also writes its items over the category shares left in
        // kRowWords.
        call(xlate::get_function(0x800B2064), ram, regs(tally));
        call(xlate::get_function(0x800B454C), ram, regs(1));
    }
    // Page 0 lists characters with these numbers.
    void roster(const std::vector<uint8_t>& characters) {
        // The page points to an array of record addresses, not to the records, so both levels have
        // to be written.
        const uint32_t page = engine::kRosterPages.at(0);
        write(ram, page, engine::RosterPage::records, kRecordArray);
        write(ram, page, engine::RosterPage::count, static_cast<uint32_t>(characters.size()));
        for (uint32_t k = 0; k < characters.size(); k++) {
            const uint32_t r = kRosterRecords + engine::RosterRecord::size * k;
            ram.set_u32(kRecordArray + 4 * k, r);
            write(ram, r, engine::RosterRecord::character, characters[k]);
        }
    }
    std::vector<int32_t> ranking() const {
        std::vector<int32_t> out;
        // The list length bounds the read, so comparing the result checks the order and the length
        // together. A length of 0 or less gives an empty vector.
        for (int32_t i = 0; i < list_length(); i++) {
            out.push_back(read(ram, kStatisticsWords, RankingList::character, static_cast<uint32_t>(i)));
        }
        return out;
    }
};

TEST_F(StatisticsScreens, ACategoryOfEightItemsScrollsByTwoAndItsSharesAddUpToAThousand) {
    const uint32_t tally = engine::kMatchStats.at(1);
    // Three equal counts out of 3 give 333 each, and the missing 1 goes to the first, hence 334.
    // The five items with a count of 0 must not be divided by it: their ratio is 0.
    const uint32_t counts[8] = {1, 1, 1, 0, 0, 0, 0, 0};
    for (uint32_t j = 0; j < 8; j++) {
        write(ram, tally, MatchStatsTable::count, 2 + j, counts[j]);
        write(ram, tally, MatchStatsTable::successes, 2 + j, j == 0 ? 1u : 0u);
    }
    fill_category(tally, 8);
    // The length is the number of scroll steps, 8 items less 6.
    EXPECT_EQ(list_length(), 2);
    EXPECT_EQ(type(28, 9), 0x7702);
    EXPECT_EQ(type(28, 8), 0x7107);
    // Elements 1 and 6 fit 0x7402 + k, the first and last of six consecutive rows.
    EXPECT_EQ(type(28, 1), 0x7403);
    EXPECT_EQ(type(28, 6), 0x7408);
    std::vector<int32_t> ratios, shares;
    for (uint32_t j = 0; j < 8; j++) {
        ratios.push_back(read(ram, kRowWords, CategoryItems::ratio, j));
        shares.push_back(read(ram, kRowWords, CategoryItems::share, j));
    }
    EXPECT_EQ(ratios, (std::vector<int32_t>{1000, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(shares, (std::vector<int32_t>{334, 333, 333, 0, 0, 0, 0, 0}));
    // The pair copies start at the category's first pair: index 0 holds tally pair 2, whose
    // successes were set to 1.
    EXPECT_EQ(read(ram, kStatisticsWords, CategoryPairs::second, 0), 1u);
}

TEST_F(StatisticsScreens, AnEmptyCategoryLeavesTheItemsAndScrollsByMinusSix) {
    // The marker goes in before the fill, so an item written for the empty category would show.
    for (uint32_t j = 0; j < 16; j++) {
        write(ram, kRowWords, CategoryItems::ratio, j, int32_t{kUntouched});
    }
    fill_category(engine::kMatchStats.at(0), 0);
    // 0 items less 6, not clamped at 0. The scroll bar's type then has bit 1 clear, where the
    // eight items above set it.
    EXPECT_EQ(list_length(), -6);
    EXPECT_EQ(type(28, 9), 0x7700);
    // The six category shares come first over the block's first three items.
    for (uint32_t j = 3; j < 16; j++) {
        EXPECT_EQ(read(ram, kRowWords, CategoryItems::ratio, j), kUntouched);
    }
}

TEST_F(StatisticsScreens, ACategoryOfSeventeenItemsStopsAtSixteenAndLeavesThePairCopiesBehindIt) {
    const uint32_t tally = engine::kMatchStats.at(0);
    for (uint32_t j = 0; j < 17; j++) {
        // The counts run from 10 to 26, each different, so a copy's value tells which pair it came
        // from.
        write(ram, tally, MatchStatsTable::count, 2 + j, 10u + j);
    }
    // This is the first word behind the sixteen copies, where a seventeenth, with its count of 26,
    // could spill.
    ram.set_u32(kStatisticsWords + CategoryPairs::size, kUntouched);
    fill_category(tally, 17);
    // 16 items less 6. Without the limit it would be 11.
    EXPECT_EQ(list_length(), 10);
    EXPECT_EQ(read(ram, kStatisticsWords, CategoryPairs::count, 0), 10u);
    EXPECT_EQ(read(ram, kStatisticsWords, CategoryPairs::count, 15), 25u);
    EXPECT_EQ(ram.u32(kStatisticsWords + CategoryPairs::size), kUntouched);
}

TEST_F(StatisticsScreens, TheSecondRecordsOverviewSwapsTheCountsAndGivesRatioZeroForNoMatches) {
    const uint32_t record = RecordWorkArea::win_loss.at(kRecordWorkArea.address);
    struct Case {
        uint32_t view;
        std::vector<uint32_t> counts; // total, A, B, C, share
        std::vector<uint32_t> words;
    };
    // View 5 exchanges A and B and turns the share round, 1000 - 250 = 750, while view 4 shows the
    // record as it is. With a total of 0 the turned share has to stay 0 and not become 1000 - 0.
    const Case cases[] = {
        {5, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        {5, {4, 1, 3, 0, 250}, {4, 3, 1, 0, 750}},
        {4, {4, 1, 3, 0, 250}, {4, 1, 3, 0, 250}},
    };
    for (const Case& c : cases) {
        write(ram, record, WinLossRecord::total, c.counts[0]);
        for (uint32_t i = 0; i < 3; i++) {
            write(ram, record, WinLossRecord::counts, i, c.counts[1 + i]);
        }
        write(ram, record, WinLossRecord::share, c.counts[4]);
        call(xlate::get_function(0x800B2698), ram, regs(c.view));
        std::vector<uint32_t> words;
        for (uint32_t i = 0; i < 5; i++) {
            words.push_back(read(ram, kStatisticsWords, OverviewWords::word, i));
        }
        EXPECT_EQ(words, c.words) << "view " << c.view;
        // Bit 0 of the view picks the record shown, so view 5 gives value 1 and type 0x7911, and
        // view 4 gives 0 and 0x7910. The view word keeps the whole number.
        EXPECT_EQ(value(26, 11), c.view & 1);
        EXPECT_EQ(type(26, 12), 0x7910 | (c.view & 1));
        EXPECT_EQ(read(ram, kScratchWords, OverviewView::view), static_cast<int32_t>(c.view));
    }
}

TEST_F(StatisticsScreens, TheCounterBytesGiveTheirGroupSumsAndTotal) {
    // These are the groups' ends, exclusive: counters 0 to 2, 3 to 6 and 7 to 9. With the values 1
    // to 10 the sums are 1 + 2 + 3 = 6, 4 + 5 + 6 + 7 = 22 and 8 + 9 + 10 = 27, together 55.
    const uint8_t groups[3] = {3, 7, 10};
    for (uint32_t g = 0; g < 3; g++) {
        ram.set_u8(rom::kCounterGroups.address + g, groups[g]);
    }
    for (uint32_t i = 0; i < 10; i++) {
        write(ram, engine::kMatchCounters.address, engine::MatchCounters::counter, i, static_cast<uint8_t>(i + 1));
    }
    call(xlate::get_function(0x800B4404), ram, regs());
    // The first and last counters sit ten elements apart on screen 27, at 4 + i.
    EXPECT_EQ(value(27, 4), 1);
    EXPECT_EQ(value(27, 13), 10);
    EXPECT_EQ((std::vector<uint16_t>{value(27, 1), value(27, 2), value(27, 3), value(27, 14)}),
              (std::vector<uint16_t>{6, 22, 27, 55}));
    EXPECT_EQ((std::vector<uint16_t>{value(25, 0), value(25, 1), value(25, 2), value(25, 3), value(25, 4)}),
              (std::vector<uint16_t>{6, 22, 27, 55, 55}));
    EXPECT_EQ(read(ram, element(25, 3), ScreenElement::slot_offset), -1);
}

TEST_F(StatisticsScreens, TheRankingSortsDescendingAndEqualKeysKeepTheRosterOrder) {
    roster({5, 6, 7, 8});
    // Totals 1, 1, 2, 1: a larger key between equal ones.
    const uint32_t totals[4] = {1, 1, 2, 1};
    for (uint32_t k = 0; k < 4; k++) {
        // Win and loss records are indexed by character number, not by roster position, hence 5 +
        // k.
        write(ram, engine::kWinLoss.at(5 + k), WinLossRecord::total, totals[k]);
        write(ram, engine::kWinLoss.at(5 + k), WinLossRecord::share, 10 * k);
    }
    // Key 1 sorts by total and key 5 by share, here 0, 10, 20 and 30. Keys 0 and 6 leave the
    // roster order. Exchanging 7 with 5 under key 1 would give 7, 6, 5, 8, so the expected 7, 5,
    // 6, 8 needs the smaller entries to shift along.
    const std::pair<uint32_t, std::vector<int32_t>> cases[] = {
        {1, {7, 5, 6, 8}},
        {5, {8, 7, 6, 5}},
        {0, {5, 6, 7, 8}},
        {6, {5, 6, 7, 8}},
    };
    for (const auto& [key, want] : cases) {
        // The ranking is built from the roster anew on each call: key 0 follows key 5 and still
        // gives 5, 6, 7, 8.
        call(xlate::get_function(0x800B48EC), ram, regs(key));
        EXPECT_EQ(ranking(), want) << "key " << key;
    }
}

TEST_F(StatisticsScreens, ARankingOfFortyFiveStopsAtFortyFour) {
    roster(std::vector<uint8_t>(45, 3));
    // An arbitrary scroll position, which the fill has to leave alone.
    write(ram, kMenuInputWords.address, MenuInputWords::list_offset, 77);
    EXPECT_EQ(call(xlate::get_function(0x800B4814), ram, regs()).v0_u32(), 44u);
    call(xlate::get_function(0x800B48EC), ram, regs(1));
    EXPECT_EQ(list_length(), 44);
    EXPECT_EQ(read(ram, kMenuInputWords.address, MenuInputWords::list_offset), 77);
}

// The unsorted ranking's screen: the roster's order, whatever the records,
// with its page element's value and the cursor on its first row.
TEST_F(StatisticsScreens, TheUnsortedRankingKeepsTheRosterOrderAndSetsUpItsScreen) {
    roster({9, 4, 6});
    // Characters 4, 5 and 6 get the totals 3, 2 and 1. Character 5 is not on the roster, so its
    // record must not bring it into the list.
    for (uint32_t k = 0; k < 3; k++) {
        write(ram, engine::kWinLoss.at(4 + k), WinLossRecord::total, 3 - k);
    }
    call(xlate::get_function(0x800B4B00), ram, regs());
    EXPECT_EQ(ranking(), (std::vector<int32_t>{9, 4, 6}));
    EXPECT_EQ(value(29, 14), 0x770C);
    EXPECT_EQ(cursor(29), 8);
}

} // namespace
} // namespace brx::front_end::test
