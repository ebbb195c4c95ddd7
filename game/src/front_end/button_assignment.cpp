// Screen 21, the button assignment. Every port edits its own column at the
// same time: its seven functions' buttons, a stored layout to load, a slot
// to store into, the defaults and the leave row. The screen ends when every
// column stands on its leave row and one controller confirms.
#include "game/front_end/button_assignment.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/engine/sound_effects.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/pak_saves.h"
#include "game/front_end/setup_return.h"
#include "menu_words.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using engine::PortAssignment;
using P = brx::front_end::PortListState;

namespace {

// Keeps one small list state per port (list shown, cursor, first visible row) in shared scratch
// words and steps all four once a frame. func_800AD890 has to run first, because it writes the
// leave row that the other steps read back. Each frame func_800AD984 moves the columns, updates
// their element words and counts leave votes, then has func_800AD6F4 rewrite the text lines of the
// changed columns. Button edits and loads go straight into the port's live layout; leaving copies
// the four layouts into the port slots.
constexpr int32_t kButtonScreen = 21;
constexpr uint32_t kPorts = 4;
constexpr uint32_t kFunctions = 7;
constexpr int32_t kVisibleBelowFirst = 7; // eight rows shown
// The leave row's number also tells whether the load and save rows exist: code compares it with
// this value instead of keeping a flag.
constexpr int32_t kLeaveWithPak = 10;
constexpr int32_t kLeaveWithoutPak = 8;
constexpr int32_t kLoadRow = 7;
constexpr int32_t kSaveRow = 8;
constexpr int32_t kLastSlot = 7;
constexpr uint32_t kPortSlots = 8; // slots 8..11 hold the ports' layouts
constexpr uint32_t kLinesAPort = 8;
// The high four bits pick the text and the low four carry the slot number, so slot 3 on the load
// list gives 0xB3.
constexpr uint32_t kLoadLabel = 0xB0;
constexpr uint32_t kSaveLabel = 0xC0;
constexpr uint16_t kMoreAbove = 0x400;
constexpr uint16_t kMoreBelow = 0x800;
constexpr int32_t kNone = -1;

// The number itself goes into the low bits of the column's frame word, so renumbering changes what
// the drawers receive.
enum ListState : int32_t { kLayout = 0, kLoading = 1, kSaving = 2 };

// Button codes in the order a newly pressed one is looked for.
struct ButtonCode {
    uint16_t button;
    int32_t code;
};
// The first match wins: A and B newly pressed together give code 1. Start and the directions have
// no entry, which keeps them free for moving off a function row.
constexpr ButtonCode kButtonCodes[] = {
    {kButtonA, 1},   {kButtonB, 2},     {kButtonL, 3},       {kButtonR, 4},     {kButtonZ, 5},
    {kButtonCUp, 7}, {kButtonCLeft, 9}, {kButtonCRight, 10}, {kButtonCDown, 8},
};

int32_t word(const uint8_t* rdram, auto field, uint32_t q) {
    return xlate::read(rdram, kScratchWords, field, q);
}
void set_word(uint8_t* rdram, auto field, uint32_t q, int32_t v) {
    xlate::write(rdram, kScratchWords, field, q, v);
}
int32_t leave_row(const uint8_t* rdram) {
    return xlate::read(rdram, screen_record(kButtonScreen), FrontEndScreen::last_row);
}
// Row 9 with the load and save rows, row 7 without them, where it has the same number as kLoadRow.
int32_t defaults_row(int32_t leave) {
    return leave - 1;
}
uint32_t layout(uint32_t q) {
    return engine::kPortAssignments.at(q);
}
// Port q owns two elements: 2q for the cursor line or slot arrows, 2q + 1 for the list kind and
// scroll arrows.
uint32_t port_element(const uint8_t* rdram, uint32_t k) {
    return element_of(rdram, screen_record(kButtonScreen), static_cast<int32_t>(k));
}
void set_line(uint8_t* rdram, uint32_t q, uint32_t j, uint32_t v) {
    xlate::write(rdram, kRowWords, PortDisplayWords::line, kLinesAPort * q + j, static_cast<int32_t>(v));
}

// Passes the column's current state and first row, so it must follow any change to them.
void rebuild(uint8_t* rdram, xlate_context* ctx, uint32_t q) {
    call(func_800AD6F4, rdram, ctx, static_cast<uint32_t>(word(rdram, P::list_state, q)),
         static_cast<uint32_t>(word(rdram, P::first_row, q)), q);
}

// The column back on its layout's list with the cursor on row `row`.
void show_layout(uint8_t* rdram, uint32_t q, int32_t row) {
    set_word(rdram, P::list_state, q, kLayout);
    set_word(rdram, P::cursor_row, q, row);
    // Scrolls to the end of the list: first row 3 when the leave row is 10, 1 when it is 8. The
    // rows callers pass (7, 8 or the leave row) all fall inside that window.
    set_word(rdram, P::first_row, q, leave_row(rdram) - kVisibleBelowFirst);
}

// The line and arrow bits the column's drawers read.
void mark_elements(uint8_t* rdram, uint32_t q) {
    const int32_t state = word(rdram, P::list_state, q);
    const int32_t cursor = word(rdram, P::cursor_row, q);
    const int32_t first = word(rdram, P::first_row, q);
    uint16_t list = 0;
    if (state == kLayout) {
        // The cursor's line within the window, 0 to 7, not its row: cursor 8 with first row 3
        // gives 5.
        list = static_cast<uint16_t>(cursor - first);
    } else {
        // Slots have no line to mark, so this word says whether there is a slot on either side:
        // 0x800 at slot 0, 0x400 at slot 7, 0xC00 between.
        list = static_cast<uint16_t>((cursor > 0 ? kMoreAbove : 0) | (cursor < kLastSlot ? kMoreBelow : 0));
    }
    // With the leave row at 10, first row 3 gives 0x400, 1 or 2 gives 0xC00 and 0 gives 0x800. A
    // slot list has first row 0, leaving just its state number.
    uint16_t frame = static_cast<uint16_t>(state | (first > 0 ? kMoreAbove : 0));
    if (state == kLayout && first < leave_row(rdram) - kVisibleBelowFirst) {
        frame |= kMoreBelow;
    }
    xlate::write(rdram, port_element(rdram, 2 * q), ScreenElement::value, list);
    xlate::write(rdram, port_element(rdram, 2 * q + 1), ScreenElement::value, frame);
}

struct PortInput {
    uint16_t repeat;
    uint16_t pressed;
};

// Movement is read from the pulses word, while confirming, cancelling and assigning use the pad
// record's newly pressed bits.
PortInput input_of(const uint8_t* rdram, uint32_t q) {
    return {xlate::read(rdram, kInputWords.address, InputWords::pulses, q),
            xlate::read(rdram, engine::kPadRecordBlock.at(q), engine::PadRecord::pressed)};
}

// A column choosing a slot to load from or store into; true when it stored.
bool slot_step(uint8_t* rdram, xlate_context* ctx, uint32_t q, int32_t& sound) {
    const PortInput in = input_of(rdram, q);
    // Taken before show_layout resets the stored state, since it still decides afterwards which
    // row the cursor returns to.
    const int32_t state = word(rdram, P::list_state, q);
    // On a slot list the cursor word holds the slot number, not a row.
    const int32_t slot = word(rdram, P::cursor_row, q);
    bool stored = false;
    if ((in.repeat & (kButtonUp | kButtonDown)) != 0) {
        // All eight slots are shown: the list never scrolls.
        set_word(rdram, P::first_row, q, 0);
        sound = kSoundValue;
    } else if ((in.repeat & (kButtonLeft | kButtonRight)) != 0) {
        const int32_t moved = slot + ((in.repeat & kButtonLeft) != 0 ? -1 : 1);
        // Stops at slots 0 and 7 without wrapping.
        set_word(rdram, P::cursor_row, q, moved < 0 ? 0 : moved > kLastSlot ? kLastSlot : moved);
        sound = kSoundValue;
    } else if ((in.pressed & (kButtonA | kButtonStart)) != 0) {
        if (state == kLoading) {
            call(func_800BC408, rdram, ctx, layout(q), static_cast<uint32_t>(slot));
        } else {
            // Copies the live layout into the slot; the loading branch goes the other way and
            // replaces the live layout.
            call(func_800BC384, rdram, ctx, layout(q), static_cast<uint32_t>(slot));
            stored = true;
        }
        sound = kSoundConfirm;
        show_layout(rdram, q, state == kLoading ? kLoadRow : kSaveRow);
    } else if ((in.pressed & kButtonB) != 0) {
        sound = kSoundBack;
        show_layout(rdram, q, state == kLoading ? kLoadRow : kSaveRow);
    }
    return stored;
}

// A row moved to keeps the cursor among the eight shown rows.
void move_cursor(uint8_t* rdram, uint32_t q, bool down, int32_t& sound, bool& redraw) {
    const int32_t leave = leave_row(rdram);
    const int32_t cursor = word(rdram, P::cursor_row, q);
    int32_t moved = cursor + (down ? 1 : -1);
    // No wrap at the ends. A move that is clamped back to the same row returns below with no sound
    // and no redraw.
    moved = moved < 0 ? 0 : moved > leave ? leave : moved;
    if (moved == cursor) {
        return;
    }
    set_word(rdram, P::cursor_row, q, moved);
    const int32_t first = word(rdram, P::first_row, q);
    // The window shifts just far enough to include the new row. From first row 2, moving down from
    // row 9 to 10 exceeds 2 + 7, so the first row becomes 3.
    if (moved < first) {
        set_word(rdram, P::first_row, q, moved);
    } else if (moved > first + kVisibleBelowFirst) {
        set_word(rdram, P::first_row, q, moved - kVisibleBelowFirst);
    }
    sound = kSoundCursor;
    redraw = true;
}

// Both the cursor and first row must be cleared, because the cursor changes meaning from row to
// slot and a leftover first row would light the more-above arrow.
void enter_slots(uint8_t* rdram, uint32_t q, ListState state, int32_t& sound, bool& redraw) {
    set_word(rdram, P::list_state, q, state);
    set_word(rdram, P::cursor_row, q, 0);
    set_word(rdram, P::first_row, q, 0);
    sound = kSoundValue;
    redraw = true;
}

// A column on its layout's list; its vote goes from `votes`.
void layout_step(uint8_t* rdram, xlate_context* ctx, uint32_t q, int32_t& votes, int32_t& sound, bool& redraw) {
    const PortInput in = input_of(rdram, q);
    const int32_t leave = leave_row(rdram);
    const int32_t cursor = word(rdram, P::cursor_row, q);
    const bool a = (in.pressed & kButtonA) != 0;
    if ((in.repeat & (kButtonUp | kButtonDown)) != 0) {
        move_cursor(rdram, q, (in.repeat & kButtonUp) == 0, sound, redraw);
    } else if ((in.pressed & kButtonStart) != 0) {
        if (cursor == leave) {
            // Two votes: one for standing on the leave row and one for confirming.
            votes -= 2;
        } else {
            show_layout(rdram, q, leave);
            sound = kSoundCursor;
            redraw = true;
        }
    } else if (cursor >= 0 && cursor < static_cast<int32_t>(kFunctions)) {
        // On a function row A is a button to assign like the others, so it does not confirm here.
        const auto code = static_cast<int32_t>(call(func_800AD600, rdram, ctx, engine::kPadRecordBlock.at(q)));
        if (code != kNone) {
            call(func_800AD6A0, rdram, ctx, q, static_cast<uint32_t>(cursor), static_cast<uint32_t>(code));
            sound = kSoundValue;
            redraw = true;
        }
    } else if (cursor == leave) {
        votes -= a ? 2 : 1;
    } else if (!a) {
        // The rows left need A, and the leave row had to be tested first because it votes without
        // a press.
        return;
    } else if (cursor == defaults_row(leave)) {
        // Tested before the load row: without the load and save rows, both are row 7.
        call(func_800A31D8, rdram, ctx, q);
        sound = kSoundBack;
        redraw = true;
    } else if (leave == kLeaveWithPak && cursor == kLoadRow) {
        enter_slots(rdram, q, kLoading, sound, redraw);
    } else if (leave == kLeaveWithPak && cursor == kSaveRow) {
        enter_slots(rdram, q, kSaving, sound, redraw);
    }
}

} // namespace

