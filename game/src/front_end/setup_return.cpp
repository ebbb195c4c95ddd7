// The front end's set-up at each entry: a fresh start from screen 0 or 1,
// or the return from a match to the remembered screen with the result taken
// up; the option presets, button defaults and entry resets; the resume and
// save of a series.
#include "game/front_end/setup_return.h"
#include "game/front_end/elimination_setup.h"
#include "game/front_end/entry_exchange.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/participant_control.h"
#include "game/front_end/player_slots.h"
#include "game/front_end/roster_grid.h"
#include "game/front_end/series.h"
#include "game/front_end/series_screens.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/mode_descriptors.h"
#include "game/front_end/option_pages.h"
#include "game/front_end/pak_saves.h"
#include "game/front_end/screen_history.h"
#include "game/rom_data.h"
#include "menu_words.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using G = brx::engine::GameSetupRecord;
using E = brx::engine::SetupEntry;
using brx::engine::ModeBits;
using brx::engine::ModeType;
using brx::engine::RuleFlags;

namespace {

// Frame that reset_entries opens so that the fifth argument of func_800A5A9C has a place on the
// emulated stack; the first four go in registers.
constexpr uint32_t kFrame = 0x20;
constexpr uint32_t kPresetRows = rom::kOptionPresets.count;
constexpr uint32_t kMatchOptions = engine::OptionBytes::match.count;
constexpr uint8_t kAssignmentSpare = 10;
constexpr int32_t kEntries = G::entries.count;
// Negative, so the write to the fade word casts it to unsigned: -511 is stored as 0xFFFFFE01.
constexpr int32_t kShadeAfterSeries = -511;
// This number and the next go into the dialog's state word, while the one for a won series is
// handed to start_dialog. The two unlock numbers below go into the code word, so the groups can't
// be swapped for one another.
constexpr int32_t kDialogLost = 28;
constexpr int32_t kDialogSeriesDone = 29;
constexpr int32_t kDialogSeriesWon = 55;
constexpr int32_t kUnlockCode = 37;
constexpr int32_t kNoUnlockCode = 100;

uint32_t rule_flags(const uint8_t* rdram) {
    return xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::rule_flags);
}
void set_rule_flags(uint8_t* rdram, uint32_t value) {
    xlate::write(rdram, engine::kMatchRules.address, engine::MatchRules::rule_flags, value);
}
void set_pending_result(uint8_t* rdram, int32_t value) {
    xlate::write(rdram, kMenuInputWords.address, MenuInputWords::pending_result, value);
}
int16_t position_of(const uint8_t* rdram, int32_t screen) {
    return xlate::read(rdram, screen_record(screen), FrontEndScreen::position);
}
void set_position(uint8_t* rdram, int32_t screen, int32_t position) {
    xlate::write(rdram, screen_record(screen), FrontEndScreen::position, static_cast<int16_t>(position));
}

// Either flag is enough: won_0 or side_01_won counts as a win. The flags stay in the match rules
// until something clears them, so the answer holds only while the last match's result is still
// there.
bool side_0_won(const uint8_t* rdram) {
    return (rule_flags(rdram) & (xlate::bits(RuleFlags::won_0) | xlate::bits(RuleFlags::side_01_won))) != 0;
}

// ---- Set-up at entry ----------------------------------------------------------------------

void clear_dialog(uint8_t* rdram) {
    // All five words go back to 0 together, so no code, subject or target left by an earlier
    // dialog can be paired with a new state.
    set_dialog(rdram, DialogControl::code, 0);
    set_dialog(rdram, DialogControl::target_screen, 0);
    set_dialog(rdram, DialogControl::subject, 0);
    set_dialog(rdram, DialogControl::timer, 0);
    set_dialog(rdram, DialogControl::state, 0);
}

