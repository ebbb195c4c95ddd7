// The league table screen and the bracket screen: their layouts, the league
// cursor and result markers, the start of a bracket from the entries a
// league kept, and the series progress values.
#include "game/front_end/series_screens.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/sound_effects.h"
#include "game/front_end/series.h"
#include "game/front_end/series_records.h"
#include "game/rom_data.h"
#include "menu_words.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using G = brx::engine::GameSetupRecord;
using P = brx::engine::SetupPairEntry;
using E = brx::front_end::ScreenElement;
using brx::engine::ModeBits;
using brx::engine::ModeType;

namespace {

constexpr int32_t kLeagueScreen = 15;
constexpr int32_t kBracketScreen = 16;
constexpr int32_t kLeagueMarker = 34;
constexpr int32_t kCell = 14;
// Width of the full table, 8 entries of 14 units each.
constexpr int32_t kTableSpan = 112;
constexpr int32_t kEntryRows = 1;
// Element 0 and the eight entry rows 1 to 8 come before the match rows, and the seven match rows 9
// to 15 before the final row 16.
constexpr int32_t kMatchRows = 9;
constexpr int32_t kFinalRow = 16;
constexpr int32_t kLayoutRow = 17;
// Eight entries meeting once each make 8 * 7 / 2 = 28 pairs.
constexpr uint32_t kLeaguePairs = 28;

int32_t entry_count(const uint8_t* rdram) {
    return setup_field(rdram, G::entry_count);
}
uint32_t element(const uint8_t* rdram, int32_t screen, int32_t k) {
    return element_of(rdram, screen_record(screen), k);
}
int32_t row_of(const uint8_t* rdram) {
    return setup_field(rdram, G::first_participant);
}
int32_t column_of(const uint8_t* rdram) {
    return setup_field(rdram, G::second_participant);
}
void set_stakes(uint8_t* rdram, xlate_context* ctx, int32_t a, int32_t b) {
    xlate::write(rdram, kLeagueOutlook.address, LeagueOutlook::stakes,
                 static_cast<int32_t>(call(func_800BD188, rdram, ctx, a, b)));
}
uint32_t round_of(const uint8_t* rdram, int32_t k) {
    const uint32_t list =
        xlate::rd_u32(rdram, rom::kBracketDescriptors.address + 4 * static_cast<uint32_t>(entry_count(rdram)));
    return (xlate::rd_u32(rdram, list + 4 * static_cast<uint32_t>(k)) >> 12) & 0xF;
}

// ---- League table ------------------------------------------------------------------------

void place_from_definition(uint8_t* rdram, uint32_t e, float s, int32_t o) {
    const uint32_t d = xlate::read(rdram, e, E::definition);
    const float base = static_cast<float>(xlate::read(rdram, d, ElementDefinition::scale)) / 1024.0f;
    xlate::write(rdram, e, E::scale, base * s);
    xlate::write(rdram, e, E::x, static_cast<float>(xlate::read(rdram, d, ElementDefinition::x) + o) * s);
    xlate::write(rdram, e, E::y, static_cast<float>(xlate::read(rdram, d, ElementDefinition::y) + o) * s);
}

// Centres a table of n entries, shows the elements of those entries, and resets the cursor, the
// markers and the outlook.
void lay_out_league(uint8_t* rdram, xlate_context* ctx) {
    const int32_t n = entry_count(rdram);
    const auto s = static_cast<float>(15 / (n + 7));
    // Half of the unused width goes before the table: 6 entries take 84 of 112 units, which leaves
    // an offset of 14.
    const int32_t o = (kTableSpan - kCell * n) / 2;
    const uint32_t record = screen_record(kLeagueScreen);
    const uint8_t count = xlate::read(rdram, descriptor_of(rdram, record), ScreenDescriptor::element_count);
    for (int32_t k = 0; k < count; k++) {
        place_from_definition(rdram, element(rdram, kLeagueScreen, k), s, o);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(kLeagueEntries); i++) {
        // Four elements belong to each entry, so entry i owns elements 4 * i + 1 to 4 * i + 4.
        for (int32_t j = 1; j <= 4; j++) {
            set_shown(rdram, element(rdram, kLeagueScreen, j + 4 * i), i < n);
        }
        // The entry's fourth element closes up by the whole unused width, 28 units for 6 entries.
        // This builds on the x written by the loop above, so it has to follow it.
        if (i < n) {
            const uint32_t last = element(rdram, kLeagueScreen, 4 + 4 * i);
            xlate::write(rdram, last, E::x,
                         xlate::read(rdram, last, E::x) - static_cast<float>(kTableSpan - kCell * n));
        }
    }
    // The cursor starts on row 1, column 0, because row 0, column 0 would pair an entry with
    // itself.
    set_setup_field(rdram, G::first_participant, 1);
    set_setup_field(rdram, G::second_participant, 0);
    set_shown(rdram, element(rdram, kLeagueScreen, kLeagueMarker), false);
    set_shown(rdram, element(rdram, kLeagueScreen, kLeagueMarker + 1), false);
    // Points are refreshed before the outlook is asked for, in the same order as in
    // next_league_pairing.
    func_800A3264(rdram, ctx);
    xlate::write(rdram, kLeagueOutlook.address, LeagueOutlook::outcome,
                 static_cast<int32_t>(call(func_800BCEF8, rdram, ctx)));
    set_stakes(rdram, ctx, 1, 0);
}

struct Step {
    int32_t row, column;
};

// Up and left are steps of n - 1, which equals one step back modulo n and avoids a negative
// remainder. One direction is taken per call, with up first, then down, left and right.
Step cursor_step(uint32_t buttons, int32_t n) {
    if ((buttons & kButtonUp) != 0) {
        return {n - 1, 0};
    }
    if ((buttons & kButtonDown) != 0) {
        return {1, 0};
    }
    if ((buttons & kButtonLeft) != 0) {
        return {0, n - 1};
    }
    if ((buttons & kButtonRight) != 0) {
        return {0, 1};
    }
    return {0, 0};
}

// Moves with wrap-around and jumps over the diagonal, where an entry would meet itself. A count of
// 0 returns early, since the remainder below would divide by it.
void move_cursor(uint8_t* rdram, xlate_context* ctx, uint32_t buttons) {
    const int32_t n = entry_count(rdram);
    if (n <= 0) {
        return;
    }
    const Step step = cursor_step(buttons, n);
    const int32_t a = row_of(rdram);
    const int32_t b = column_of(rdram);
    int32_t row = (a + step.row) % n;
    int32_t column = (b + step.column) % n;
    // A second step in the same direction leaves the diagonal: with 4 entries, up from row 1,
    // column 0 reaches row 0 and goes on to row 3.
    if (row == column) {
        row = (row + step.row) % n;
        column = (column + step.column) % n;
    }
    // Covers no button as well as a move that ends where it began. With 2 entries the jump over
    // the diagonal leads back to the start, so there is no sound.
    if (row == a && column == b) {
        return;
    }
    call(func_8000D978, rdram, ctx, static_cast<uint32_t>(kSoundCursor));
    set_stakes(rdram, ctx, row, column);
    set_setup_field(rdram, G::first_participant, row);
    set_setup_field(rdram, G::second_participant, column);
}

// Puts the slot fields back to their starting state, so a marker used for an earlier match can run
// its reveal again.
void show_marker(uint8_t* rdram, uint32_t e, int32_t x, int32_t y, uint32_t shown) {
    set_shown(rdram, e, true);
    xlate::write(rdram, e, E::x, static_cast<float>(x));
    xlate::write(rdram, e, E::y, static_cast<float>(y));
    xlate::write(rdram, e, E::value, static_cast<uint16_t>(shown));
    // A value apart from the applied one starts the reveal.
    xlate::write(rdram, e, E::target_slot, uint8_t{1});
    xlate::write(rdram, e, E::slot, uint8_t{0});
    xlate::write(rdram, e, E::clamped_slot, uint8_t{0});
    xlate::write(rdram, e, E::slot_offset, int16_t{0});
    xlate::write(rdram, e, E::slot_velocity, int16_t{0});
    xlate::write(rdram, e, E::alpha, uint8_t{255});
}

// Marks the pairing in both of its cells, the second one mirrored across the diagonal. The second
// marker is taken from the memory right behind e, so e must be the first of two neighbouring
// elements.
void place_markers(uint8_t* rdram, xlate_context* ctx, uint32_t e) {
    const uint32_t origin = element(rdram, kLeagueScreen, 1);
    const auto x0 = static_cast<int32_t>(xlate::read(rdram, origin, E::x));
    const auto y0 = static_cast<int32_t>(xlate::read(rdram, origin, E::y));
    const int32_t a = row_of(rdram);
    const int32_t b = column_of(rdram);
    // Seen from the row, value 1 is a win for the entry of that row in both cells. With the origin
    // at 40, 50 and the cursor on row 1, column 0, the markers go to 40, 78 and 54, 64.
    show_marker(rdram, e, x0 + kCell * b, y0 + kCell * a + kCell, call(func_800A5660, rdram, ctx, b, a));
    show_marker(rdram, e + E::size, x0 + kCell * a, y0 + kCell * b + kCell, call(func_800A5660, rdram, ctx, a, b));
}

// ---- Bracket ----------------------------------------------------------------------------

void copy_entry(uint8_t* rdram, uint32_t from, uint32_t to) {
    for (uint32_t i = 0; i < engine::SetupEntry::size; i += 4) {
        xlate::wr_u32(rdram, setup_entry(to) + i, xlate::rd_u32(rdram, setup_entry(from) + i));
    }
}

// Packs the kept entries to the front, then switches the mode and builds the bracket from them.
// The dialog subject supplies the mask, so it has to be read before another dialog changes it.
void start_bracket(uint8_t* rdram, xlate_context* ctx) {
    const auto keep = static_cast<uint32_t>(dialog(rdram, DialogControl::subject));
    const bool pairs = has_class(mode(rdram), engine::ModeClass::two_on_two);
    const int32_t n = entry_count(rdram);
    uint32_t w = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); i++) {
        // Bit i keeps entry i. With mask 0x0B and 4 entries, entries 0 and 1 stay in place, entry
        // 3 moves to place 2 and the new count is 3.
        if ((keep & (1u << (i & 31))) == 0) {
            continue;
        }
        // In two-on-two an entry is a team and owns two neighbouring setup entries, so both move.
        // The write place w is not ahead of i, so a kept entry is not overwritten before it is
        // copied.
        if (w != i && pairs) {
            copy_entry(rdram, 2 * i, 2 * w);
            copy_entry(rdram, 2 * i + 1, 2 * w + 1);
        } else if (w != i) {
            copy_entry(rdram, i, w);
        }
        w++;
    }
    // The new count must be stored before func_800A351C, which chooses the bracket's descriptors
    // by it.
    set_setup_field(rdram, G::entry_count, static_cast<int16_t>(w));
    set_setup_field(rdram, G::participants, static_cast<int16_t>(pairs ? 2 * w : w));
    set_mode(rdram, engine::league_to_bracket(mode(rdram)));
    func_800A351C(rdram, ctx);
    call(func_800AE164, rdram, ctx, 1u);
    set_cursor(rdram, screen_record(kBracketScreen), 0);
    set_setup_field(rdram, G::first_participant, -1);
    set_setup_field(rdram, G::second_participant, -1);
    for (uint32_t i = 0; i < PlaceSwapWords::first.count; i++) {
        xlate::write(rdram, kScratchWords, PlaceSwapWords::first, i, -1);
        xlate::write(rdram, kScratchWords, PlaceSwapWords::partner, i, -1);
    }
}