// Returns in v0 the code of the first newly pressed button in table order, or -1 if none of them
// was pressed.
extern "C" void func_800AD600(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t pressed = xlate::read(rdram, arg(ctx, 0), engine::PadRecord::pressed);
    int32_t code = kNone;
    for (const ButtonCode& b : kButtonCodes) {
        if ((pressed & b.button) != 0) {
            code = b.code;
            break;
        }
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(code));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AD600, 0xA0, func_800AD600);

// Assigns by swapping, so a layout with seven different codes keeps them different. If row 0 holds
// 5 and row 2 holds 1, giving row 0 code 1 leaves row 2 with 5.
extern "C" void func_800AD6A0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t at = layout(arg(ctx, 0)), row = arg(ctx, 1);
    const auto code = static_cast<uint8_t>(arg(ctx, 2));
    // Must be read before the row is overwritten, as it is what the other function receives.
    const uint8_t previous = xlate::read(rdram, at, PortAssignment::button, row);
    for (uint32_t f = 0; f < kFunctions; f++) {
        if (f != row && xlate::read(rdram, at, PortAssignment::button, f) == code) {
            xlate::write(rdram, at, PortAssignment::button, f, previous);
            break;
        }
    }
    xlate::write(rdram, at, PortAssignment::button, row, code);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AD6A0, 0x54, func_800AD6A0);