// Takes r as 0 or 1, the only values func_800A4254 passes, and makes it the current screen. It
// empties the entries and the league tables, then clears the match result, so a later test of the
// rule flags can't find the last match's win.
void fresh_set_up(uint8_t* rdram, xlate_context* ctx, int16_t r) {
    set_current_screen(rdram, r);
    if (r == 1) {
        func_800AB820(rdram, ctx);
    }
    set_setup_field(rdram, G::page, int16_t{1});
    set_setup_field(rdram, G::page_entry, roster_page_entry(1));
    set_mode(rdram, 0);
    set_setup_field(rdram, G::grid_cell, int16_t{0});
    set_setup_field(rdram, G::first_participant, 0);
    set_setup_field(rdram, G::second_participant, 0);
    set_setup_field(rdram, G::entry_count, int16_t{8});
    for (uint32_t i = 0; i < static_cast<uint32_t>(kEntries); i++) {
        const uint32_t e = setup_entry(i);
        // -1 in both page and record marks the entry as holding no one; 0 would not do, being a
        // possible index. reset_entries passes the same pair of -1 values for its entries.
        xlate::write(rdram, e, E::page, int16_t{-1});
        xlate::write(rdram, e, E::record, int16_t{-1});
        xlate::write(rdram, e, E::damage_level, uint8_t{5});
    }
    for (uint32_t i = 0; i < G::league_points.count; i++) {
        xlate::write(rdram, engine::kGameSetup.address, G::league_points, i, int16_t{0});
        xlate::write(rdram, engine::kGameSetup.address, G::marker_position, i, int16_t{0});
        xlate::write(rdram, engine::kGameSetup.address, G::marker_target, i, int16_t{0});
    }
    // With display_mode at 0 this block is skipped, and the options, the series item and the pairs
    // keep their values. Otherwise func_800A3000 loads preset row 0 and func_800A3204 sets the
    // series back to its first item.
    if (menu_global(rdram, MenuGlobals::display_mode) != 0) {
        func_800BB358(rdram, ctx);
        func_800BB60C(rdram, ctx);
        call(func_800A3000, rdram, ctx, 0u);
        func_800A3204(rdram, ctx);
        call(func_800AED1C, rdram, ctx, 0u);
    }
    // Equal to the entry count of 8 set above, as mode 0 has one participant to an entry here;
    // resume works the number out again for modes that double it.
    set_setup_field(rdram, G::participants, int16_t{8});
    set_pending_result(rdram, 0);
    set_rule_flags(rdram, 0);
}

// ---- Return from a match ----------------------------------------------------------------

void mark_series_won(uint8_t* rdram, xlate_context* ctx) {
    // The descriptor field holds an address, and the code is the first byte found there. Its high
    // nibble counts in steps of four and its low nibble is added: code 0x23 gives 4 * 2 + 3 = 11,
    // so bit 11 (0x800) is set in the completed mask.
    const uint8_t code = xlate::rd_u8(rdram, setup_field(rdram, G::descriptor));
    const uint32_t bit = 4u * (code >> 4) + (code & 0xF);
    // The new bit is ORed in, so series completed earlier stay marked and winning the same one
    // again changes nothing. The mask with 31 keeps the shift within the width of the word.
    set_setup_field(rdram, G::completed, setup_field(rdram, G::completed) | (1u << (bit & 31)));
    start_dialog(rdram, kDialogSeriesWon);
    set_dialog(rdram, DialogControl::subject, static_cast<int32_t>(call(func_800B18C8, rdram, ctx)));
    // A nonzero answer selects code 37, and zero selects 100. The code word is written either way,
    // after start_dialog, so it always matches this series.
    const bool unlocked = call(func_800B18D0, rdram, ctx, 1u) != 0;
    set_dialog(rdram, DialogControl::code, unlocked ? kUnlockCode : kNoUnlockCode);
}

// Dialog states write only the state word here; the timer restarts with the sub-state.
void set_dialog_state(uint8_t* rdram, int32_t state) {
    set_dialog(rdram, DialogControl::state, state);
}

