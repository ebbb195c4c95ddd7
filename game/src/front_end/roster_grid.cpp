// The roster grid: a page's available records in the sixteen cells of a
// grid screen, with the title, cursor, preview and arrows; and the mask of
// lockable records with its unlock after a won series.
#include "game/front_end/roster_grid.h"

#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/roster.h"
#include "game/engine/roster_records.h"
#include "game/front_end/descriptor_pages.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/menu_input.h"
#include "game/front_end/menu_support.h"
#include "game/front_end/transition_records.h"
#include "menu_words.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using G = brx::engine::GameSetupRecord;

namespace {

// Decides which roster records the player may pick and lays them out on a screen. Availability is
// a bit mask in the game setup: func_800B17B4 tests it, func_800B1808 adds to it, and
// func_800B18D0 uses both to report a new unlock. func_800B1964 builds the screen in a fixed
// order: cells, cursor, preview, positions, scroll, arrows. The later steps read what the earlier
// ones wrote, above all the cell count and the element under the cursor.
constexpr int32_t kAvailable = -1;
constexpr int32_t kLocked = 0;

// The routine numbers lockable records from 1 and gives 0 for one that has no lock, so number 3
// becomes mask 0x4. The setup field is 16 bits wide, so only numbers up to 16 can be stored in it.
uint32_t lockable_bit(uint8_t* rdram, xlate_context* ctx, uint32_t id) {
    const uint32_t n = call(func_8002989C, rdram, ctx, id);
    return n == 0 ? 0 : 1u << (n - 1);
}
uint16_t available(const uint8_t* rdram) {
    return setup_field(rdram, G::available);
}

} // namespace

// Returns -1 for available and 0 for locked, not 1 and 0. A record without a bit counts as
// available whatever the mask holds.
extern "C" void func_800B17B4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t bit = lockable_bit(rdram, ctx, arg(ctx, 0));
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(bit == 0 || (available(rdram) & bit) != 0 ? kAvailable : kLocked));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B17B4, 0x54, func_800B17B4);

