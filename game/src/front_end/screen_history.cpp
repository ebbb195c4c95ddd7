// The screen history: a ring of 64 (cursor, screen) entries with its depth,
// the step back with the restore work each screen needs, the START
// shortcuts, the reset of the menu flow and the screens' music.
#include "game/front_end/screen_history.h"
#include "game/front_end/elimination_setup.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/menu_support.h"
#include "game/front_end/participant_control.h"
#include "game/front_end/roster_grid.h"
#include "game/front_end/statistics_screens.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/roster.h"
#include "game/engine/sound_effects.h"
#include "game/engine/sound_requests.h"
#include "game/front_end/dialogs.h"
#include "game/front_end/frame_loop.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/screens.h"
#include "game/front_end/setup_return.h"
#include "menu_words.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using G = brx::engine::GameSetupRecord;

namespace {

// What top_screen answers for an empty history. A stored entry is masked to the screen bits and so
// is never negative, which keeps -1 distinct.
constexpr int32_t kNoScreen = -1;
// The pick words and the notice words share one scratch area; restore_pair_picks resets both kinds
// in the same branch.
constexpr uint32_t kPickWords = kScratchWords;
constexpr int32_t kNoPick = -1;
constexpr int32_t kNoticeReset = 6;

// Peeks at the newest entry without removing it. Depth counts the entries held, so the newest sits
// at index depth - 1.
int32_t top_screen(const uint8_t* rdram) {
    const int16_t d = depth(rdram);
    if (d < 1) {
        return kNoScreen;
    }
    const uint16_t entry = xlate::read(rdram, kScreenHistory.address, ScreenHistory::entries, d - 1);
    return entry & kHistoryScreenMask;
}

// Packs cursor and screen into one 16-bit entry, with the cursor in the bits above the screen.
// When the depth reaches the ring's size it restarts at 0: the 64th entry goes into slot 63, after
// which the history reads as empty and the next push writes slot 0.
void push(uint8_t* rdram, int32_t screen, int32_t cursor) {
    int16_t d = depth(rdram);
    // The depth becomes an unsigned index below, so a negative one would address memory far
    // outside the ring.
    if (d < 0) {
        d = 0;
    }
    // The mask keeps the screen number from spilling into the cursor bits.
    const auto entry = static_cast<uint16_t>((cursor << kHistoryCursorShift) | (screen & kHistoryScreenMask));
    xlate::write(rdram, kScreenHistory.address, ScreenHistory::entries, static_cast<uint32_t>(d), entry);
    d++;
    set_depth(rdram, d == static_cast<int16_t>(kHistoryEntries) ? 0 : d);
}

// ---- Step back ---------------------------------------------------------------------

// The mono/stereo setting as the options now hold it, applied when it
// changed while the screen was shown.
void apply_mono(uint8_t* rdram, xlate_context* ctx) {
    const uint8_t mono = xlate::read(rdram, engine::kOptions.address, engine::OptionBytes::mono);
    if (xlate::read(rdram, kMenuFrameWords.address, MenuFrameWords::applied_mono) != mono) {
        // The applied copy is stored so that leaving the screen again with the same setting makes
        // no second call.
        xlate::write(rdram, kMenuFrameWords.address, MenuFrameWords::applied_mono, int32_t{mono});
        // The argument is the inverse of the option: mono on passes 0, mono off passes 1.
        call(func_800044A4, rdram, ctx, mono != 0 ? 0u : 1u);
    }
}

// Work owed to the screen being left, given both as a number and as its record. It runs after the
// history's cursor has been put back, so the cursor written for screen 26 here wins over the one
// stored in the entry.
void leave_screen(uint8_t* rdram, xlate_context* ctx, int32_t left, uint32_t record) {
    if (left == 18 || left == 19) {
        apply_mono(rdram, ctx);
    }
    if (left == 19) {
        call(func_800C3648, rdram, ctx, static_cast<uint32_t>(-1), 0u);
        call(func_800C36A0, rdram, ctx, static_cast<uint32_t>(-1), 0u);
    }
    if (left == 28) {
        // The type of element 8 on the left screen tells which row of screen 26 to land on: type
        // 0x7107 gives cursor 2.
        const uint16_t type = xlate::read(rdram, element_of(rdram, record, 8), ScreenElement::type);
        set_cursor(rdram, screen_record(26), type - 0x7105);
    }
}

// The picks are signed, with kNoPick for none, while memory is read as unsigned words; the cast
// brings the -1 back.
int32_t pick_word(const uint8_t* rdram, uint32_t offset) {
    return static_cast<int32_t>(xlate::rd_u32(rdram, kPickWords + offset));
}
void set_pick_word(uint8_t* rdram, uint32_t offset, int32_t value) {
    xlate::wr_u32(rdram, kPickWords + offset, static_cast<uint32_t>(value));
}
constexpr uint32_t kFirstPick = PlaceSwapWords::first.offset;
constexpr uint32_t kSecondPick = PlaceSwapWords::partner.offset;

// Screen 16 uses element 0 for every cursor. The other caller, screen 13, splits by cursor: 11
// still gives element 0, 12 gives element 1.
uint32_t marker_element(const uint8_t* rdram, int32_t screen, int32_t cursor) {
    const uint32_t record = screen_record(screen);
    return element_of(rdram, record, screen == 16 || cursor < 12 ? 0 : 1);
}

// Undoes pick state on screens 13 and 16. The action of the element stepped back to selects the
// case: 0x41D takes back a pick, 0x41E brings markers back into view, and with any other action
// only cursor 2 does something, a full reset.
void restore_pair_picks(uint8_t* rdram, int32_t n, int32_t cursor) {
    const uint32_t record = screen_record(n);
    const uint32_t element = element_of(rdram, record, cursor);
    const int16_t action = action_of(rdram, element);
    if (action == 0x41D) {
        // Only the element recorded as the first pick is taken back; a different cursor leaves
        // flags and words untouched.
        if (pick_word(rdram, kFirstPick) == cursor) {
            clear_flag(rdram, element, ElementFlags::picked);
            set_flag(rdram, element, ElementFlags::returning);
            // The second pick is set to the first one's value, so with a first pick of 5 both
            // words hold 5. The first word itself is not cleared.
            set_pick_word(rdram, kSecondPick, pick_word(rdram, kFirstPick));
            clear_flag(rdram, marker_element(rdram, n, cursor), ElementFlags::invisible);
        }
    } else if (action == 0x41E) {
        // Screen 16 has just element 0 to show. On screen 13, cursor 0 shows element 0 and hides
        // element 1, while any other cursor shows element 1 and leaves element 0 as it is.
        if (n == 16) {
            clear_flag(rdram, element_of(rdram, record, 0), ElementFlags::invisible);
        } else if (cursor == 0) {
            clear_flag(rdram, element_of(rdram, record, 0), ElementFlags::invisible);
            set_flag(rdram, element_of(rdram, record, 1), ElementFlags::invisible);
        } else {
            clear_flag(rdram, element_of(rdram, record, 1), ElementFlags::invisible);
        }
    } else if (cursor == 2) {
        // Each pick covers two consecutive words, so four writes are needed to leave neither pick
        // half set.
        for (const uint32_t offset : {kFirstPick, kFirstPick + 4, kSecondPick, kSecondPick + 4}) {
            set_pick_word(rdram, offset, kNoPick);
        }
        xlate::write(rdram, kScratchWords, NoticeWords::word, 0, kNoticeReset);
        xlate::write(rdram, kScratchWords, NoticeWords::word, 1, kNoticeReset);
        clear_flag(rdram, element_of(rdram, record, 0), ElementFlags::invisible);
        clear_flag(rdram, element_of(rdram, record, 1), ElementFlags::invisible);
    }
}

// Restores screen 22 by the action under the returning cursor. Actions 0x11 and 0x42D each have
// their own call and then reveal element 2. Otherwise a call is made only when another screen was
// left and the selection is 0.
void restore_participant_control(uint8_t* rdram, xlate_context* ctx, int32_t left, int32_t cursor) {
    const uint32_t record = screen_record(22);
    const int16_t action = action_of(rdram, element_of(rdram, record, cursor));
    if (action == 0x11 || action == 0x42D) {
        if (action == 0x11) {
            // The selection returns to the participant count, and is stored before the call that
            // follows.
            set_setup_field(rdram, G::selection, int32_t{setup_field(rdram, G::participants)});
            call(func_800AED1C, rdram, ctx, 0u);
        } else {
            const int32_t controllers = xlate::read(rdram, kInputWords.address, InputWords::connected);
            call(func_800AF29C, rdram, ctx, static_cast<uint32_t>(controllers));
        }
        clear_flag(rdram, element_of(rdram, record, 2), ElementFlags::invisible);
    } else if (left != 22 && setup_field(rdram, G::selection) == 0) {
        call(func_800AED1C, rdram, ctx, 1u);
    }
}

// Screens 23 and 24 take turns showing the grid, so leaving either one counts as staying within
// the grid.
bool is_grid(int32_t screen) {
    return screen == 23 || screen == 24;
}

// The selection index one entry back, kept within the entries the mode uses.
int32_t stepped_selection(uint8_t* rdram) {
    int32_t sel = setup_field(rdram, G::selection);
    const uint16_t m = mode(rdram);
    const bool series = is_type(m, engine::ModeType::elimination);
    // Outside elimination the selection is first capped at the participant count: with 3
    // participants, a selection of 5 becomes 3 and then steps to 2.
    if (!series && sel > setup_field(rdram, G::participants)) {
        sel = setup_field(rdram, G::participants);
    }
    sel--;
    // In elimination the first side holds indices 0 to 4 and the second 5 to 9. Stepping onto the
    // end of a side that is not full jumps to its last used index: an entry count of 3 turns 4
    // into 2, and a second side of 3 turns 9 into 7.
    if (series && sel == 4 && setup_field(rdram, G::entry_count) < 5) {
        sel = setup_field(rdram, G::entry_count) - 1;
    } else if (series && sel == 9 && setup_field(rdram, G::side_b_size) <= 4) {
        sel = setup_field(rdram, G::side_b_size) + 4;
    }
    set_setup_field(rdram, G::selection, sel);
    // The history record keeps its own copy of the selection, which must change together with the
    // setup field.
    xlate::write(rdram, kScreenHistory.address, ScreenHistory::selection_copy, static_cast<int16_t>(sel));
    return sel;
}

// The setup's descriptor field holds an address, and the flags are the half-word 4 bytes past it.
uint16_t descriptor_flags(const uint8_t* rdram) {
    return xlate::rd_u16(rdram, setup_field(rdram, G::descriptor) + 4);
}

// Which grid shows the entry stepped back to, and whether the grid turns.
int32_t choose_grid(uint8_t* rdram, xlate_context* ctx, int32_t n, int32_t result, int32_t old_sel, int32_t sel) {
    // The two selections are compared through func_800A5F78. Equal results mean at most a turn
    // between the two grids; different results place both grids afresh and settle on 23.
    const auto old_scaled = static_cast<int32_t>(call(func_800A5F78, rdram, ctx, static_cast<uint32_t>(old_sel)));
    const auto new_scaled = static_cast<int32_t>(call(func_800A5F78, rdram, ctx, static_cast<uint32_t>(sel)));
    const int16_t current = current_screen(rdram);
    if (old_scaled == new_scaled) {
        const int16_t page = xlate::read(rdram, setup_entry(static_cast<uint32_t>(sel)), engine::SetupEntry::page);
        // The page field still holds the page shown before the step, so a match means the grid on
        // screen already covers the entry.
        if (page == setup_field(rdram, G::page)) {
            return current;
        }
        xlate::write(rdram, kMenuInputWords.address, MenuInputWords::grid_turn, 1);
        // A turn needs the grid that is not on screen: with 23 current and 23 in the entry the
        // answer is 24. If the entry names another screen than the current one, the caller's
        // choice stands.
        return n == current ? (n == 23 ? 24 : 23) : result;
    }
    xlate::write(rdram, kMenuInputWords.address, MenuInputWords::grid_turn, 0);
    // Screen 23 is about to be the answer, so when it is the current one, 24 takes over that role
    // first.
    if (current == 23) {
        call(func_800B1964, rdram, ctx, 23u, static_cast<uint32_t>(-1));
        set_current_screen(rdram, 24);
    }
    call(func_800B1964, rdram, ctx, 24u, 1u);
    return 23;
}

// Steps the selection back one entry and rebuilds the grid around it: choose the grid, derive cell
// and page from the entry's record, then place the cursor. The answer can differ from the screen
// number in the history.
int32_t restore_grid(uint8_t* rdram, xlate_context* ctx, int32_t n, int32_t left) {
    // Read before stepped_selection overwrites the field; choose_grid needs both values.
    const int32_t old_sel = setup_field(rdram, G::selection);
    const int32_t sel = stepped_selection(rdram);
    int32_t result = n;
    // Coming from a screen that is not a grid, 23 is taken as the grid, whichever of the two the
    // entry names.
    if (!is_grid(left)) {
        result = 23;
        call(func_800B1964, rdram, ctx, 23u, static_cast<uint32_t>(-1));
        if (has_mode_bit(mode(rdram), engine::ModeBits::from_descriptor)) {
            func_800A3884(rdram, ctx);
        }
    }
    // Must run before the page field is updated below, because it compares the entry's page with
    // the old one.
    result = choose_grid(rdram, ctx, n, result, old_sel, sel);
    const uint32_t entry = setup_entry(static_cast<uint32_t>(sel));
    // The 16-bit cast stops a negative record from filling the upper half of the word.
    uint32_t record = static_cast<uint16_t>(xlate::read(rdram, entry, engine::SetupEntry::record));
    // Descriptor flag 0x2000 adds bit 0x1000 to the record before both lookups: 0x0012 is looked
    // up as 0x1012.
    if ((descriptor_flags(rdram) & 0x2000) != 0) {
        record |= 0x1000;
    }
    const auto cell = static_cast<int16_t>(call(func_80029670, rdram, ctx, record));
    set_setup_field(rdram, G::grid_cell, cell);
    const auto page = static_cast<int16_t>(call(func_800296B4, rdram, ctx, record));
    set_setup_field(rdram, G::page, page);
    // The page entry is derived from the page, so the two fields are written as a pair.
    set_setup_field(rdram, G::page_entry, roster_page_entry(page));
    if (sel == 0) {
        func_800A37BC(rdram, ctx);
    } else {
        call(func_800A5AF4, rdram, ctx, static_cast<uint32_t>(sel));
    }
    call(func_800B1964, rdram, ctx, static_cast<uint32_t>(result), 0u);
    call(func_800A393C, rdram, ctx,
         static_cast<uint32_t>(xlate::read(rdram, kMenuInputWords.address, MenuInputWords::grid_turn)));
    const uint32_t grid = screen_record(result);
    // Cells count from 0 but their elements start at 1, so cell 0 puts the cursor on element 1.
    set_cursor(rdram, grid, setup_field(rdram, G::grid_cell) + 1);
    // Element 17 repeats the value of the element under the cursor, so the cursor has to be in
    // place first.
    const uint16_t shown = xlate::read(rdram, current_element(rdram, grid), ScreenElement::value);
    xlate::write(rdram, element_of(rdram, grid, 17), ScreenElement::value, shown);
    set_state(rdram, grid, entry_state(rdram, grid));
    // The step back clears this mark before it calls the restore work, so a value set here
    // survives.
    set_screen_changed(rdram, 1);
    return result;
}

// Restore work for the screen returned to, whose number is the answer. Only the grid screens may
// answer with a different number, since a step can switch between 23 and 24.
int32_t restore_target(uint8_t* rdram, xlate_context* ctx, int32_t n, int32_t cursor, int32_t left) {
    switch (n) {
        case 1:
            // Screen 1 starts the flow over: the reset brings selection, page and depth to 0
            // before func_800A37BC runs.
            func_800AB820(rdram, ctx);
            set_depth(rdram, 0);
            func_800A37BC(rdram, ctx);
            break;
        case 7: {
            // The page is the high half of the descriptor's first byte: 0x35 gives page 3.
            const int16_t page = static_cast<int16_t>(xlate::rd_u8(rdram, setup_field(rdram, G::descriptor)) >> 4);
            set_setup_field(rdram, G::page, page);
            set_setup_field(rdram, G::page_entry, roster_page_entry(page));
            break;
        }
        case 12:
            func_800AC420(rdram, ctx);
            break;
        case 13:
        case 16:
            restore_pair_picks(rdram, n, cursor);
            break;
        case 22:
            restore_participant_control(rdram, ctx, left, cursor);
            break;
        case 23:
        case 24:
            return restore_grid(rdram, ctx, n, left);
        case 26:
            // The test uses the cursor from the history entry; 9 then replaces the 8 already
            // written to the screen.
            if (cursor == 8) {
                call(func_800B2698, rdram, ctx, 0u);
                set_cursor(rdram, screen_record(26), 9);
            }
            break;
        default:
            break;
    }
    return n;
}

// ---- Music ---------------------------------------------------------------------------

struct Music {
    int32_t song; // negative: no request
    // Handed on with the song as the second argument of the request; unused when the song is
    // negative.
    int32_t steps;
};

bool music_plays(uint8_t* rdram, xlate_context* ctx) {
    return call(func_80003E08, rdram, ctx) != 0;
}

// With any rule flag set, music that is already playing is left alone, and song 6 is requested
// with 1 step only in silence. With none set, song 6 is requested with 8 steps whether or not
// music plays.
Music options_music(uint8_t* rdram, xlate_context* ctx) {
    if (xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::rule_flags) != 0) {
        return {music_plays(rdram, ctx) ? -1 : 6, 1};
    }
    return {6, 8};
}

