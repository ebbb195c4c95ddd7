// The statistics records' arithmetic: win-loss recounts, a participant's
// tallies added into the working profile's cumulative records, the category
// sums and the pie chart's shares and start angles. The 64-bit steps go
// through the game's own 64-bit routines, as its code calls them.
#include "game/front_end/match_statistics.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/roster.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/menu_flow_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "game/system_library/memory.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using engine::MatchStatsTable;
using engine::WinLossRecord;

namespace {

constexpr uint32_t kPerMille = 1000;
// The ceiling for each cumulative tally, applied when match tallies are added.
constexpr uint32_t kTallyCap = 9999999;
constexpr uint32_t kCategories = 6;
// This category adds up successes where the others add up counts.
constexpr uint32_t kSecondMeasureCategory = 2;
constexpr int32_t kFullTurn = 360;

uint32_t high(uint64_t v) {
    return static_cast<uint32_t>(v >> 32);
}
uint32_t low(uint64_t v) {
    return static_cast<uint32_t>(v);
}

// A nonzero selector takes tally_1 and zero takes tally_2.
uint32_t cumulative_record(uint32_t selector) {
    return kRecordWorkArea.address + (selector != 0 ? RecordWorkArea::tally_1.offset : RecordWorkArea::tally_2.offset);
}

// Stops at the cap instead of running on: 9999990 plus 20 gives 9999999.
uint32_t saturated(uint32_t d, uint32_t s) {
    const uint32_t sum = d + s;
    return sum > kTallyCap ? kTallyCap : sum;
}

uint32_t share(const uint8_t* rdram, uint32_t i) {
    return static_cast<uint32_t>(xlate::read(rdram, kRowWords, ChartShares::share, i));
}

// The first largest of the n shares.
uint32_t largest_share(const uint8_t* rdram, uint32_t n) {
    uint32_t m = 0;
    for (uint32_t i = 1; i < n; i++) {
        // The strict comparison keeps the earliest of equal shares, which decides who receives the
        // rounding remainder in func_800B213C.
        if (static_cast<int32_t>(share(rdram, i)) > static_cast<int32_t>(share(rdram, m))) {
            m = i;
        }
    }
    return m;
}

void write_angle(uint8_t* rdram, uint32_t i, int32_t degrees) {
    xlate::write(rdram, kChartBoundaries.address, ChartBoundaries::boundary, i, degrees);
}

} // namespace

// Derives the total and the per-mille share of wins from the counts, so it must run after any
// change to them. Three wins out of seven give 428, rounded down; an empty record gets 0 and
// avoids the division.
extern "C" void func_800B1EEC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    uint32_t total = 0;
    for (uint32_t c = 0; c < WinLossRecord::counts.count; c++) {
        total += xlate::read(rdram, r, WinLossRecord::counts, c);
    }
    xlate::write(rdram, r, WinLossRecord::total, total);
    const uint32_t won = xlate::read(rdram, r, WinLossRecord::counts, 0);
    xlate::write(rdram, r, WinLossRecord::share, total == 0 ? 0u : kPerMille * won / total);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B1EEC, 0x60, func_800B1EEC);

extern "C" void func_800B1F4C(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t i = 0; i < engine::kPositions; i++) {
        const int32_t id = xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::record, i);
        // A negative number means the position has no record to update.
        if (id < 0) {
            continue;
        }
        const uint32_t e = engine::kWinLoss.at(call(func_80029830, rdram, ctx, static_cast<uint32_t>(id)));
        const uint32_t result = call(func_800A5D4C, rdram, ctx, i);
        // Results count from 1 while the counts start at 0. A result outside the range adds
        // nothing, but the record is still recounted below.
        if (result >= 1 && result <= WinLossRecord::counts.count) {
            const uint32_t c = result - 1;
            xlate::write(rdram, e, WinLossRecord::counts, c, xlate::read(rdram, e, WinLossRecord::counts, c) + 1);
        }
        call(func_800B1EEC, rdram, ctx, e);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B1F4C, 0x110, func_800B1F4C);

extern "C" void func_800B205C(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B205C, 0x8, func_800B205C);

