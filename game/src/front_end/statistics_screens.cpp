// The statistics screens: the tally overview of a participant or of the
// working profile with its pie chart (26), one category's items (28), the
// counter bytes with their group subtotals (27 and 25) and the ranking of
// the available characters by their win-loss records (29).
#include "game/front_end/statistics_screens.h"

#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/roster_records.h"
#include "game/front_end/match_statistics.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/roster_grid.h"
#include "game/rom_data.h"
#include "menu_words.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using engine::MatchStatsTable;
using engine::WinLossRecord;
using E = brx::front_end::ScreenElement;

namespace {

// Screen numbers as screen_record takes them. func_800B2698 sets up the overview first; the
// category screen later reads its view back from the overview's element 0 and so depends on that
// order.
constexpr int32_t kSubtotalScreen = 25;
constexpr int32_t kOverviewScreen = 26;
constexpr int32_t kCounterScreen = 27;
constexpr int32_t kCategoryScreen = 28;
constexpr int32_t kRankingScreen = 29;
constexpr int32_t kProfileListScreen = 30;
constexpr int32_t kTextEntryScreen = 31;
constexpr uint32_t kCategories = 6;
constexpr uint32_t kPerMille = 1000;
constexpr uint32_t kProfileBit = 4;
constexpr uint32_t kSecondRecordBit = 1;
// The category table shows six rows, and its list_length is stored as the item count less these
// six. The row drawer and the scroll bar add the six back, so the number has to change in all of
// them together.
constexpr int32_t kShownItems = 6;
constexpr uint32_t kWinLossKeys = 5;
constexpr int16_t kWholeSpan = -1;

uint32_t element(const uint8_t* rdram, int32_t screen, uint32_t k) {
    return element_of(rdram, screen_record(screen), static_cast<int32_t>(k));
}
// The value word is 16 bits wide, so a larger sum keeps only its low half.
void set_value(uint8_t* rdram, uint32_t e, uint32_t v) {
    xlate::write(rdram, e, E::value, static_cast<uint16_t>(v));
}
void set_type(uint8_t* rdram, uint32_t e, uint32_t t) {
    xlate::write(rdram, e, E::type, static_cast<uint16_t>(t));
}
// The statistics columns keep their home position in the definition's
// second halfword and their frame in its help word.
int16_t home(const uint8_t* rdram, uint32_t e) {
    return xlate::read(rdram, xlate::read(rdram, e, E::definition), ElementDefinition::y);
}
uint16_t frame_of(const uint8_t* rdram, uint32_t e) {
    return xlate::read(rdram, xlate::read(rdram, e, E::definition), ElementDefinition::help);
}
void place_at(uint8_t* rdram, uint32_t e, int32_t position) {
    xlate::write(rdram, e, E::y, static_cast<float>(position));
}
void set_frame(uint8_t* rdram, uint32_t e, uint32_t frame) {
    xlate::write(rdram, e, E::help, static_cast<uint16_t>(frame));
}
// Bounds k and k + 1 enclose category k, so the last category needs one more entry after its own.
uint16_t category_bound(const uint8_t* rdram, uint32_t k) {
    return xlate::rd_u16(rdram, rom::kCategoryBounds.address + 2 * k);
}
int16_t page_of(const uint8_t* rdram, int32_t screen) {
    return xlate::read(rdram, screen_record(screen), FrontEndScreen::position);
}
void set_page(uint8_t* rdram, int32_t screen, int32_t position) {
    xlate::write(rdram, screen_record(screen), FrontEndScreen::position, static_cast<int16_t>(position));
}
// The position in the screen's descriptor, as opposed to the live one that page_of reads and
// set_page writes.
int32_t descriptor_page(const uint8_t* rdram, int32_t screen) {
    return xlate::read(rdram, descriptor_of(rdram, screen_record(screen)), ScreenDescriptor::position);
}
void set_list_words(uint8_t* rdram, int32_t length, int32_t offset) {
    xlate::write(rdram, kMenuInputWords.address, MenuInputWords::list_length, length);
    xlate::write(rdram, kMenuInputWords.address, MenuInputWords::list_offset, offset);
}
// The caller keeps the flag as a static, so a message appears once per run however often its
// screen is refilled.
void report_once(bool& reported, const char* what) {
    if (!reported) {
        reported = true;
        std::fprintf(stderr, "[brx] statistics: %s\n", what);
    }
}

// Bit 2 of the view chooses the source. Clear, v itself indexes the match statistics; set, bit 0
// picks a tally in the record work area, so view 4 gives tally_1 and view 5 gives tally_2.
uint32_t overview_source(uint32_t v) {
    if ((v & kProfileBit) == 0) {
        return engine::kMatchStats.at(v);
    }
    const uint32_t offset =
        (v & kSecondRecordBit) != 0 ? RecordWorkArea::tally_2.offset : RecordWorkArea::tally_1.offset;
    return kRecordWorkArea.address + offset;
}

void set_overview_word(uint8_t* rdram, uint32_t i, uint32_t v) {
    xlate::write(rdram, kStatisticsWords, OverviewWords::word, i, v);
}

// Lays the overview out for a profile view. The element records outlive the call and either layout
// may follow the other, so what is moved, hidden or reframed here has to be set back in
// show_participant.
void show_profile(uint8_t* rdram, uint32_t v) {
    const auto at = [&](uint32_t k) { return element(rdram, kOverviewScreen, k); };
    const uint32_t side = v & kSecondRecordBit;
    set_shown(rdram, at(11), true);
    set_shown(rdram, at(12), true);
    for (const uint32_t k : {0u, 7u, 8u, 10u}) {
        set_shown(rdram, at(k), false);
    }
    set_value(rdram, at(11), side);
    set_type(rdram, at(12), 0x7910u | side);
    set_type(rdram, at(9), 0x7202);
    set_value(rdram, at(9), frame_of(rdram, at(9)) + 1u);
    place_at(rdram, at(13), home(rdram, at(13)));
    for (uint32_t k = 1; k <= kCategories; k++) {
        // The six columns are two runs of three, shifted by 21, 14 and 7: k = 1 and k = 4 move by
        // 21, k = 3 and k = 6 by 7. Starting from home instead of the current position keeps
        // repeated calls from adding up.
        place_at(rdram, at(k), home(rdram, at(k)) + 21 - 7 * static_cast<int32_t>((k - 1) % 3));
        set_frame(rdram, at(k), frame_of(rdram, at(k)) + 1u);
    }
    const uint32_t record = RecordWorkArea::win_loss.at(kRecordWorkArea.address);
    const uint32_t total = xlate::read(rdram, record, WinLossRecord::total);
    const uint32_t first = xlate::read(rdram, record, WinLossRecord::counts, 0);
    const uint32_t second = xlate::read(rdram, record, WinLossRecord::counts, 1);
    set_overview_word(rdram, 0, total);
    set_overview_word(rdram, 3, xlate::read(rdram, record, WinLossRecord::counts, 2));
    if (side == 0) {
        set_overview_word(rdram, 1, first);
        set_overview_word(rdram, 2, second);
        set_overview_word(rdram, 4, xlate::read(rdram, record, WinLossRecord::share));
    } else {
        // For side 1 the first two counts trade places and the share is worked out here from the
        // second count: 3 of a total of 8 gives 1000 * 3 / 8 = 375. A total of 0 gives 0 instead
        // of a division by zero.
        set_overview_word(rdram, 1, second);
        set_overview_word(rdram, 2, first);
        set_overview_word(rdram, 4, total == 0 ? 0u : kPerMille * second / total);
    }
}

// Sets back what show_profile moves, hides or reframes: the columns return to their home positions
// and to their frames without the added 1. The overview words are left as they are, since only
// show_profile fills them.
void show_participant(uint8_t* rdram) {
    const auto at = [&](uint32_t k) { return element(rdram, kOverviewScreen, k); };
    const uint16_t type = mode_type(mode(rdram));
    set_shown(rdram, at(11), false);
    set_shown(rdram, at(12), false);
    set_shown(rdram, at(0), true);
    set_shown(rdram, at(7), true);
    // Mode type 1 shows both elements 8 and 10, type 3 only element 10, and other types neither.
    set_shown(rdram, at(8), type == 1);
    set_shown(rdram, at(10), type == 1 || type == 3);
    set_type(rdram, at(9), 0x7201);
    set_value(rdram, at(9), frame_of(rdram, at(9)));
    set_frame(rdram, at(7), frame_of(rdram, at(7)));
    place_at(rdram, at(13), home(rdram, at(13)) - 21);
    for (uint32_t k = 1; k <= kCategories; k++) {
        place_at(rdram, at(k), home(rdram, at(k)));
        set_frame(rdram, at(k), frame_of(rdram, at(k)));
    }
    // Taken from the descriptors, not from the live positions, so that repeated calls do not push
    // screens 30 and 31 one further down each time.
    set_page(rdram, kOverviewScreen, descriptor_page(rdram, kOverviewScreen));
    set_page(rdram, kProfileListScreen, descriptor_page(rdram, kProfileListScreen) - 1);
    set_page(rdram, kTextEntryScreen, descriptor_page(rdram, kTextEntryScreen) - 1);
}

// The category's items' shares of their counts, the remainder on the first largest.
void item_shares(uint8_t* rdram, uint32_t n, uint32_t sum) {
    // The division below needs a sum above 0. This also covers n = 0, where the last write would
    // otherwise land on share 0 of an empty list.
    if (sum == 0) {
        for (uint32_t j = 0; j < n; j++) {
            xlate::write(rdram, kRowWords, CategoryItems::share, j, 0);
        }
        return;
    }
    uint32_t total = 0, m = 0;
    for (uint32_t j = 0; j < n; j++) {
        const uint32_t count = xlate::read(rdram, kStatisticsWords, CategoryPairs::count, j);
        // Rounds down, so the shares together make 1000 or a little less. The product is taken in
        // 32 bits, which holds for counts up to 4,294,967.
        const uint32_t s = kPerMille * count / sum;
        xlate::write(rdram, kRowWords, CategoryItems::share, j, static_cast<int32_t>(s));
        total += s;
        // Strictly greater, so the earliest of equal shares stays chosen. Share j has to be stored
        // before this test, because at j = 0 both sides are the same word.
        if (static_cast<int32_t>(s) > xlate::read(rdram, kRowWords, CategoryItems::share, m)) {
            m = j;
        }
    }
    const int32_t largest = xlate::read(rdram, kRowWords, CategoryItems::share, m);
    // Adds what the rounding lost, so the shares make exactly 1000: three counts of 1 give 333
    // each, 999 in all, and end as 334, 333 and 333.
    xlate::write(rdram, kRowWords, CategoryItems::share, m, static_cast<int32_t>(largest + kPerMille - total));
}

// Keys 1..5: the total, the three counts and the share.
int32_t win_loss_key(const uint8_t* rdram, int32_t character, uint32_t key) {
    const uint32_t record = engine::kWinLoss.at(static_cast<uint32_t>(character));
    uint32_t v = 0;
    if (key == 1) {
        v = xlate::read(rdram, record, WinLossRecord::total);
    } else if (key == kWinLossKeys) {
        v = xlate::read(rdram, record, WinLossRecord::share);
    } else {
        // Keys 2 to 4 map onto counts 0 to 2. Key 0 would wrap in key - 2, so func_800B48EC
        // returns on it before any key is read.
        v = xlate::read(rdram, record, WinLossRecord::counts, key - 2);
    }
    return static_cast<int32_t>(v);
}
int32_t listed(const uint8_t* rdram, uint32_t i) {
    return xlate::read(rdram, kStatisticsWords, RankingList::character, i);
}

} // namespace

