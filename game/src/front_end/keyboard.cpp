// Screen 31, the on-screen keyboard: fifteen character columns and a command
// column over four character tables, editing one of six texts in RDRAM, and
// the confirmation prompt before a match is recorded into a profile.
#include "game/front_end/keyboard.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/grid_pages.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/pak_saves.h"
#include "game/front_end/player_profiles.h"
#include "menu_words.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using N = brx::front_end::NameEntryState;
using W = brx::front_end::RecordWorkArea;
using E = brx::front_end::ScreenElement;

namespace {

// Runs the keyboard screen as a small state machine. func_800B3550 prepares either the prompt or a
// text, and func_800B3FA0 then handles one step of menu pad input and returns the screen to go to,
// 31 meaning stay. Column, row, text cursor and text kind live in the scratch words, while element
// 0 of the screen holds the current character table and its first shown row. The edit routines
// work on the buffer of the current kind in the record work area; variant texts are edited in a
// copy that func_800B3B9C writes back.
constexpr int32_t kKeyboardScreen = 31;
// The column doubles as the mode: 0 to 14 are characters, 15 the commands, and 16 sends each step
// to the prompt.
constexpr int32_t kPromptColumn = 16;
constexpr int32_t kCommandColumn = 15;
constexpr int32_t kLastRow = 5;
constexpr int32_t kShownRows = 6;
// Fifteen characters in groups of five, with two bytes skipped between groups, take up 19 of the
// 20 bytes.
constexpr uint32_t kRowBytes = 20;
constexpr uint16_t kFixedTable = 0x7C00;
constexpr uint16_t kScrollingTable = 0x7C80;
constexpr uint16_t kScrollingBit = 0x80;
constexpr int32_t kOwnKinds = 2; // kinds 0..2 are the profile's three texts
constexpr uint32_t kTextBytes = 17;
constexpr uint32_t kNameBytes = 16; // a name of 15 characters and its zero

enum Use : uint32_t { kNewProfile = 0, kPrompt = 1, kVariantName = 2, kVariantNickname = 3, kOwnerName = 4 };
// Rows 0 to 3 of the command column choose a character table; these are the two rows below them.
enum Command : int32_t { kNextRow = 4, kEndRow = 5 };

uint32_t work(uint32_t offset) {
    return kRecordWorkArea.address + offset;
}
// The buffer is an offset into the work area. The limit counts characters, so the cursor stays
// within 0 to limit - 1 and the byte at index limit has to remain the closing zero.
struct TextKind {
    uint32_t buffer;
    int32_t limit;
};
// The variant name stops at 15 characters: its copy back would run into the nickname.
constexpr TextKind kKinds[] = {
    {W::first_text, 14}, {W::second_text, 14}, {W::third_text, 14},
    {W::first_text, 14}, {W::first_text, 15},  {W::first_text, 16},
};

int32_t state(const uint8_t* rdram, auto field) {
    return xlate::read(rdram, kScratchWords, field);
}
void set_state(uint8_t* rdram, auto field, int32_t v) {
    xlate::write(rdram, kScratchWords, field, v);
}
const TextKind& kind(const uint8_t* rdram) {
    const int32_t k = state(rdram, N::field);
    // Clamps the stored kind to the table, so -1 reads entry 0 and 9 reads entry 5.
    return kKinds[k < 0 ? 0 : k > 5 ? 5 : k];
}
uint32_t buffer(const uint8_t* rdram) {
    return work(kind(rdram).buffer);
}
int32_t cursor(const uint8_t* rdram) {
    return state(rdram, N::text_cursor);
}
uint8_t at(const uint8_t* rdram, int32_t i) {
    return xlate::rd_u8(rdram, buffer(rdram) + static_cast<uint32_t>(i));
}
void put(uint8_t* rdram, int32_t i, uint8_t c) {
    xlate::wr_u8(rdram, buffer(rdram) + static_cast<uint32_t>(i), c);
}
uint32_t element(const uint8_t* rdram, int32_t k) {
    return element_of(rdram, screen_record(kKeyboardScreen), k);
}
void show(uint8_t* rdram, int32_t k, bool shown) {
    set_shown(rdram, element(rdram, k), shown);
}
void set_type(uint8_t* rdram, int32_t k, uint16_t type) {
    xlate::write(rdram, element(rdram, k), E::type, type);
}
// The type of element 0 is the only record of the current table, so setting that type is what
// switches the table func_800B38F4 looks in.
uint16_t table_type(const uint8_t* rdram) {
    return xlate::read(rdram, element(rdram, 0), E::type);
}
uint16_t first_shown_row(const uint8_t* rdram) {
    return xlate::read(rdram, element(rdram, 0), E::value);
}
void set_first_shown_row(uint8_t* rdram, int32_t v) {
    xlate::write(rdram, element(rdram, 0), E::value, static_cast<uint16_t>(v));
}

void set_up_prompt(uint8_t* rdram) {
    set_type(rdram, 9, 0x7D00);
    show(rdram, 9, true);
    set_type(rdram, 7, 0x7D09);
    set_type(rdram, 8, 0x7D0A);
    for (int32_t k = 0; k <= 6; k++) {
        show(rdram, k, false);
    }
    show(rdram, 17, true);
    set_cursor(rdram, screen_record(kKeyboardScreen), 10);
    // From here on func_800B3FA0 goes straight to prompt() and touches neither tables nor text.
    set_state(rdram, N::column, kPromptColumn);
}

// The edit buffer takes the variant text to edit; a name is cut to what the keyboard may reach.
void take_variant_text(uint8_t* rdram, uint32_t source, uint32_t bytes) {
    pak::clear_bytes(rdram, work(W::first_text), 16);
    pak::copy_bytes(rdram, source, work(W::first_text), bytes);
}

// Uses other than 0 and 4 take the variant branch, and there every value but 2 is treated as the
// nickname.
void set_up_text(uint8_t* rdram, uint32_t use) {
    // A new profile begins with kind 1, the second text; the next-text command then goes on to
    // kinds 0 and 2.
    int32_t k = 1;
    if (use == kNewProfile) {
        for (const int32_t t : {7, 8, 9}) {
            show(rdram, t, true);
        }
        set_type(rdram, 9, 0x7D00);
        set_type(rdram, 7, 0x7D01);
        set_type(rdram, 8, 0x7D02);
        for (const uint32_t text : {W::second_text, W::third_text, W::first_text}) {
            pak::clear_bytes(rdram, work(text), kTextBytes);
        }
    } else if (use == kOwnerName) {
        show(rdram, 9, false);
        show(rdram, 8, false);
        show(rdram, 7, true);
        set_type(rdram, 7, 0x7D03);
        pak::clear_bytes(rdram, work(W::second_text), kTextBytes);
        k = 3;
    } else {
        const bool name = use == kVariantName;
        show(rdram, 9, false);
        show(rdram, 7, true);
        show(rdram, 8, true);
        set_type(rdram, 7, name ? 0x7D06 : 0x7D07);
        set_type(rdram, 8, name ? 0x7D04 : 0x7D05);
        take_variant_text(rdram, work(name ? W::second_text : W::third_text), name ? kNameBytes - 1 : kTextBytes);
        if (name) {
            // The copy fills bytes 0 to 14, so a name of 15 characters needs this zero at byte 15
            // to end it.
            xlate::wr_u8(rdram, work(W::first_text) + kNameBytes - 1, 0);
        }
        k = name ? 4 : 5;
    }
    set_state(rdram, N::field, k);
    show(rdram, 10, false);
    for (int32_t e = 0; e <= 5; e++) {
        show(rdram, e, true);
    }
    set_state(rdram, N::column, 0);
    set_state(rdram, N::row, 0);
    set_state(rdram, N::text_cursor, 0);
    set_type(rdram, 0, kFixedTable + 2);
    // Element 5 belongs to command row 4, since command() puts the cursor on row + 1. That row
    // moves to another text for kinds 0 to 2 but leaves the screen for the others, hence the two
    // types.
    set_type(rdram, 5, k > kOwnKinds ? 0x021C : 0x021D);
    // One clear spans both tallies and whatever lies between them, so tally_1 has to come before
    // tally_2 in the work area.
    pak::clear_bytes(rdram, work(W::tally_1.offset), W::tally_2.end - W::tally_1.offset);
    set_cursor(rdram, screen_record(kKeyboardScreen), 6);
}

// The highest first row that still fills the six shown rows: 20 table rows give 14, and a table
// shorter than six gives 0.
int32_t last_page_row(const uint8_t* rdram) {
    const int32_t rows = state(rdram, N::table_rows);
    return rows < kShownRows ? 0 : rows - kShownRows;
}
// The command column wraps within its six rows even while a scrolling table is shown.
bool scrolls(const uint8_t* rdram) {
    return state(rdram, N::column) != kCommandColumn && (table_type(rdram) & kScrollingBit) != 0;
}

// The row is a position on screen, not in the table. At row 0 of a scrolling table the window
// moves up one and the cursor stays; at the very top it wraps to the last page, so with 20 rows
// the first row becomes 14 and the cursor row 5, which is table row 19.
void move_up(uint8_t* rdram) {
    int32_t row = state(rdram, N::row) - 1;
    if (row < 0) {
        row = kLastRow;
        if (scrolls(rdram)) {
            const int32_t first = first_shown_row(rdram);
            if (first > 0) {
                set_first_shown_row(rdram, first - 1);
                row = 0;
            } else {
                set_first_shown_row(rdram, last_page_row(rdram));
            }
        }
    }
    set_state(rdram, N::row, row);
}

// Mirrors move_up: at row 5 the window moves down under a still cursor until the last page, then
// both return to 0.
void move_down(uint8_t* rdram) {
    int32_t row = state(rdram, N::row) + 1;
    if (row > kLastRow) {
        row = 0;
        if (scrolls(rdram)) {
            const int32_t first = first_shown_row(rdram);
            if (first < last_page_row(rdram)) {
                set_first_shown_row(rdram, first + 1);
                row = kLastRow;
            } else {
                set_first_shown_row(rdram, 0);
            }
        }
    }
    set_state(rdram, N::row, row);
}

// The directions first, one of them a frame; true when one was held.
bool step_direction(uint8_t* rdram, uint16_t repeat) {
    if ((repeat & kButtonUp) != 0) {
        move_up(rdram);
    } else if ((repeat & kButtonDown) != 0) {
        move_down(rdram);
    } else if ((repeat & kButtonLeft) != 0) {
        const int32_t c = state(rdram, N::column) - 1;
        set_state(rdram, N::column, c < 0 ? kCommandColumn : c);
    } else if ((repeat & kButtonRight) != 0) {
        // Wrapping from 15 to 0 keeps the prompt's column 16 out of reach of the directions.
        const int32_t c = state(rdram, N::column) + 1;
        set_state(rdram, N::column, c > kCommandColumn ? 0 : c);
    } else {
        return false;
    }
    set_sound(rdram, kSoundCursor);
    return true;
}

int32_t command(uint8_t* rdram, xlate_context* ctx, uint16_t pressed) {
    const int32_t row = state(rdram, N::row);
    set_cursor(rdram, screen_record(kKeyboardScreen), row + 1);
    if ((pressed & kButtonA) == 0) {
        return (pressed & kButtonB) != 0 ? kBack : kKeyboardScreen;
    }
    if (row < kNextRow) {
        // Row 2 gives 0x7C02, and row 3 the scrolling table. Its first row and row count are not
        // set here: func_800B3FA0 notices the changed type at the end of the step.
        set_type(rdram, 0, row == 3 ? kScrollingTable : static_cast<uint16_t>(kFixedTable + row));
        set_sound(rdram, kSoundPage);
        return kKeyboardScreen;
    }
    if (row == kEndRow) {
        return static_cast<int32_t>(call(func_800B3E48, rdram, ctx, static_cast<uint32_t>(kKeyboardScreen)));
    }
    const int32_t k = state(rdram, N::field);
    // Kinds 3 to 5 edit a single text, so there is no next one and the row leaves the screen.
    if (k > kOwnKinds) {
        return kBack;
    }
    // Cycles 1, 0, 2 and back to 1. The text cursor returns to the start because the next text may
    // be shorter than the old position.
    set_state(rdram, N::field, k == 0 ? kOwnKinds : k - 1);
    set_state(rdram, N::text_cursor, 0);
    return kKeyboardScreen;
}

void edit(uint8_t* rdram, xlate_context* ctx, uint16_t pressed) {
    set_cursor(rdram, screen_record(kKeyboardScreen), 0);
    if ((pressed & kButtonA) != 0) {
        func_800B39E0(rdram, ctx);
    } else if ((pressed & kButtonB) != 0) {
        func_800B3A48(rdram, ctx);
    } else if ((pressed & kButtonR) != 0) {
        // The check returns all ones or zero, so it is tested only against zero.
        if (static_cast<int32_t>(call(func_800B3B30, rdram, ctx)) != 0) {
            set_state(rdram, N::text_cursor, cursor(rdram) + 1);
        }
    } else if ((pressed & kButtonL) != 0) {
        if (cursor(rdram) > 0) {
            set_state(rdram, N::text_cursor, cursor(rdram) - 1);
        }
    } else if ((pressed & kButtonCUp) != 0) {
        // Insertion is a shift followed by ordinary typing, in that order. With the cursor at 2 in
        // ABD, the shift gives ABDD, typing C over the first D gives ABCD, and the cursor moves to
        // 3.
        func_800B3AC4(rdram, ctx);
        func_800B39E0(rdram, ctx);
    }
}

int32_t prompt(uint8_t* rdram, xlate_context* ctx, uint16_t pressed) {
    if ((pressed & kButtonA) != 0) {
        // The slot of element 10 carries the answer; any value but zero is passed on as 1.
        const bool side = xlate::read(rdram, element(rdram, 10), E::clamped_slot) != 0;
        const auto r = static_cast<int32_t>(call(func_800B3C14, rdram, ctx, side ? 1u : 0u));
        set_sound(rdram, kSoundConfirm);
        return r;
    }
    if ((pressed & kButtonB) != 0) {
        set_sound(rdram, kSoundBack);
        return kBack;
    }
    return kKeyboardScreen;
}

} // namespace

