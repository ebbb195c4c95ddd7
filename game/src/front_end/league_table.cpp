// The league table computations: points and losses over a result array,
// deciding open pairings in it, the exchange sorts of the rows, the clinch
// test of first and last place, and the outcome and stakes words the series
// bookkeeping keeps. Result arrays and rows lie in the callers' frames, so
// supposed results never touch the pair entries.
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/series.h"
#include "game/front_end/series_records.h"
#include "menu_words.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using G = brx::engine::GameSetupRecord;
using P = brx::engine::SetupPairEntry;
using R = brx::front_end::LeagueRow;

namespace {

// Room for the calls' own area, then a result array, then the rows; clinch and outcome cut the
// frame in exactly this order, so the sum and their offsets must change together.
constexpr uint32_t kResultsFrame = kCallFrame + LeagueResults::size + LeagueRows::size;

int32_t entry_count(const uint8_t* rdram) {
    return setup_field(rdram, G::entry_count);
}
uint32_t row(uint32_t rows, int32_t i) {
    return LeagueRows::row.at(rows, static_cast<uint32_t>(i));
}
// Negative when the two entries have no pairing; decide and stakes test for that, while tally
// avoids it by skipping the entry itself.
int32_t pair_index(uint8_t* rdram, xlate_context* ctx, int32_t a, int32_t b) {
    return static_cast<int32_t>(call(func_800A5584, rdram, ctx, a, b));
}
// A code is 0 while the pairing is open, 1 when the lower-numbered entry won, 2 when the
// higher-numbered one did, and 3 when both take one point.
int16_t code_of(const uint8_t* rdram, uint32_t results, int32_t pair) {
    return xlate::read(rdram, results, LeagueResults::code, static_cast<uint32_t>(pair));
}
void set_code(uint8_t* rdram, uint32_t results, int32_t pair, int16_t code) {
    xlate::write(rdram, results, LeagueResults::code, static_cast<uint32_t>(pair), code);
}
// Word k (0..3) of a row.
uint32_t row_word(uint32_t r, uint32_t k) {
    return r + 4 * (k & 3);
}

// Fills every slot of the array, not just those the current entry count uses, so no slot keeps
// stack leftovers.
void copy_pair_results(uint8_t* rdram, uint32_t results) {
    for (uint32_t k = 0; k < LeagueResults::code.count; k++) {
        set_code(rdram, results, static_cast<int32_t>(k), xlate::read(rdram, pair_entry(k), P::result));
    }
}
void copy_results(uint8_t* rdram, uint32_t from, uint32_t to) {
    for (uint32_t k = 0; k < LeagueResults::code.count; k++) {
        set_code(rdram, to, static_cast<int32_t>(k), code_of(rdram, from, static_cast<int32_t>(k)));
    }
}

// Counts, over the other entries, what `score` gives each result of e's pairings.
template <typename Score>
void tally(uint8_t* rdram, xlate_context* ctx, uint32_t results, uint32_t rows, auto field, Score score) {
    const int32_t n = entry_count(rdram);
    for (int32_t r = 0; r < n; r++) {
        // The entry comes from the row, not from the row's position, so the tally also holds for
        // rows that are already sorted.
        const int32_t e = xlate::read(rdram, row(rows, r), R::entry);
        int32_t total = 0;
        for (int32_t l = 0; l < n; l++) {
            if (l != e) {
                // Codes are stored from the lower entry's side, so the score needs to know whether
                // e is that side.
                total += score(e < l, code_of(rdram, results, pair_index(rdram, ctx, e, l)));
            }
        }
        // The field is replaced, not added to, so tallying again after more pairings are decided
        // counts nothing twice.
        xlate::write(rdram, row(rows, r), field, total);
    }
}

// Two points for a win, one for code 3, none for a loss or an open pairing. Code 1 between entries
// 0 and 2 gives entry 0 two points and entry 2 none.
void points(uint8_t* rdram, xlate_context* ctx, uint32_t results, uint32_t rows) {
    tally(rdram, ctx, results, rows, R::points, [](bool lower, int16_t c) {
        return (lower && c == 1) || (!lower && c == 2) ? 2 : c == 3 ? 1 : 0;
    });
}
// Code 3 and an open pairing count as no loss for either side.
void losses(uint8_t* rdram, xlate_context* ctx, uint32_t results, uint32_t rows) {
    tally(rdram, ctx, results, rows, R::losses,
          [](bool lower, int16_t c) { return (lower && c == 2) || (!lower && c == 1) ? 1 : 0; });
}

// Only an open pairing is decided; an entry has no pairing with itself.
void decide(uint8_t* rdram, xlate_context* ctx, uint32_t results, int32_t a, int32_t b, bool b_wins) {
    const int32_t k = pair_index(rdram, ctx, a, b);
    if (k < 0 || code_of(rdram, results, k) != 0) {
        return;
    }
    // Turns "a or b wins" into "lower or higher wins". With a = 2, b = 0 and b_wins false, both
    // sides of the comparison are false, so the code is 2: the higher entry, a, wins.
    const bool lower_wins = (a < b) != b_wins;
    set_code(rdram, results, k, lower_wins ? 1 : 2);
}

void exchange(uint8_t* rdram, uint32_t x, uint32_t y) {
    for (uint32_t i = 0; i < R::size; i += 4) {
        const uint32_t t = xlate::rd_u32(rdram, x + i);
        xlate::wr_u32(rdram, x + i, xlate::rd_u32(rdram, y + i));
        xlate::wr_u32(rdram, y + i, t);
    }
}

// The game's exchange sort: ties end in the order it leaves them, which
// the clinch test reads.
void sort(uint8_t* rdram, xlate_context* ctx, uint32_t k, uint32_t rows, bool largest_first) {
    const int32_t n = entry_count(rdram);
    for (int32_t i = 0; i < n - 1; i++) {
        // Starting at j = i compares a row with itself once, which the strict test never
        // exchanges. After pass i, row i holds the extreme of the rows from i on.
        for (int32_t j = i; j < n; j++) {
            const auto wi = static_cast<int32_t>(xlate::rd_u32(rdram, row_word(row(rows, i), k)));
            const auto wj = static_cast<int32_t>(xlate::rd_u32(rdram, row_word(row(rows, j), k)));
            // The words compare as signed. Equal keys are not exchanged directly, yet the sort is
            // not stable: keys 1, 1, 2 sorted largest first exchange the outer rows, and the two
            // equal rows end in reverse order.
            if (largest_first ? wi < wj : wi > wj) {
                call(func_800BC980, rdram, ctx, row(rows, i), row(rows, j));
            }
        }
    }
}

// Puts entry i back in row i. place_mask needs this on each run, since the run before left the
// rows sorted.
void number_rows(uint8_t* rdram, uint32_t rows) {
    const int32_t n = entry_count(rdram);
    for (int32_t i = 0; i < n; i++) {
        xlate::write(rdram, row(rows, i), R::entry, i);
    }
}

// The entries of sorted rows whose points reach the first row's (at most
// them, for the last place).
uint32_t level_with_first(const uint8_t* rdram, uint32_t rows, bool last) {
    // The bound is row 0's points, so the rows must already be sorted by points, largest first for
    // the top and smallest first for the last place.
    const int32_t bound = xlate::read(rdram, row(rows, 0), R::points);
    uint32_t mask = 0;
    for (int32_t i = 0; i < entry_count(rdram); i++) {
        const int32_t p = xlate::read(rdram, row(rows, i), R::points);
        if (last ? p <= bound : p >= bound) {
            mask |= 1u << (xlate::read(rdram, row(rows, i), R::entry) & 31);
        }
    }
    return mask & 0xFF;
}

// The entries that end level with or past (first place) or level with or
// below (last place) the best or worst case of entry e.
uint32_t place_mask(uint8_t* rdram, xlate_context* ctx, uint32_t results, bool last, int32_t e, uint32_t w,
                    uint32_t rows) {
    const int32_t n = entry_count(rdram);
    // Works on a copy, because the supposed results of one entry's case must not leak into the
    // next one's.
    copy_results(rdram, results, w);
    number_rows(rdram, rows);
    losses(rdram, ctx, w, rows);
    points(rdram, ctx, w, rows);
    for (int32_t i = 0; i < n; i++) {
        // The later tallies overwrite the points, so the standing before any supposed result is
        // saved here as a sort key.
        xlate::write(rdram, row(rows, i), R::points_before, xlate::read(rdram, row(rows, i), R::points));
    }
    // For first place e loses all its open pairings, for last place it wins them. The turn with v
    // equal to e does nothing, as decide finds no pairing.
    for (int32_t v = 0; v < n; v++) {
        decide(rdram, ctx, w, e, v, !last);
    }
    points(rdram, ctx, w, rows);
    sort(rdram, ctx, kRowPointsBefore, rows, !last);
    // Sorting by losses second makes them the main key; the order by earlier points only
    // influences how rows with equal losses end up. Swapping the two sorts would change who is
    // served first below.
    sort(rdram, ctx, kRowLosses, rows, last);
    // Each entry in turn wins its open pairings, or loses them for last place. The order matters:
    // a pairing between two of them goes by whichever row comes first, since decide leaves it
    // alone afterwards.
    for (int32_t s = 0; s < n; s++) {
        const int32_t entry = xlate::read(rdram, row(rows, s), R::entry);
        for (int32_t v = 0; v < n; v++) {
            decide(rdram, ctx, w, entry, v, last);
        }
    }
    points(rdram, ctx, w, rows);
    sort(rdram, ctx, kRowPoints, rows, !last);
    return level_with_first(rdram, rows, last);
}

// A place is settled only when every entry's case yields the same mask, otherwise the answer is 0.
// With two entries and their one pairing open, entry 0 losing gives mask 2 and entry 1 losing
// gives mask 1, so nothing is settled.
uint32_t clinch(uint8_t* rdram, xlate_context* ctx, uint32_t results, bool last) {
    const StackFrame frame(ctx, kResultsFrame);
    const uint32_t w = frame.at(kCallFrame);
    const uint32_t rows = w + LeagueResults::size;
    const int32_t n = entry_count(rdram);
    const uint32_t first = place_mask(rdram, ctx, results, last, 0, w, rows);
    for (int32_t e = 1; e < n; e++) {
        if (place_mask(rdram, ctx, results, last, e, w, rows) != first) {
            return 0;
        }
    }
    return first;
}

// Asks for each pair once, with i below j, and reads the live results rather than a supposed
// array. Fewer than two entries leave nothing open.
bool pairing_open(uint8_t* rdram, xlate_context* ctx) {
    const int32_t n = entry_count(rdram);
    for (int32_t i = 0; i < n - 1; i++) {
        for (int32_t j = i + 1; j < n; j++) {
            if (call(func_800A5660, rdram, ctx, i, j) == 0) {
                return true;
            }
        }
    }
    return false;
}

uint32_t entries_mask(const uint8_t* rdram) {
    const int32_t n = entry_count(rdram);
    // Four entries give 0x0F. The shift count is kept below 32 and the mask to one byte, the width
    // each half of the outcome word has.
    return n <= 0 ? 0 : ((1u << (n & 31)) - 1) & 0xFF;
}

// Everyone level with the top of the finished league's points.
uint32_t finished_top(uint8_t* rdram, xlate_context* ctx, uint32_t rows) {
    const int32_t n = entry_count(rdram);
    for (int32_t i = 0; i < n; i++) {
        // The points come from the setup record's kept totals, not from the result array.
        xlate::write(rdram, row(rows, i), R::entry, i);
        xlate::write(rdram, row(rows, i), R::points,
                     static_cast<int32_t>(
                         xlate::read(rdram, engine::kGameSetup.address, G::league_points, static_cast<uint32_t>(i))));
    }
    // Must run before the mask is taken, which measures the others against row 0. Entries tied at
    // the top all get their bit.
    call(func_800BC9CC, rdram, ctx, kRowPoints, rows);
    return level_with_first(rdram, rows, false);
}

// The low byte holds the entries settled in first place, the high byte those settled below it.
// With four entries and entry 2 settled first the word is 0x0B04. A finished league fills only the
// low byte.
uint32_t outcome(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame frame(ctx, kResultsFrame);
    const uint32_t results = frame.at(kCallFrame);
    const uint32_t rows = results + LeagueResults::size;
    copy_pair_results(rdram, results);
    if (!pairing_open(rdram, ctx)) {
        return finished_top(rdram, ctx, rows);
    }
    const uint32_t top = call(func_800BCB7C, rdram, ctx, results, 0u) & 0xFF;
    if (top != 0) {
        return top | (entries_mask(rdram) & ~top) << 8;
    }
    // No first place is settled, so only a settled last place is reported and the low byte stays
    // 0.
    return (call(func_800BCB7C, rdram, ctx, results, 1u) & 0xFF) << 8;
}

// What the pairing of a and b would settle: the low half of the word if a wins, the high half if b
// wins, each with first place in its low byte and last place in its high byte. A missing or
// already decided pairing gives 0.
uint32_t stakes(uint8_t* rdram, xlate_context* ctx, int32_t a, int32_t b) {
    const int32_t k = pair_index(rdram, ctx, a, b);
    if (k < 0 || xlate::read(rdram, pair_entry(static_cast<uint32_t>(k)), P::result) != 0) {
        return 0;
    }
    const StackFrame frame(ctx, kResultsFrame);
    const uint32_t results = frame.at(kCallFrame);
    copy_pair_results(rdram, results);
    uint32_t word = 0;
    for (const uint32_t shift : {0u, 16u}) {
        // The pairing is opened again for each pass; decide ignores a decided one, so without this
        // the second pass would still see a's win.
        set_code(rdram, results, k, 0);
        call(func_800BC8E8, rdram, ctx, results, a, b, shift == 0 ? 0u : 1u);
        const uint32_t first = call(func_800BCB7C, rdram, ctx, results, 0u) & 0xFF;
        const uint32_t last = call(func_800BCB7C, rdram, ctx, results, 1u) & 0xFF;
        word |= (first | last << 8) << shift;
    }
    return word;
}

} // namespace