// Sets up the overview for view v. The chosen tally goes through func_800B2064 and the category
// sums through func_800B2404 before the chart shares are read into elements 1 to 6; the layout for
// a profile or a participant follows.
extern "C" void func_800B2698(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t v = arg(ctx, 0);
    xlate::write(rdram, kScratchWords, OverviewView::view, static_cast<int32_t>(v));
    call(func_800B2064, rdram, ctx, overview_source(v));
    call(func_800B2404, rdram, ctx, kCategorySums.address, kCategories);
    for (uint32_t k = 1; k <= kCategories; k++) {
        set_value(rdram, element(rdram, kOverviewScreen, k),
                  static_cast<uint32_t>(xlate::read(rdram, kRowWords, ChartShares::share, k - 1)));
    }
    uint32_t counters = 0;
    for (uint32_t i = 0; i < engine::MatchCounters::counter.count; i++) {
        counters += xlate::read(rdram, engine::kMatchCounters.address, engine::MatchCounters::counter, i);
    }
    set_value(rdram, element(rdram, kOverviewScreen, 7), counters);
    // Stored for the profile views too, where the element is hidden, because func_800B454C takes
    // the view from here.
    set_value(rdram, element(rdram, kOverviewScreen, 0), v);
    if ((v & kProfileBit) != 0) {
        show_profile(rdram, v);
    } else {
        show_participant(rdram);
    }
    // Has to follow show_participant, which resets the overview's position; a profile view leaves
    // that position alone. An overview at 3 puts both screens at 4.
    set_page(rdram, kCounterScreen, page_of(rdram, kOverviewScreen) + 1);
    set_page(rdram, kCategoryScreen, page_of(rdram, kOverviewScreen) + 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B2698, 0x224, func_800B2698);

// Lists the counter bytes and closes a subtotal wherever a group ends. One pass serves both
// screens, which keeps their subtotals and totals equal.
extern "C" void func_800B4404(uint8_t* rdram, xlate_context*) {
    uint32_t group = 0, group_sum = 0, total = 0;
    for (uint32_t i = 0; i < engine::MatchCounters::counter.count; i++) {
        const uint8_t b = xlate::read(rdram, engine::kMatchCounters.address, engine::MatchCounters::counter, i);
        set_value(rdram, element(rdram, kCounterScreen, 4 + i), b);
        group_sum += b;
        total += b;
        // A group byte is the one-based position of the group's last counter: a first byte of 3
        // makes counters 0 to 2 the first group, closed at i = 2. The bytes have to ascend, since
        // the group moves on only after a match. The count test comes first and stops reads past
        // the table once the last group is closed.
        if (group < rom::kCounterGroups.count && xlate::rd_u8(rdram, rom::kCounterGroups.address + group) == i + 1) {
            set_value(rdram, element(rdram, kCounterScreen, 1 + group), group_sum);
            set_value(rdram, element(rdram, kSubtotalScreen, group), group_sum);
            xlate::write(rdram, element(rdram, kSubtotalScreen, group), E::slot_offset, kWholeSpan);
            group_sum = 0;
            group++;
        }
    }
    // The total is kept apart from group_sum, so a counter after the last group would still be
    // included.
    set_value(rdram, element(rdram, kCounterScreen, 14), total);
    set_value(rdram, element(rdram, kSubtotalScreen, 3), total);
    set_value(rdram, element(rdram, kSubtotalScreen, 4), total);
    xlate::write(rdram, element(rdram, kSubtotalScreen, 3), E::slot_offset, kWholeSpan);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B4404, 0x148, func_800B4404);

// Fills the screen for category c from the sums and the tally left by the overview, which must
// have been set up before. The chart shares and the item words both start at kRowWords, so the
// heading's share is fetched before the item loop writes there.
extern "C" void func_800B454C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = arg(ctx, 0);
    call(func_800B2404, rdram, ctx, kCategorySums.address, kCategories);
    const uint32_t heading = element(rdram, kCategoryScreen, 8);
    set_type(rdram, heading, 0x7106 + c);
    const auto view = static_cast<uint8_t>(xlate::read(rdram, element(rdram, kOverviewScreen, 0), E::value));
    xlate::write(rdram, heading, E::target_slot, view);
    xlate::write(rdram, heading, E::slot, view);
    xlate::write(rdram, heading, E::clamped_slot, view);
    set_value(rdram, heading, static_cast<uint32_t>(xlate::read(rdram, kRowWords, ChartShares::share, c)));
    const uint16_t first = category_bound(rdram, c);
    for (uint32_t k = 1; k <= kCategories; k++) {
        set_value(rdram, element(rdram, kCategoryScreen, k), k - 1);
        // The added 1 matters: parameter 0 would make the row drawer put the header row. In a
        // category starting at 10 the third row gets type 0x740D and value 2.
        set_type(rdram, element(rdram, kCategoryScreen, k), 0x7401u + first + (k - 1));
    }
    const uint16_t end = category_bound(rdram, c + 1);
    // Bounds that do not ascend have to give 0, as the difference would otherwise turn into a huge
    // unsigned count.
    uint32_t n = end > first ? end - first : 0;
    if (n > CategoryItems::ratio.count) {
        static bool reported = false;
        report_once(reported, "a category has more than 16 items; the rest are left out");
        // Items beyond the arrays' capacity drop out of the sum as well, so the shares of those
        // kept still make 1000.
        n = CategoryItems::ratio.count;
    }
    const uint32_t tally = xlate::read(rdram, kSummedTally);
    uint32_t sum = 0;
    for (uint32_t j = 0; j < n; j++) {
        const uint32_t count = xlate::read(rdram, tally, MatchStatsTable::count, first + j);
        const uint32_t second = xlate::read(rdram, tally, MatchStatsTable::successes, first + j);
        xlate::write(rdram, kStatisticsWords, CategoryPairs::count, j, count);
        xlate::write(rdram, kStatisticsWords, CategoryPairs::second, j, second);
        // The second number per mille of the count: 6 of 8 gives 750, and a count of 0 gives 0.
        xlate::write(rdram, kRowWords, CategoryItems::ratio, j,
                     static_cast<int32_t>(count == 0 ? 0u : kPerMille * second / count));
        sum += count;
    }
    // Reads the counts back from the statistics words and needs their full sum, so it can run only
    // after the loop.
    item_shares(rdram, n, sum);
    const auto items = static_cast<int32_t>(n);
    // Starts the table at its top. The length goes negative for a short category: 4 items store
    // -2, and the drawers add 6 to get 4 back.
    set_list_words(rdram, items - kShownItems, 0);
    // Flag 2 draws one of the bar's arrows at full alpha, since from offset 0 the table can scroll
    // only onward. With six items or fewer neither arrow is lit.
    set_type(rdram, element(rdram, kCategoryScreen, 9), items > kShownItems ? 0x7702 : 0x7700);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B454C, 0x2C8, func_800B454C);