// Lays the bracket out from the current slots. Bit 0 of f shows the element below the entries, and
// a nonzero f hides the layout row and moves the screen up by 7.
void lay_out_bracket(uint8_t* rdram, xlate_context* ctx, uint32_t f) {
    const int32_t n = entry_count(rdram);
    func_800A3340(rdram, ctx);
    // Positions are set straight to their targets, so the markers appear in place and do not slide
    // when the screen opens.
    for (uint32_t i = 0; i < G::marker_position.count; i++) {
        xlate::write(rdram, engine::kGameSetup.address, G::marker_position, i,
                     xlate::read(rdram, engine::kGameSetup.address, G::marker_target, i));
    }
    for (int32_t i = 0; i < static_cast<int32_t>(kLeagueEntries); i++) {
        const uint32_t e = element(rdram, kBracketScreen, kEntryRows + i);
        set_shown(rdram, e, i < n);
        if (i < n) {
            // Spreads the rows around a fixed middle: 4 entries get y -14, 0, 14 and 28.
            xlate::write(rdram, e, E::y, static_cast<float>(kCell - 7 * n + kCell * i));
        }
    }
    const uint32_t below = element(rdram, kBracketScreen, 0);
    set_shown(rdram, below, (f & 1) != 0);
    if ((f & 1) != 0) {
        // One cell below the last entry, whose y is 7 * n: with 4 entries that is 28, and this
        // element goes to 42.
        xlate::write(rdram, below, E::y, static_cast<float>(kCell + 7 * n));
    }
    for (int32_t k = 0; k < static_cast<int32_t>(kLeagueEntries) - 1; k++) {
        const uint32_t e = element(rdram, kBracketScreen, kMatchRows + k);
        set_shown(rdram, e, k < n - 1);
        if (k >= n - 1) {
            continue;
        }
        const uint32_t p = pair_entry(static_cast<uint32_t>(k));
        // A match that still lacks a side is flagged like a finished one. advance_winner clears
        // the flag when the second side arrives.
        const bool decided = xlate::read(rdram, p, P::first) == 0xFF || xlate::read(rdram, p, P::second) == 0xFF ||
                             xlate::read(rdram, p, P::result) != 0;
        (decided ? set_flag : clear_flag)(rdram, e, ElementFlags::decided);
    }
    // Stays flagged until advance_winner has a winner for the whole bracket.
    set_flag(rdram, element(rdram, kBracketScreen, kFinalRow), ElementFlags::decided);
    set_shown(rdram, element(rdram, kBracketScreen, kLayoutRow), f == 0);
    xlate::write(rdram, screen_record(kBracketScreen), FrontEndScreen::y_offset, static_cast<int16_t>(f != 0 ? -7 : 0));
}