// Handles a mode with a type that came from a descriptor. Returns the screen to show: 34 when the
// series is over or lost, or the one func_800B14B4 gives when there are more matches to play. The
// position of screen 34 is set to one before that of screen 26 in every case.
int32_t descriptor_return(uint8_t* rdram, xlate_context* ctx, uint16_t m) {
    set_position(rdram, 34, position_of(rdram, 26) - 1);
    int32_t result = 34;
    if (call(func_800A3E64, rdram, ctx) != 0) {
        const int32_t played = menu_global(rdram, MenuGlobals::series_item) + 1;
        // Only a win moves the series on; after a loss the item stays where it was. With an entry
        // count of 4, winning item 2 stores 3 and play goes on, while winning item 3 stores 4,
        // which is no longer below the count, and ends the series.
        set_menu_global(rdram, MenuGlobals::series_item, played);
        if (played < setup_field(rdram, G::entry_count)) {
            result = static_cast<int32_t>(call(func_800B14B4, rdram, ctx));
        } else if (has_class(m, engine::ModeClass::two_on_two)) {
            // The two-on-two class takes the completion mark and the unlock dialog; other classes
            // only get the plain series-done state.
            mark_series_won(rdram, ctx);
        } else {
            set_dialog_state(rdram, kDialogSeriesDone);
        }
    } else {
        set_dialog_state(rdram, kDialogLost);
    }
    // Runs for every outcome, so whichever dialog was chosen above begins its count from 0.
    set_dialog(rdram, DialogControl::timer, 0);
    return result;
}

// Does the work a remembered screen needs before it can be shown again and returns the screen to
// use. Screens 13, 15 and 16 return themselves; any other number ends at screen 1 with the result
// and the entries cleared.
int32_t restored_screen(uint8_t* rdram, xlate_context* ctx, int32_t d) {
    switch (d) {
        case 13: {
            func_800B094C(rdram, ctx);
            func_800AE39C(rdram, ctx);
            // Elements from 22 on stand for the series items in order, so item 3 uncovers element
            // 25. Only that one loses its invisible flag here.
            const uint32_t e = element_of(rdram, screen_record(13), 22 + menu_global(rdram, MenuGlobals::series_item));
            clear_flag(rdram, e, ElementFlags::invisible);
            return 13;
        }
        case 16:
            call(func_800AE164, rdram, ctx, 0u);
            return 16;
        case 15: {
            func_800AC8CC(rdram, ctx);
            // The two participants are looked up again from the series item, so screen 15 shows
            // the pair that belongs to the item now stored.
            const auto item = static_cast<uint32_t>(menu_global(rdram, MenuGlobals::series_item));
            set_setup_field(rdram, G::first_participant, static_cast<int32_t>(call(func_800A5540, rdram, ctx, item)));
            set_setup_field(rdram, G::second_participant, static_cast<int32_t>(call(func_800A5554, rdram, ctx, item)));
            return 15;
        }
        default:
            // This undoes the pending result that plain_return has just stored, because screen 1
            // starts over: the old result must not be taken up there, and func_800A37BC resets
            // every entry.
            set_rule_flags(rdram, 0);
            set_pending_result(rdram, 0);
            func_800A37BC(rdram, ctx);
            return 1;
    }
}

// Handles a mode with a type but no descriptor. It puts back the screen and cursor that
// func_800A3E8C_s2 remembered and passes the match's rule flags on as the pending result.
int32_t plain_return(uint8_t* rdram, xlate_context* ctx) {
    const int16_t d = menu_global(rdram, MenuGlobals::return_screen);
    const uint32_t record = screen_record(d);
    set_cursor(rdram, record, menu_global(rdram, MenuGlobals::return_cursor));
    // Must come before restored_screen, whose default case sets this word and the rule flags to 0;
    // copying the flags afterwards would lose the result for screens 13, 15 and 16 if any call
    // there changed them.
    set_pending_result(rdram, static_cast<int32_t>(rule_flags(rdram)));
    set_state(rdram, record, entry_state(rdram, record));
    const int32_t result = restored_screen(rdram, ctx, d);
    set_depth(rdram, 0);
    call(func_800AED1C, rdram, ctx, 0u);
    return result;
}