// Writes the column's eight line words, each a label in the upper bits and a button code or slot
// in the low four. Function 3 on button code 5 becomes 0x35.
extern "C" void func_800AD6F4(uint8_t* rdram, xlate_context* ctx) {
    const auto state = static_cast<int32_t>(arg(ctx, 0));
    const auto first = static_cast<int32_t>(arg(ctx, 1));
    const uint32_t q = arg(ctx, 2);
    if (state == kLayout) {
        const bool with_pak = leave_row(rdram) == kLeaveWithPak;
        for (uint32_t j = 0; j < kLinesAPort; j++) {
            const auto e = static_cast<uint32_t>(first) + j;
            if (e < kFunctions) {
                set_line(rdram, q, j, e << 4 | xlate::read(rdram, layout(q), PortAssignment::button, e));
            } else {
                // Without the load and save rows, 7 and 8 are the defaults and leave rows; adding
                // 2 gives them labels 9 and 10, the same as in the longer list.
                set_line(rdram, q, j, (with_pak ? e : e + 2) << 4);
            }
        }
        return;
    }
    const StackFrame stack(ctx, 0x28);
    const auto slot = static_cast<uint32_t>(word(rdram, P::cursor_row, q));
    uint32_t shown = layout(q);
    if (state == kLoading) {
        // The slot is unpacked into a stack buffer, so browsing shows its buttons without touching
        // the port's live layout. The save list shows the live layout instead.
        shown = stack.at(0x18);
        call(func_800BC408, rdram, ctx, shown, slot);
    }
    set_line(rdram, q, 0, (state == kLoading ? kLoadLabel : kSaveLabel) | slot);
    for (uint32_t f = 1; f < kLinesAPort; f++) {
        set_line(rdram, q, f, (f - 1) << 4 | xlate::read(rdram, shown, PortAssignment::button, f - 1));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AD6F4, 0x19C, func_800AD6F4);

extern "C" void func_800AD890(uint8_t* rdram, xlate_context* ctx) {
    const int32_t leave = menu_global(rdram, MenuGlobals::save_off) != 0 ? kLeaveWithoutPak : kLeaveWithPak;
    // Written before the loop because show_layout and the rebuild both read the leave row from the
    // screen record.
    xlate::write(rdram, screen_record(kButtonScreen), FrontEndScreen::last_row, static_cast<int16_t>(leave));
    for (uint32_t q = 0; q < kPorts; q++) {
        show_layout(rdram, q, leave);
        // The same words mark_elements would give here: cursor on the window's last line, list
        // scrolled to its end.
        xlate::write(rdram, port_element(rdram, 2 * q), ScreenElement::value,
                     static_cast<uint16_t>(kVisibleBelowFirst));
        xlate::write(rdram, port_element(rdram, 2 * q + 1), ScreenElement::value, kMoreAbove);
        rebuild(rdram, ctx, q);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AD890, 0xF4, func_800AD890);

extern "C" void func_800AD984(uint8_t* rdram, xlate_context* ctx) {
    // Starts at one per port and the screen ends below zero. Three columns resting on the leave
    // row and a fourth confirming give 4 - 3 - 2 = -1; all four merely resting give 0, and the
    // screen stays.
    int32_t votes = kPorts;
    bool stored = false;
    bool redraw[kPorts] = {};
    const int32_t usable = xlate::read(rdram, kInputWords.address, InputWords::connected);
    for (uint32_t q = 0; q < kPorts; q++) {
        int32_t sound = kNoSound;
        const int32_t state = word(rdram, P::list_state, q);
        if (static_cast<int32_t>(q) >= usable) {
            // A port at or past the connected count is put back on its leave row each frame and
            // votes as if resting there, so it cannot hold up the others.
            show_layout(rdram, q, leave_row(rdram));
            redraw[q] = true;
            votes--;
        } else if (state == kLoading || state == kSaving) {
            stored = slot_step(rdram, ctx, q, sound) || stored;
            redraw[q] = true;
        } else {
            layout_step(rdram, ctx, q, votes, sound, redraw[q]);
        }
        mark_elements(rdram, q);
        if (sound != kNoSound) {
            call(func_8000D978, rdram, ctx, static_cast<uint32_t>(sound));
        }
    }
    // A second pass, so that a load list is rebuilt after every column's store this frame,
    // including one by a higher port.
    for (uint32_t q = 0; q < kPorts; q++) {
        const int32_t state = word(rdram, P::list_state, q);
        if (redraw[q] || (stored && (state == kLoading || state == kSaving))) {
            rebuild(rdram, ctx, q);
        }
    }
    if (votes >= 0) {
        // Returning the current screen's own number keeps it running.
        ctx->r2 = xlate::n64_reg(widened(current_screen(rdram)));
        return;
    }
    call(func_8000D978, rdram, ctx, static_cast<uint32_t>(kSoundConfirm));
    for (uint32_t q = 0; q < kPorts; q++) {
        // Copies all four live layouts, unconnected ports included, into slots 8 to 11, beyond the
        // 0 to 7 a player can choose.
        call(func_800BC384, rdram, ctx, layout(q), kPortSlots + q);
    }
    call(func_800BB268, rdram, ctx, 1u);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(kBack));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AD984, 0x660, func_800AD984);