// Counts the pairs with a stored result, draws included. It goes through all 28 whatever the entry
// count, so pairs outside a smaller league must hold 0.
int32_t league_progress(const uint8_t* rdram) {
    int32_t played = 0;
    for (uint32_t k = 0; k < kLeaguePairs; k++) {
        played += xlate::read(rdram, pair_entry(k), P::result) != 0 ? 1 : 0;
    }
    return played;
}

// Describes how far the bracket has come by the round of the current match. Round 2 gives the
// number of decided round 2 matches, rounds 3 and 4 give 64 plus their decided matches, and other
// rounds give 128.
int32_t bracket_stage(const uint8_t* rdram) {
    const int32_t n = entry_count(rdram);
    if (n < 2) {
        return 0;
    }
    int32_t second = 0;
    int32_t late = 0;
    for (int32_t k = 0; k < n - 1; k++) {
        const uint32_t q = round_of(rdram, k);
        const bool decided = xlate::read(rdram, pair_entry(static_cast<uint32_t>(k)), P::result) != 0;
        second += decided && q == 2 ? 1 : 0;
        late += decided && (q == 3 || q == 4) ? 1 : 0;
    }
    const int32_t c = menu_global(rdram, MenuGlobals::series_item);
    // Past the last match there is no descriptor to read a round from, so this check must come
    // before round_of.
    if (c >= n - 1) {
        return 0;
    }
    const uint32_t q = round_of(rdram, c);
    // With the current match in round 3 and one match of rounds 3 and 4 decided, the value is 65.
    return q == 3 || q == 4 ? 64 + late : q == 2 ? second : 128;
}