// Handles a mode without a type. There is no count of matches: one win marks the series as won at
// once, and anything else gives the lost dialog. Both lead to screen 34, placed one before screen
// 26's position as in descriptor_return.
int32_t no_mode_return(uint8_t* rdram, xlate_context* ctx) {
    if (call(func_800A3E64, rdram, ctx) != 0) {
        mark_series_won(rdram, ctx);
    } else {
        set_dialog_state(rdram, kDialogLost);
    }
    set_dialog(rdram, DialogControl::timer, 0);
    xlate::write(rdram, kScreenDriver.address, ScreenDriver::fade, static_cast<uint32_t>(kShadeAfterSeries));
    set_position(rdram, 34, position_of(rdram, 26) - 1);
    return 34;
}

// ---- Presets -----------------------------------------------------------------------------

void copy_preset_row(uint8_t* rdram, uint32_t row) {
    // The table is a run of equal rows, so row n starts n row sizes past its address. Callers must
    // pass a row that exists, as nothing is checked here; func_800A3000 does that test.
    const uint32_t from = rom::kOptionPresets.address + rom::kOptionPresets.element_size * row;
    for (uint32_t k = 0; k < kMatchOptions; k++) {
        xlate::write(rdram, engine::kOptions.address, engine::OptionBytes::match, k, xlate::rd_u8(rdram, from + k));
    }
}

// An option's value must stay below the value count in its descriptor. One that is too large falls
// back to 0, not to the highest allowed: with a count of 3, a 2 stays and a 3 becomes 0.
void clamp_options(uint8_t* rdram) {
    for (uint32_t k = 0; k < kMatchOptions; k++) {
        const uint32_t descriptor = rom::kOptionDescriptors.address + rom::kOptionDescriptors.element_size * k;
        const uint16_t count = xlate::rd_u16(rdram, descriptor + rom::kOptionValueCount);
        if (xlate::read(rdram, engine::kOptions.address, engine::OptionBytes::match, k) >= count) {
            xlate::write(rdram, engine::kOptions.address, engine::OptionBytes::match, k, uint8_t{0});
        }
    }
}

// ---- Resume and save ----------------------------------------------------------------------

// The league's and the bracket's steps from the page position on; a
// resumed descriptor series takes them after installing its mode.
void resume_league(uint8_t* rdram, xlate_context* ctx) {
    // The page takes the place right after the screen the resume was started from: from position
    // 4, screen 15 gets 5.
    set_position(rdram, 15, xlate::read(rdram, screen_record(current_screen(rdram)), FrontEndScreen::position) + 1);
    set_depth(rdram, 0);
    set_cursor(rdram, screen_record(15), 33);
    // The league asks for its next item starting from 0, whereas the bracket passes the item it
    // has reached. The answer is stored as the series item and also picks the pair; func_800A551C
    // is given the addresses of the two participant fields, not their values.
    const auto pair = call(func_800B4D3C, rdram, ctx, 0u);
    set_menu_global(rdram, MenuGlobals::series_item, static_cast<int32_t>(pair));
    call(func_800A551C, rdram, ctx, pair, xlate::address_of(engine::kGameSetup.address, G::first_participant),
         xlate::address_of(engine::kGameSetup.address, G::second_participant));
}

void resume_bracket(uint8_t* rdram, xlate_context* ctx) {
    set_position(rdram, 16, xlate::read(rdram, screen_record(current_screen(rdram)), FrontEndScreen::position) + 1);
    set_depth(rdram, 0);
    // The item is read before it is replaced, because the search for the next one starts from it.
    // The cursor follows the new item at a fixed distance of 9, so item 2 puts it on 11.
    const auto item = static_cast<uint32_t>(menu_global(rdram, MenuGlobals::series_item));
    const auto next = static_cast<int32_t>(call(func_800B4D3C, rdram, ctx, item));
    set_menu_global(rdram, MenuGlobals::series_item, next);
    set_cursor(rdram, screen_record(16), next + 9);
}