extern "C" void func_800B2064(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t t = arg(ctx, 0);
    xlate::write(rdram, kSummedTally, t);
    for (uint32_t k = 0; k < kCategories; k++) {
        // Category k runs from bound k up to but not including bound k + 1, so the table needs one
        // bound more than there are categories, and equal bounds give a sum of 0.
        const uint16_t first = xlate::rd_u16(rdram, rom::kCategoryBounds.address + 2 * k);
        const uint16_t end = xlate::rd_u16(rdram, rom::kCategoryBounds.address + 2 * (k + 1));
        uint64_t sum = 0;
        for (uint32_t p = first; p < end; p++) {
            sum += xlate::read(rdram, t,
                               k == kSecondMeasureCategory ? MatchStatsTable::successes[p] : MatchStatsTable::count[p]);
        }
        xlate::write(rdram, kCategorySums.address, CategorySums::sum, k, sum);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B2064, 0xD8, func_800B2064);

// Turns n 64-bit values into per-mille shares that add up to exactly 1000, and returns the sum of
// the values, or 0 when there is nothing to share out.
extern "C" void func_800B213C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t values = arg(ctx, 0), n = arg(ctx, 1);
    xlate::write(rdram, kMenuInputWords.address, MenuInputWords::share_count, static_cast<int32_t>(n));
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; i++) {
        // Only the low word of each big-endian 64-bit value is added, so the sum is 32 bits wide.
        sum += xlate::rd_u32(rdram, values + 8 * i + 4);
    }
    // A zero sum would be the divisor below, so all shares become 0 and the caller learns of it
    // from the returned 0.
    if (sum == 0) {
        for (uint32_t i = 0; i < n; i++) {
            xlate::write(rdram, kRowWords, ChartShares::share, i, 0);
        }
        ctx->r2 = 0;
        return;
    }
    // The sum is widened with its sign, so from 0x80000000 up the divisor's high word is all ones.
    const uint64_t divisor = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(sum)));
    uint32_t total = 0;
    for (uint32_t i = 0; i < n; i++) {
        const uint64_t v = xlate::rd_u64(rdram, values + 8 * i);
        call(func_800135E8, rdram, ctx, high(v), low(v), 0, kPerMille);
        // The product must be picked up before the division call, which leaves its own result in
        // the same place.
        const uint64_t product = result64(ctx);
        call(func_800134E8, rdram, ctx, high(product), low(product), high(divisor), low(divisor));
        const uint32_t s = low(result64(ctx));
        xlate::write(rdram, kRowWords, ChartShares::share, i, static_cast<int32_t>(s));
        total += s;
    }
    const uint32_t m = largest_share(rdram, n);
    // Each division rounds down, so the shares can fall short of 1000; the largest takes the rest.
    // Three equal values give 333 each, 999 together, and the first becomes 334.
    xlate::write(rdram, kRowWords, ChartShares::share, m, static_cast<int32_t>(share(rdram, m) + kPerMille - total));
    ctx->r2 = xlate::n64_reg(sum);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B213C, 0x2C8, func_800B213C);

// Boundary i is the angle where slice i starts, with slices taken in the pie order table's
// sequence, not the values' own. Shares of 250 and 750 in that order give the boundaries 0, 90 and
// 360.
extern "C" void func_800B2404(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t values = arg(ctx, 0), n = arg(ctx, 1);
    const uint32_t s = call(func_800B213C, rdram, ctx, values, n);
    xlate::write(rdram, kMenuInputWords.address, MenuInputWords::angle_count, static_cast<int32_t>(n));
    uint32_t acc = 0;
    for (uint32_t i = 0; i < n; i++) {
        // A 32-bit product and a signed division, as the code divides.
        write_angle(rdram, i, static_cast<int32_t>(acc * kFullTurn) / static_cast<int32_t>(kPerMille));
        // Added after the angle is written, so each slice starts where the previous one ended and
        // the first starts at 0.
        acc += share(rdram, xlate::rd_u8(rdram, rom::kPieOrder.address + i));
    }
    if (s != 0) {
        write_angle(rdram, n, kFullTurn);
    } else {
        // With nothing to share, the n slices are all empty at angle 0 and one extra slice fills
        // the whole turn. The boundary array therefore needs room for n + 2 entries.
        write_angle(rdram, n, 0);
        write_angle(rdram, n + 1, kFullTurn);
    }
    ctx->r2 = xlate::n64_reg(s);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B2404, 0x294, func_800B2404);

// Adds one participant's match tallies to the cumulative record the second argument selects. Each
// call adds again, so calling it twice for one match counts that match twice.
extern "C" void func_800B2CC0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t source = engine::kMatchStats.at(arg(ctx, 0));
    const uint32_t destination = cumulative_record(arg(ctx, 1));
    for (uint32_t p = 0; p < MatchStatsTable::count.count; p++) {
        // Counts and successes are capped separately, each against its own running value.
        for (const auto measure : {MatchStatsTable::count[p], MatchStatsTable::successes[p]}) {
            const uint32_t d = xlate::read(rdram, destination, measure);
            xlate::write(rdram, destination, measure, saturated(d, xlate::read(rdram, source, measure)));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B2CC0, 0x1E8, func_800B2CC0);