// Collects the characters for whose record func_800B17B4 returns nonzero, page by page, and
// returns their number in r2. This order is the ranking for key 0 and decides ties for the other
// keys.
extern "C" void func_800B4814(uint8_t* rdram, xlate_context* ctx) {
    uint32_t n = 0;
    bool full = false;
    for (uint32_t p = 0; p < engine::kRosterPages.count && !full; p++) {
        const uint32_t page = engine::kRosterPages.at(p);
        const uint32_t records = xlate::read(rdram, page, engine::RosterPage::records);
        const uint32_t count = xlate::read(rdram, page, engine::RosterPage::count);
        for (uint32_t k = 0; k < count; k++) {
            const uint32_t r = xlate::rd_u32(rdram, records + 4 * k);
            const uint32_t id = xlate::read(rdram, r, engine::RosterRecord::id);
            if (call(func_800B17B4, rdram, ctx, id) == 0) {
                continue;
            }
            // Tested only when a further character qualifies, so exactly 44 fill the list without
            // a report. The 45th ends both loops, the outer one through the flag.
            if (n == RankingList::character.count) {
                static bool reported = false;
                report_once(reported, "more than 44 available characters to rank; the rest are left out");
                full = true;
                break;
            }
            xlate::write(rdram, kStatisticsWords, RankingList::character, n++,
                         int32_t{xlate::read(rdram, r, engine::RosterRecord::character)});
        }
    }
    ctx->r2 = xlate::n64_reg(n);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B4814, 0xD8, func_800B4814);