// The load routine of the mode's saved series; nullptr when it has none.
xlate_func_t* series_loader(uint16_t m) {
    switch (mode_type(m)) {
        case xlate::bits(ModeType::league):
            return func_800BA55C;
        case xlate::bits(ModeType::bracket):
            return func_800BAAF4;
        case xlate::bits(ModeType::none):
            return func_800BB06C;
        default:
            return nullptr;
    }
}

// Loads the saved series of the current mode and returns the screen to go to. Without a loader the
// current screen is returned unchanged; a failed load pops the screen history and returns kBack.
// The participant count is worked out again on all three paths.
int32_t resume(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    int32_t result = current_screen(rdram);
    xlate_func_t* load = series_loader(m);
    // The loaders return 0 for success, so a nonzero answer means nothing can be resumed.
    if (load != nullptr && call(load, rdram, ctx) != 0) {
        pop(rdram);
        result = kBack;
    } else if (load != nullptr) {
        // These tests use m, the mode as it was before the load. For a mode of type none, the
        // screen comes from func_800B13F8, and the page is widened with its sign before it is
        // passed as a 32-bit argument.
        if (mode_type(m) == xlate::bits(ModeType::none)) {
            const auto page = static_cast<uint32_t>(static_cast<int32_t>(setup_field(rdram, G::page)));
            result = static_cast<int32_t>(call(func_800B13F8, rdram, ctx, page));
        }
        if (is_type(m, ModeType::league)) {
            result = 15;
            func_800AC8CC(rdram, ctx);
        } else if (is_type(m, ModeType::bracket)) {
            result = 16;
            func_800A3628(rdram, ctx);
            call(func_800AE164, rdram, ctx, 0u);
        }
        // The mode is read again because a descriptor series has its real type only after the
        // load. Using m here would send a resumed league down the bracket's path.
        if (is_type(mode(rdram), ModeType::league)) {
            resume_league(rdram, ctx);
        } else {
            resume_bracket(rdram, ctx);
        }
    }
    const int16_t count = setup_field(rdram, G::entry_count);
    // Two-on-two modes have two participants to an entry, so 4 entries give 8 participants; in
    // other classes the two numbers are equal. The mode is read afresh, since the load may have
    // changed it.
    const bool doubled = has_class(mode(rdram), engine::ModeClass::two_on_two);
    set_setup_field(rdram, G::participants, static_cast<int16_t>(doubled ? 2 * count : count));
    call(func_800AED1C, rdram, ctx, 0u);
    return result;
}

// Pairs a save routine with the dialog code shown if saving fails. A null routine is a valid
// choice and sends run_save to its own path.
struct Save {
    xlate_func_t* routine;
    int32_t code;
};

// The descriptor bit is tested first, so a league or bracket that came from a descriptor is saved
// with the descriptor routine and not as a plain one. The order of the tests matters.
Save save_of(uint16_t m) {
    if (has_mode_bit(m, ModeBits::from_descriptor)) {
        return {func_800BADCC, 2};
    }
    if (is_type(m, ModeType::league)) {
        return {func_800BA2A4, 3};
    }
    if (is_type(m, ModeType::bracket)) {
        return {func_800BA838, 4};
    }
    return {nullptr, 5};
}

// Returns 0 when the save worked, whichever path was taken. It can be called again with the same
// Save, which is how func_800A4798 makes its second attempt.
int32_t run_save(uint8_t* rdram, xlate_context* ctx, const Save& s) {
    if (s.routine == nullptr) {
        func_800ACE74(rdram, ctx);
        return static_cast<int32_t>(call(func_800BB268, rdram, ctx, 0u));
    }
    return static_cast<int32_t>(call(s.routine, rdram, ctx));
}

} // namespace