// Setting a bit twice changes nothing, and a record without a lock leaves the mask untouched.
extern "C" void func_800B1808(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t bit = lockable_bit(rdram, ctx, arg(ctx, 0));
    if (bit != 0) {
        set_setup_field(rdram, G::available, static_cast<uint16_t>(available(rdram) | bit));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B1808, 0x4C, func_800B1808);

// Counts the set bits of one group: 0..4 for a non-zero argument, 0..2 for zero. A word of 0x2220
// gives 3 for the first group and 0 for the second.
extern "C" void func_800B1854(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint32_t kFirstGroup[] = {0x2, 0x20, 0x200, 0x2000};
    constexpr uint32_t kSecondGroup[] = {0x10, 0x1000};
    const uint32_t word = setup_field(rdram, G::completed);
    int32_t n = 0;
    if (arg(ctx, 0) != 0) {
        for (uint32_t bit : kFirstGroup) {
            n += (word & bit) != 0 ? 1 : 0;
        }
    } else {
        for (uint32_t bit : kSecondGroup) {
            n += (word & bit) != 0 ? 1 : 0;
        }
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(n));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B1854, 0x74, func_800B1854);

extern "C" void func_800B18C8(uint8_t*, xlate_context* ctx) {
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B18C8, 0x8, func_800B18C8);

// After a won one-against-one series its second fixed character becomes
// available, and the notice names it.
extern "C" void func_800B18D0(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint32_t kNoUnlock = 0x4;
    constexpr uint32_t kNotices = 4;
    constexpr uint32_t kDescriptorCharacter = 3;
    const uint32_t bits = arg(ctx, 0);
    // The four notice words are cleared even when nothing is unlocked, so that no id from an
    // earlier call remains. Only the first can be filled below.
    for (uint32_t n = 0; n < kNotices; n++) {
        xlate::wr_u32(rdram, kScratchWords + 4 * n, 0);
    }
    int32_t result = 0;
    if ((bits & kNoUnlock) == 0 && has_class(mode(rdram), engine::ModeClass::one_on_one)) {
        const uint32_t descriptor = setup_field(rdram, G::descriptor);
        const uint32_t id =
            call(func_8002980C, rdram, ctx, uint32_t{xlate::rd_u8(rdram, descriptor + kDescriptorCharacter)});
        // The test comes before the unlock, so the result is 1 only when the record was still
        // locked; a later call for the same record reports nothing.
        if (call(func_800B17B4, rdram, ctx, id) == kLocked) {
            call(func_800B1808, rdram, ctx, id);
            xlate::wr_u32(rdram, kScratchWords, id);
            result = 1;
        }
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B18D0, 0x94, func_800B18D0);

// ---- The grid ------------------------------------------------------------------------

namespace {

// Elements 1..16 are the cells and element 0 is the title, followed by the preview at 17 and the
// arrows at 18 and 19. Cell c is therefore element c, while stored selections count from 0.
constexpr int32_t kCells = 16;
constexpr int32_t kPreview = 17;
constexpr int32_t kLeftArrow = 18;
constexpr int32_t kRightArrow = 19;
constexpr int32_t kGridElements = 20;
constexpr uint16_t kCellType = 0x5000;
constexpr uint16_t kTitleType = 0x5300;
constexpr uint8_t kFullFade = 255;
constexpr int16_t kAnimationFull = 255;
constexpr uint16_t kMoveLeft = 0x200;
constexpr uint16_t kMoveRight = 0x100;
constexpr int16_t kLastPage = 5;
constexpr float kPagePosition = 384.0f;
constexpr int32_t kSlide = 144;

// Bundles what the helpers of one build need. It caches no element: they are looked up in rdram on
// each use.
struct Grid {
    uint8_t* rdram;
    xlate_context* ctx;
    int32_t screen;
    uint32_t record;
    uint32_t element(int32_t k) const { return element_of(rdram, record, k); }
};

// Covers the title, preview and arrows as well as the cells. It must run before `hide_empty`,
// which sets the alpha of unused cells back to 0.
void fade(const Grid& g, uint8_t level) {
    for (int32_t k = 0; k < kGridElements; k++) {
        xlate::write(g.rdram, g.element(k), ScreenElement::alpha, level);
        xlate::write(g.rdram, g.element(k), ScreenElement::brightness, kAnimationFull);
    }
}

// The second check is not called for a locked record.
bool qualifies(const Grid& g, uint32_t id) {
    return static_cast<int32_t>(call(func_800B17B4, g.rdram, g.ctx, id)) != kLocked &&
           call(func_800B0E8C, g.rdram, g.ctx, id) != 0;
}

void take_cell(const Grid& g, uint32_t e, uint32_t k, uint32_t id) {
    // k is the record's index on the page, not its cell, so skipped records leave gaps in the
    // types. Index 3 with v 2 gives 0x5032. v must stay within 0..15, because `show_preview` reads
    // it back from the low four bits.
    auto type = static_cast<uint16_t>(kCellType + (k & 15) * 16);
    xlate::write(g.rdram, e, ScreenElement::value, static_cast<uint16_t>(id));
    const auto v = static_cast<int32_t>(call(func_800A58EC, g.rdram, g.ctx, id));
    if (v < 0) {
        set_flag(g.rdram, e, ElementFlags::dimmed);
    } else {
        clear_flag(g.rdram, e, ElementFlags::dimmed);
        type = static_cast<uint16_t>(type | v);
    }
    xlate::write(g.rdram, e, ScreenElement::type, type);
    clear_flag(g.rdram, e, ElementFlags::invisible);
}

// The page's records that are available and allowed, in order; past the
// sixteenth cell they are left out.
int32_t fill_cells(const Grid& g) {
    const uint32_t entry = setup_field(g.rdram, G::page_entry);
    const uint32_t n = xlate::read(g.rdram, entry, engine::RosterPage::count);
    const auto page = static_cast<uint32_t>(static_cast<int32_t>(setup_field(g.rdram, G::page)));
    int32_t m = 0;
    for (uint32_t k = 0; k < n; k++) {
        const uint32_t id = call(func_80029854, g.rdram, g.ctx, page, k) & 0xFFFF;
        if (!qualifies(g, id)) {
            continue;
        }
        // The check stands after `qualifies`, so exactly sixteen suitable records followed by
        // unsuitable ones cause no message. The static flag limits the message to once per run.
        if (m == kCells) {
            static bool reported = false;
            if (!reported) {
                reported = true;
                std::fprintf(stderr,
                             "[brx] roster grid: page %u has more than 16 records to show; the rest are left out\n",
                             page);
            }
            break;
        }
        // Counting up before use makes the first record land in element 1, since element 0 is the
        // title.
        m++;
        take_cell(g, g.element(m), k, id);
    }
    for (int32_t c = 1; c <= m; c++) {
        const uint32_t e = g.element(c);
        // A used cell's y goes back to the one in its definition, dropping any offset it had on
        // the screen.
        const int16_t home =
            xlate::read(g.rdram, xlate::read(g.rdram, e, ScreenElement::definition), ElementDefinition::y);
        xlate::write(g.rdram, e, ScreenElement::y, static_cast<float>(home));
    }
    return m;
}

void hide_empty(const Grid& g, int32_t m, int32_t d) {
    for (int32_t c = m + 1; c <= kCells; c++) {
        // On entry `fade` has just made these cells opaque, so they are cleared again; a refill
        // with d equal to 0 leaves their alpha alone.
        if (d > 0) {
            xlate::write(g.rdram, g.element(c), ScreenElement::alpha, uint8_t{0});
        }
        set_flag(g.rdram, g.element(c), ElementFlags::invisible);
    }
}

// Finds the element reached by one move from `from`. The cursor is really placed there for the
// search, so the caller has to set it again with the result.
int32_t moved(const Grid& g, int32_t from, uint16_t direction) {
    set_cursor(g.rdram, g.record, from);
    return static_cast<int32_t>(call(func_800A764C, g.rdram, g.ctx, g.record, uint32_t{direction}));
}

void place_cursor(const Grid& g, int32_t m) {
    const int16_t r = setup_field(g.rdram, G::grid_cell);
    int32_t cursor = 0;
    // The stored selection counts from 0. With ten cells filled, 4 selects element 5, while 10 or
    // more enters from the right arrow. Selection 0 enters from the left arrow, so the search
    // picks the element and not a fixed number. A dimmed cell is passed to func_800A7270 for
    // another choice.
    if (r == 0) {
        cursor = moved(g, kLeftArrow, kMoveRight);
    } else if (r < m) {
        cursor = r + 1;
        if (has_flag(g.rdram, g.element(cursor), ElementFlags::dimmed)) {
            cursor =
                static_cast<int32_t>(call(func_800A7270, g.rdram, g.ctx, g.record, 0u, static_cast<uint32_t>(cursor)));
        }
    } else {
        cursor = moved(g, kRightArrow, kMoveLeft);
    }
    set_cursor(g.rdram, g.record, cursor);
}

void show_preview(const Grid& g) {
    const uint32_t current = current_element(g.rdram, g.record);
    const uint16_t type = xlate::read(g.rdram, current, ScreenElement::type);
    // Only a cell's type carries a variant in its low four bits. If the cursor rests on another
    // kind of element, the stored variant stays as it was.
    if ((type >> 8) == (kCellType >> 8)) {
        set_setup_field(g.rdram, G::variant, static_cast<int16_t>(type & 0xF));
    }
    const uint32_t preview = g.element(kPreview);
    const uint16_t value = xlate::read(g.rdram, current, ScreenElement::value);
    xlate::write(g.rdram, preview, ScreenElement::value, value);
    xlate::write(g.rdram, preview, ScreenElement::slot, uint8_t{1});
    xlate::write(g.rdram, preview, ScreenElement::slot_offset, int16_t{128});
    set_flag(g.rdram, preview, ElementFlags::invisible);
    if (call(func_80029648, g.rdram, g.ctx, uint32_t{value}) != 0) {
        set_flag(g.rdram, preview, ElementFlags::hidden);
    } else {
        clear_flag(g.rdram, preview, ElementFlags::hidden);
    }
}

void scroll(const Grid& g) {
    const int16_t position = xlate::read(g.rdram, g.record, FrontEndScreen::position);
    // Position 2 gives depth 768. The camera and its ease target receive the same value, which
    // leaves the ease no distance to cover.
    const float depth = static_cast<float>(position * static_cast<int32_t>(kPagePosition));
    xlate::write(g.rdram, kCameraDepth.address, CameraDepth::z, depth);
    xlate::write(g.rdram, kDepthEase.address, DepthEase::target, depth);
    // The sign depends on the screen being entered: 23 starts at -144 and the other at 144.
    xlate::write(g.rdram, kMenuInputWords.address, MenuInputWords::slide, g.screen == 23 ? -kSlide : kSlide);
}

void show_arrows(const Grid& g) {
    const uint16_t m = mode(g.rdram);
    // Both arrows are hidden together, on page 5 when the mode takes its setup from the descriptor
    // and on any page in elimination. Otherwise the flag is cleared, as an earlier build may have
    // set it.
    const bool last_fixed_page =
        has_mode_bit(m, engine::ModeBits::from_descriptor) && setup_field(g.rdram, G::page) == kLastPage;
    const bool hidden = last_fixed_page || is_type(m, engine::ModeType::elimination);
    for (int32_t k : {kLeftArrow, kRightArrow}) {
        if (hidden) {
            set_flag(g.rdram, g.element(k), ElementFlags::invisible);
        } else {
            clear_flag(g.rdram, g.element(k), ElementFlags::invisible);
        }
    }
}

// Screen 24 sits one position after screen 23 while `grid_turn` is 0, and at the same position
// otherwise.
void page_positions(uint8_t* rdram) {
    const int16_t first = xlate::read(rdram, screen_record(23), FrontEndScreen::position);
    const int32_t layout = xlate::read(rdram, kMenuInputWords.address, MenuInputWords::grid_turn);
    xlate::write(rdram, screen_record(24), FrontEndScreen::position,
                 static_cast<int16_t>(first + (layout == 0 ? 1 : 0)));
}

} // namespace

// A screen being left fades out and keeps its cells; the count it then
// compares the selection with is the full grid's.
extern "C" void func_800B1964(uint8_t* rdram, xlate_context* ctx) {
    const auto screen = static_cast<int32_t>(arg(ctx, 0));
    // The sign of d selects the case: negative leaves the screen, positive enters it with full
    // alpha and a scroll, and 0 refills the cells without touching the fade or the camera.
    const auto d = static_cast<int32_t>(arg(ctx, 1));
    const Grid g{rdram, ctx, screen, screen_record(screen)};
    int32_t m = kCells;
    if (d < 0) {
        fade(g, 0);
    } else {
        if (d > 0) {
            fade(g, kFullFade);
        }
        m = fill_cells(g);
        hide_empty(g, m, d);
    }
    // The page number is added to the title's base type, so page 3 gives 0x5303.
    xlate::write(rdram, g.element(0), ScreenElement::type,
                 static_cast<uint16_t>(kTitleType + setup_field(rdram, G::page)));
    // The cursor goes first because the preview copies the value of the element under it.
    place_cursor(g, m);
    show_preview(g);
    // This must precede `scroll`, which reads the position of its own screen, and that may be the
    // one written here.
    page_positions(rdram);
    if (d > 0) {
        scroll(g);
    }
    show_arrows(g);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B1964, 0x588, func_800B1964);