// Maps a screen to its song request. Screens 0 and 25 ask for nothing, which leaves the music as
// it is; several others depend on the history, a cursor or the mode.
Music screen_music(uint8_t* rdram, xlate_context* ctx, int32_t screen) {
    switch (screen) {
        case 0:
        case 25:
            return {-1, 0};
        case 2:
        case 20:
            return {11, 8};
        case 17:
            // Screen 17 follows the screen it was entered from: song 6 above screen 18, otherwise
            // 8. An empty history reads as -1 and so gives 8.
            return {top_screen(rdram) == 18 ? 6 : 8, 8};
        case 18:
        case 19:
        case 21:
        case 26:
        case 27:
        case 28:
        case 29:
        case 30:
        case 31:
            return options_music(rdram, ctx);
        case 32:
            return {6, 8};
        case 22:
            return cursor_of(rdram, screen_record(22)) == 2 ? Music{7, 1} : Music{8, 8};
        case 23:
        case 24:
            return {is_type(mode(rdram), engine::ModeType::variant_editing) ? 6 : 8, 8};
        case 35:
            return {7, 8};
        default:
            return {8, 8};
    }
}

} // namespace

// Push for callers using the register convention: screen in the first argument, cursor in the
// second.
extern "C" void func_800A6988(uint8_t* rdram, xlate_context* ctx) {
    push(rdram, static_cast<int32_t>(arg(ctx, 0)), static_cast<int32_t>(arg(ctx, 1)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A6988, 0x54, func_800A6988);

// Leaves the newest entry's screen in v0, or -1 when the history is empty, without changing the
// depth.
extern "C" void func_800A69DC(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(top_screen(rdram)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A69DC, 0x34, func_800A69DC);

// Steps back from the screen whose record is the first argument and returns in v0 the screen to
// show. Only the depth moves; the entry's data stays in the ring. At depth 0 nothing is removed
// and slot 0 is read.
extern "C" void func_800A6A10(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    int16_t d = depth(rdram);
    if (d > 0) {
        d--;
        set_depth(rdram, d);
    }
    const uint16_t entry = xlate::read(rdram, kScreenHistory.address, ScreenHistory::entries, static_cast<uint32_t>(d));
    const int32_t n = entry & kHistoryScreenMask;
    const int32_t cursor = entry >> kHistoryCursorShift;
    // The stored cursor goes in first, because both leave_screen and restore_target may replace it
    // with one of their own.
    set_cursor(rdram, screen_record(n), cursor);
    set_state(rdram, record, kNotShown);
    const int32_t left = screen_index(record);
    leave_screen(rdram, ctx, left, record);
    // Cleared ahead of restore_target, since the grid restore sets it to 1 again.
    set_screen_changed(rdram, 0);
    const int32_t result = restore_target(rdram, ctx, n, cursor, left);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A6A10, 0x860, func_800A6A10);

namespace {

// START on a screen whose confirm element is elsewhere: the cursor jumps to
// it; on it, the element's code runs.
int32_t jump_or_run(uint8_t* rdram, uint32_t record, int32_t screen, int32_t target, int32_t code) {
    if (cursor_of(rdram, record) == target) {
        // The history entry is made before the code is returned, so a later step back lands on the
        // confirm element.
        push(rdram, screen, target);
        return code;
    }
    set_cursor(rdram, record, target);
    set_sound(rdram, kSoundCursor);
    return -1;
}

// Returns the code to act on, or -1 when the press was dealt with here or has no effect. Screens
// 17, 18 and 19 are decided by screen number and never reach the action tests.
int32_t start_shortcut(uint8_t* rdram, uint32_t record, int32_t action) {
    const int32_t screen = screen_index(record);
    switch (screen) {
        case 17:
            // Element 21 of screen 17 is exempt: START there neither moves the cursor nor
            // confirms.
            if (cursor_of(rdram, record) == 21) {
                return -1;
            }
            return jump_or_run(rdram, record, screen, 20, 0x421);
        case 19:
            return jump_or_run(rdram, record, screen, 6, 0x424);
        case 18:
            return jump_or_run(rdram, record, screen, 14, 0x423);
        default:
            break;
    }
    if (action == 0x400) {
        // The counter restarts on both paths, whether Z opens the dialog or the action goes ahead.
        set_title_counter(rdram, 0);
        if ((xlate::read(rdram, kMenuPad.address, MenuPad::held) & kButtonZ) != 0) {
            start_dialog(rdram, kDialogNoteManager);
            return -1;
        }
        set_sound(rdram, kSoundPakAction);
        return 0x400;
    }
    if (action == 0x42A) {
        // The present screen and cursor are stored so that a step back returns to this element.
        push(rdram, screen, cursor_of(rdram, record));
        return 18;
    }
    return -1;
}

} // namespace

extern "C" void func_800A7CE4(uint8_t* rdram, xlate_context* ctx) {
    const int32_t result = start_shortcut(rdram, arg(ctx, 0), static_cast<int32_t>(arg(ctx, 1)));
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A7CE4, 0x150, func_800A7CE4);

// Puts the menu flow back to its start: view states, page, mode, selections and history. The page
// entry is recomputed for page 0 to keep it in step with the page.
extern "C" void func_800AB820(uint8_t* rdram, xlate_context* ctx) {
    func_80098F6C(rdram, ctx);
    set_setup_field(rdram, G::page, int16_t{0});
    set_mode(rdram, 0);
    set_setup_field(rdram, G::grid_cell, int16_t{0});
    set_setup_field(rdram, G::page_entry, roster_page_entry(0));
    set_setup_field(rdram, G::first_participant, 0);
    set_setup_field(rdram, G::second_participant, 0);
    set_setup_field(rdram, G::selection, 0);
    set_menu_global(rdram, MenuGlobals::series_item, 0);
    set_depth(rdram, 0);
    // Only bit 0 is dropped and the other flags survive: 7 becomes 6.
    set_setup_field(rdram, G::flags, setup_field(rdram, G::flags) & ~1);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AB820, 0x78, func_800AB820);

// Requests the music for what is on show. An open dialog takes precedence and names its own song
// through func_800BECA4; a negative song from either source means no request.
extern "C" void func_800A97BC(uint8_t* rdram, xlate_context* ctx) {
    Music m{};
    if (dialog(rdram, DialogControl::state) != 0) {
        m = {static_cast<int32_t>(call(func_800BECA4, rdram, ctx)), 8};
    } else {
        m = screen_music(rdram, ctx, current_screen(rdram));
    }
    if (m.song >= 0) {
        call(func_8000E218, rdram, ctx, static_cast<uint32_t>(m.song), static_cast<uint32_t>(m.steps));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A97BC, 0x154, func_800A97BC);