// Numbers below the row count come straight from the preset table; any others are asked of
// func_800BB62C, which answers -1 when it can't supply them. Then 9 and 10 fall back to row 1 and
// the rest to row 0.
extern "C" void func_800A3000(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = arg(ctx, 0);
    if (n < kPresetRows) {
        copy_preset_row(rdram, n);
    } else if (static_cast<int32_t>(call(func_800BB62C, rdram, ctx, n)) == -1) {
        copy_preset_row(rdram, n == 9 || n == 10 ? 1 : 0);
    }
    // Runs for every source, so that options which did not come from the table are also held to
    // their value counts.
    clamp_options(rdram);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3000, 0xF8, func_800A3000);

// The argument is the address of a port assignment, not a port number. The defaults are copied
// byte for byte in the order of the button fields, so both must keep the same order.
extern "C" void func_800A3170(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t assignment = arg(ctx, 0);
    for (uint32_t f = 0; f < engine::PortAssignment::button.count; f++) {
        xlate::write(rdram, assignment, engine::PortAssignment::button, f,
                     xlate::rd_u8(rdram, rom::kButtonDefaults.address + f));
    }
    xlate::write(rdram, assignment, engine::PortAssignment::spare, kAssignmentSpare);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3170, 0x68, func_800A3170);

// The same reset by index: the number is turned into the address of its record before the call.
extern "C" void func_800A31D8(uint8_t* rdram, xlate_context* ctx) {
    call(func_800A3170, rdram, ctx, engine::kPortAssignments.at(arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A31D8, 0x2C, func_800A31D8);

// The series item and the pairs are reset together, as an item kept from an old series would point
// into pairs that no longer exist.
extern "C" void func_800A3204(uint8_t* rdram, xlate_context*) {
    set_menu_global(rdram, MenuGlobals::series_item, 0);
    for (uint32_t k = 0; k < G::pairs.count; k++) {
        const uint32_t p = pair_entry(k);
        xlate::write(rdram, p, engine::SetupPairEntry::result, uint8_t{0});
        xlate::write(rdram, p, engine::SetupPairEntry::first, uint8_t{0xFF});
        xlate::write(rdram, p, engine::SetupPairEntry::second, uint8_t{0xFF});
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3204, 0x60, func_800A3204);

// Writes exactly eight bytes from the given address, one for each value in the list, so the block
// must have room for them. reset_entries uses it for the parameters of each entry.
extern "C" void func_800A3790(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint8_t kFresh[] = {0xFF, 50, 50, 50, 50, 50, 0, 0};
    const uint32_t block = arg(ctx, 0);
    for (uint32_t i = 0; i < sizeof kFresh; i++) {
        xlate::wr_u8(rdram, block + i, kFresh[i]);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3790, 0x2C, func_800A3790);

namespace {
// Resets the entries from first to the end and leaves those below it alone: func_800A37BC starts
// at 0, func_800A3884 at 2.
void reset_entries(uint8_t* rdram, xlate_context* ctx, uint32_t first) {
    const StackFrame stack(ctx, kFrame);
    for (uint32_t i = first; i < static_cast<uint32_t>(kEntries); i++) {
        // The stack argument is written again on each turn, because a called routine may use its
        // argument slots as its own and leave them changed.
        stack.set_argument(rdram, 0, 5);
        call(func_800A5A9C, rdram, ctx, i, static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), 0u);
        // Comes after func_800A5A9C, so the parameter block ends with the fresh values whatever
        // that call wrote.
        call(func_800A3790, rdram, ctx, xlate::address_of(setup_entry(i), E::parameters));
    }
}
} // namespace

extern "C" void func_800A37BC(uint8_t* rdram, xlate_context* ctx) {
    reset_entries(rdram, ctx, 0);
    set_setup_field(rdram, G::selection, 0);
    xlate::write(rdram, kScreenHistory.address, ScreenHistory::entries_mark, int16_t{0});
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A37BC, 0x3C, func_800A37BC);

extern "C" void func_800A3884(uint8_t* rdram, xlate_context* ctx) {
    reset_entries(rdram, ctx, 2);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3884, 0xB8, func_800A3884);

// True is given back as all ones and false as 0, so callers test for nonzero and must not compare
// with 1.
extern "C" void func_800A3E64(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(side_0_won(rdram) ? 0xFFFFFFFFu : 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3E64, 0x28, func_800A3E64);

// Must run while the screen to come back to is still the current one. func_800A4254 later reads
// the remembered screen to choose between a fresh start and a return, and plain_return reads both
// it and the cursor.
extern "C" void func_800A3E8C_s2(uint8_t* rdram, xlate_context*) {
    const int16_t screen = current_screen(rdram);
    set_menu_global(rdram, MenuGlobals::return_screen, screen);
    set_menu_global(rdram, MenuGlobals::return_cursor, cursor_of(rdram, screen_record(screen)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3E8C, 0x3C, func_800A3E8C_s2);

// Picks the return path from the mode. The type is tested before the descriptor bit counts, so a
// mode without a type goes to no_mode_return even with that bit set.
extern "C" void func_800A3EC8(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    int32_t result = 0;
    if (mode_type(m) != 0 && has_mode_bit(m, ModeBits::from_descriptor)) {
        result = descriptor_return(rdram, ctx, m);
    } else if (mode_type(m) != 0) {
        result = plain_return(rdram, ctx);
    } else {
        result = no_mode_return(rdram, ctx);
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3EC8, 0x384, func_800A3EC8);

// Has no effect; func_800A4254 calls it on the return path before the screen is chosen.
extern "C" void func_800A424C(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A424C, 0x8, func_800A424C);

// A remembered screen of 0 or 1 means a fresh start; any other means a match has ended and
// func_800A3EC8 names the screen. The steps after the branch are common to both.
extern "C" void func_800A4254(uint8_t* rdram, xlate_context* ctx) {
    set_menu_global(rdram, MenuGlobals::state, 0);
    // Has to come before the branch: the return path may set up a won or lost dialog, and clearing
    // later would wipe it out.
    clear_dialog(rdram);
    const int16_t r = menu_global(rdram, MenuGlobals::return_screen);
    if (r != 0 && r != 1) {
        // Only plain_return fills this word again, so on the other return paths no earlier result
        // is left pending.
        set_pending_result(rdram, 0);
        func_800A424C(rdram, ctx);
        set_current_screen(rdram, static_cast<int32_t>(call(func_800A3EC8, rdram, ctx)));
    } else {
        fresh_set_up(rdram, ctx, r);
    }
    set_setup_field(rdram, G::selection, 0);
    set_depth(rdram, 0);
    set_screen_changed(rdram, 1);
    xlate::write(rdram, kInputWords.address, InputWords::screen_port_code, 0);
    set_title_counter(rdram, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A4254, 0x204, func_800A4254);

extern "C" void func_800A4458(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(resume(rdram, ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A4458, 0x340, func_800A4458);

// Saves the series and tries once more if the first attempt fails. Returns the dialog subject: 0
// on success, otherwise the failure value with kDialogSavePath added to its bits.
extern "C" void func_800A4798(uint8_t* rdram, xlate_context* ctx) {
    set_dialog(rdram, DialogControl::subject, 0);
    const Save s = save_of(mode(rdram));
    int32_t result = run_save(rdram, ctx, s);
    set_dialog(rdram, DialogControl::subject, result);
    if (result != 0) {
        result = run_save(rdram, ctx, s);
        set_dialog(rdram, DialogControl::subject, result);
        // The mode's failure code is set only after the second attempt fails; if that attempt
        // works, the subject is back at 0 and the code word is left as it was.
        if (result != 0) {
            set_dialog(rdram, DialogControl::code, s.code);
        }
    }
    if (result != 0) {
        func_800B9554(rdram, ctx);
        // The subject is read back from memory after func_800B9554 instead of taken from result,
        // so the bits are added to what the word holds at that point.
        set_dialog(rdram, DialogControl::subject, dialog(rdram, DialogControl::subject) | kDialogSavePath);
        set_dialog(rdram, DialogControl::target_screen, kDialogSavePath);
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(dialog(rdram, DialogControl::subject)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A4798, 0x168, func_800A4798);