extern "C" void func_800BC6C0(uint8_t* rdram, xlate_context* ctx) {
    points(rdram, ctx, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC6C0, 0x124, func_800BC6C0);

extern "C" void func_800BC7E4(uint8_t* rdram, xlate_context* ctx) {
    losses(rdram, ctx, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC7E4, 0x104, func_800BC7E4);

// A nonzero fourth argument gives the win to the second entry, zero to the first.
extern "C" void func_800BC8E8(uint8_t* rdram, xlate_context* ctx) {
    decide(rdram, ctx, arg(ctx, 0), static_cast<int32_t>(arg(ctx, 1)), static_cast<int32_t>(arg(ctx, 2)),
           arg(ctx, 3) != 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC8E8, 0x98, func_800BC8E8);

extern "C" void func_800BC980(uint8_t* rdram, xlate_context* ctx) {
    exchange(rdram, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC980, 0x4C, func_800BC980);

// The first argument picks the row word to sort by, the second is the rows' address; largest
// first.
extern "C" void func_800BC9CC(uint8_t* rdram, xlate_context* ctx) {
    sort(rdram, ctx, arg(ctx, 0), arg(ctx, 1), true);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC9CC, 0xD8, func_800BC9CC);

extern "C" void func_800BCAA4(uint8_t* rdram, xlate_context* ctx) {
    sort(rdram, ctx, arg(ctx, 0), arg(ctx, 1), false);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BCAA4, 0xD8, func_800BCAA4);

extern "C" void func_800BCB7C(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(clinch(rdram, ctx, arg(ctx, 0), arg(ctx, 1) != 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BCB7C, 0x2E4, func_800BCB7C);

extern "C" void func_800BCE60(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = pairing_open(rdram, ctx) ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BCE60, 0x98, func_800BCE60);

extern "C" void func_800BCEF8(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(outcome(rdram, ctx));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BCEF8, 0x1F4, func_800BCEF8);

extern "C" void func_800BD188(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(stakes(rdram, ctx, static_cast<int32_t>(arg(ctx, 0)), static_cast<int32_t>(arg(ctx, 1))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BD188, 0x124, func_800BD188);