extern "C" void func_800B3550(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t use = arg(ctx, 0);
    if (use == kPrompt) {
        set_up_prompt(rdram);
        return;
    }
    set_up_text(rdram, use);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B3550, 0x3A4, func_800B3550);

extern "C" void func_800B38F4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t table =
        call(func_800956A8, rdram, ctx, uint32_t{table_type(rdram)}, uint32_t{first_shown_row(rdram)});
    const int32_t column = state(rdram, N::column);
    // Two bytes are skipped after column 4 and two more after column 9: row 2, column 10 gives 40
    // + 10 + 2 + 2 = 54. The row counts from the first shown row, which went into the table call.
    uint32_t offset = kRowBytes * static_cast<uint32_t>(state(rdram, N::row)) + static_cast<uint32_t>(column);
    offset += column > 4 ? 2 : 0;
    offset += column > 9 ? 2 : 0;
    ctx->r2 = xlate::n64_reg(table + offset);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B38F4, 0x68, func_800B38F4);

extern "C" void func_800B395C(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(buffer(rdram));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B395C, 0x48, func_800B395C);

extern "C" void func_800B39A4(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(kind(rdram).limit));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B39A4, 0x3C, func_800B39A4);

extern "C" void func_800B39E0(uint8_t* rdram, xlate_context* ctx) {
    const uint8_t c = xlate::rd_u8(rdram, call(func_800B38F4, rdram, ctx));
    const int32_t i = cursor(rdram);
    put(rdram, i, c);
    // Typing overwrites. At the last position the cursor stays, so with a limit of 14 further
    // characters keep replacing index 13 and the zero at 14 survives.
    if (i < kind(rdram).limit - 1) {
        set_state(rdram, N::text_cursor, i + 1);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B39E0, 0x68, func_800B39E0);

// Deletes the character under the cursor, or the one before it when the cursor stands on the
// closing zero. ABCD with the cursor at 1 becomes ACD with the cursor unmoved; AB with the cursor
// at 2 becomes A with the cursor at 1.
extern "C" void func_800B3A48(uint8_t* rdram, xlate_context*) {
    // Besides skipping an empty text, this keeps i - 1 below from going negative: if byte 0 is set
    // and byte i is zero, i cannot be 0.
    if (at(rdram, 0) == 0) {
        return;
    }
    const int32_t i = cursor(rdram);
    if (at(rdram, i) != 0) {
        // Each test reads a byte not yet overwritten, so the closing zero is moved too before the
        // loop stops.
        for (int32_t j = i; at(rdram, j) != 0 && j < kind(rdram).limit; j++) {
            put(rdram, j, at(rdram, j + 1));
        }
        return;
    }
    set_state(rdram, N::text_cursor, i - 1);
    put(rdram, i - 1, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B3A48, 0x7C, func_800B3A48);

extern "C" void func_800B3AC4(uint8_t* rdram, xlate_context*) {
    const int32_t i = cursor(rdram);
    // Runs from the end down so that no byte is overwritten before it is copied. In a full text
    // the last character drops out; the character at the cursor is left standing twice until
    // typing replaces the first.
    for (int32_t j = kind(rdram).limit - 1; j > i; j--) {
        put(rdram, j, at(rdram, j - 1));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B3AC4, 0x6C, func_800B3AC4);

// The cursor may step right only off a character and not past limit - 1, so it rests at most one
// place beyond the text and typing leaves no gap.
extern "C" void func_800B3B30(uint8_t* rdram, xlate_context* ctx) {
    const int32_t i = cursor(rdram);
    ctx->r2 = xlate::n64_reg(i < kind(rdram).limit - 1 && at(rdram, i) != 0 ? 0xFFFFFFFFu : 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B3B30, 0x6C, func_800B3B30);

extern "C" void func_800B3B9C(uint8_t* rdram, xlate_context* ctx) {
    set_state(rdram, N::copied_back, 1);
    // Zero copies back the name, anything else the nickname. The sizes fit the limits of kinds 4
    // and 5: 15 characters and a zero, or 16 and a zero.
    if (arg(ctx, 0) == 0) {
        pak::copy_bytes(rdram, work(W::first_text), work(W::second_text), kNameBytes);
    } else {
        pak::copy_bytes(rdram, work(W::first_text), work(W::third_text), kTextBytes);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B3B9C, 0x78, func_800B3B9C);

extern "C" void func_800B3FA0(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t pressed = xlate::read(rdram, kMenuPad.address, MenuPad::pressed);
    // Directions follow the repeat pulses, while the other buttons use the press alone, so holding
    // A types one character.
    const uint16_t repeat = xlate::read(rdram, kMenuPad.address, MenuPad::repeat);
    if (state(rdram, N::column) == kPromptColumn) {
        ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(prompt(rdram, ctx, pressed)));
        return;
    }
    // Taken before any input is handled, since command() may change the type and the end of the
    // step compares the two.
    const uint16_t entry_type = table_type(rdram);
    int32_t result = kKeyboardScreen;
    // A direction uses up the step: buttons pressed on the same frame are not looked at.
    if (!step_direction(rdram, repeat)) {
        if ((pressed & kButtonStart) != 0) {
            // Start only moves to the end row; it takes a later press of A to carry the command
            // out.
            set_state(rdram, N::column, kCommandColumn);
            set_state(rdram, N::row, kLastRow);
            set_sound(rdram, kSoundCursor);
        } else if (state(rdram, N::column) == kCommandColumn) {
            result = command(rdram, ctx, pressed);
        } else {
            edit(rdram, ctx, pressed);
        }
    }
    const uint16_t type = table_type(rdram);
    // Runs only on a change into a scrolling table, such as 0x7C02 to 0x7C80. Choosing the
    // scrolling table again keeps its position. The row count stored here is what last_page_row()
    // relies on when the window moves.
    if ((type & kScrollingBit) != 0 && (type & 0xFF) != (entry_type & 0xFF)) {
        const uint32_t first = call(func_80095228, rdram, ctx, uint32_t{type} & 0x7Fu);
        set_first_shown_row(rdram, static_cast<int32_t>(first));
        set_state(rdram, N::table_rows, static_cast<int32_t>(call(func_800956F0, rdram, ctx, first)));
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B3FA0, 0x464, func_800B3FA0);