// Saved descriptor series count their own kind; a league that went on into a
// bracket counts nothing.
int32_t series_progress(const uint8_t* rdram) {
    const uint16_t m = mode(rdram);
    const bool league = is_type(m, ModeType::league);
    // A series from a descriptor that is not a league is treated as a bracket without a further
    // check of its type, unlike in the last line below.
    if (has_mode_bit(m, ModeBits::from_descriptor)) {
        if (has_mode_bit(m, ModeBits::descriptor_match)) {
            return 0;
        }
        return league ? league_progress(rdram) : bracket_stage(rdram);
    }
    if (has_mode_bit(m, ModeBits::league_to_bracket)) {
        return 0;
    }
    return league ? league_progress(rdram) : is_type(m, ModeType::bracket) ? bracket_stage(rdram) : 0;
}

} // namespace

extern "C" void func_800AC8CC(uint8_t* rdram, xlate_context* ctx) {
    lay_out_league(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AC8CC, 0x25C, func_800AC8CC);

extern "C" void func_800ACB28(uint8_t* rdram, xlate_context* ctx) {
    move_cursor(rdram, ctx, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800ACB28, 0x1AC, func_800ACB28);

// The argument is the address of the first marker element, as league_step passes it, and not an
// element index.
extern "C" void func_800ACCD4(uint8_t* rdram, xlate_context* ctx) {
    place_markers(rdram, ctx, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800ACCD4, 0x1A0, func_800ACCD4);

extern "C" void func_800ADFE4(uint8_t* rdram, xlate_context* ctx) {
    start_bracket(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800ADFE4, 0x180, func_800ADFE4);

// start_bracket passes 1 here, which selects the layout with the extra element below the entries.
extern "C" void func_800AE164(uint8_t* rdram, xlate_context* ctx) {
    lay_out_bracket(rdram, ctx, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AE164, 0x238, func_800AE164);

extern "C" void func_800B0844(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(league_progress(rdram)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B0844, 0x68, func_800B0844);

extern "C" void func_800B0340(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(bracket_stage(rdram)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B0340, 0x14C, func_800B0340);

extern "C" void func_800B08AC(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(series_progress(rdram)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B08AC, 0xA0, func_800B08AC);