// Rebuilds the list from the roster on each call, so a sort never starts from the previous one and
// ties do not depend on earlier keys. list_length receives the full count here, unlike in the
// category table.
extern "C" void func_800B48EC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t key = arg(ctx, 0);
    const uint32_t n = call(func_800B4814, rdram, ctx);
    xlate::write(rdram, kMenuInputWords.address, MenuInputWords::list_length, static_cast<int32_t>(n));
    // Key 0 keeps the roster order, and a key past the record's words has nothing to sort by.
    if (key == 0 || key > kWinLossKeys) {
        return;
    }
    // Descending and stable: a character passes only those with a smaller
    // key, so equal keys keep their roster order.
    for (uint32_t i = 1; i < n; i++) {
        const int32_t c = listed(rdram, i);
        const int32_t k = win_loss_key(rdram, c, key);
        uint32_t j = i;
        // Testing j > 0 first keeps the read of entry j - 1 inside the list.
        for (; j > 0 && win_loss_key(rdram, listed(rdram, j - 1), key) < k; j--) {
            xlate::write(rdram, kStatisticsWords, RankingList::character, j, listed(rdram, j - 1));
        }
        xlate::write(rdram, kStatisticsWords, RankingList::character, j, c);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B48EC, 0x214, func_800B48EC);

// Sets the ranking up in roster order, as key 0 skips the sort, with the cursor at 8.
extern "C" void func_800B4B00(uint8_t* rdram, xlate_context* ctx) {
    call(func_800B48EC, rdram, ctx, 0u);
    set_value(rdram, element(rdram, kRankingScreen, 14), 0x770C);
    set_cursor(rdram, screen_record(kRankingScreen), 8);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B4B00, 0x23C, func_800B4B00);
