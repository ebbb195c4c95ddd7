// The menu state machine: each code 0x400..0x43A of an element changes the
// set-up and names where the menus go next. It keeps nothing of its own;
// the handler pushed a history entry for the press, which the codes that
// stay on the screen pop again.
#include "game/front_end/menu_states.h"
#include "game/front_end/elimination_setup.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/series.h"
#include "game/front_end/series_screens.h"
#include "game/front_end/statistics_screens.h"
#include "game/front_end/variant_edit.h"

#include <optional>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/roster.h"
#include "game/engine/sound_effects.h"
#include "game/front_end/controller_pages.h"
#include "game/front_end/descriptor_pages.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/match_rules.h"
#include "game/front_end/menu_input.h"
#include "game/front_end/menu_support.h"
#include "game/front_end/mode_descriptors.h"
#include "game/front_end/option_pages.h"
#include "game/front_end/pak_saves.h"
#include "game/front_end/participant_control.h"
#include "game/front_end/player_profiles.h"
#include "game/front_end/screen_history.h"
#include "game/front_end/selection_flow.h"
#include "game/front_end/setup_return.h"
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
using brx::engine::ModeClass;
using brx::engine::ModeType;

namespace {

constexpr uint32_t kFrame = 0x20;
// The pair picks and the NameEntryState that variant_done reads both start at kScratchWords, so
// neither can be relied on once the other use has written there.
constexpr uint32_t kPickWords = kScratchWords;
constexpr uint32_t kFirstPick = PlaceSwapWords::first.offset;
constexpr uint32_t kSecondPick = PlaceSwapWords::partner.offset;
constexpr int32_t kPakItemSetUp = 38;
constexpr int32_t kPakItemAll = 40;

// The arguments every handler gets. The accessors read the console's memory at the moment of the
// call and cache nothing, so here() and cursor() give new answers after set_cursor; a handler that
// still needs the old position must copy it first. A handler returns the number of the next
// screen, and returning current() means staying.
struct Code {
    uint8_t* rdram;
    xlate_context* ctx;
    // Needed by confirm_record, which passes a fifth argument through it.
    const StackFrame& stack;
    uint32_t record; // the current screen's
    int32_t code;

    int32_t current() const { return current_screen(rdram); }
    int32_t cursor() const { return cursor_of(rdram, record); }
    uint32_t element(int32_t j) const { return element_of(rdram, record, j); }
    uint32_t here() const { return current_element(rdram, record); }
    uint8_t reference(int32_t j) const { return xlate::read(rdram, element(j), ScreenElement::clamped_slot); }
    // The low byte of the type word, 0 to 255, is a per-element parameter: several elements can
    // share one code and differ only here.
    uint32_t type_parameter() const { return xlate::read(rdram, here(), ScreenElement::type) & 0xFF; }
    // Gives back an element index without storing it here; the callers hand it to set_cursor
    // themselves.
    uint32_t walk(uint32_t buttons) const { return call(func_800A764C, rdram, ctx, record, buttons); }
};

void set_controller(uint8_t* rdram, uint32_t entry, uint8_t value) {
    xlate::write(rdram, setup_entry(entry), E::controller, value);
}

void set_class_index(uint8_t* rdram, int32_t index) {
    xlate::write(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::class_index, index);
}

// A mode with its options and fresh entries.
void start_mode(const Code& c, uint16_t m, uint32_t preset) {
    set_mode(c.rdram, m);
    call(func_800A3000, c.rdram, c.ctx, preset);
    func_800A37BC(c.rdram, c.ctx);
}

// Sets up a game with one entry and one participant and goes to screen 23. With reset false, as
// code 0x408 asks, the call that makes fresh entries is skipped.
int32_t single_entry(const Code& c, uint16_t m, bool reset) {
    set_setup_field(c.rdram, G::entry_count, int16_t{1});
    set_setup_field(c.rdram, G::participants, int16_t{1});
    set_mode(c.rdram, m);
    place(c.rdram, 23, c.record, 1);
    if (reset) {
        func_800A37BC(c.rdram, c.ctx);
    }
    return 23;
}

// Puts up the pak dialog and stays on the screen. The target is kept in the dialog rather than
// returned, so the menus do not move on yet. The caller must already have stored its status in the
// subject field.
int32_t pak_failure(const Code& c, int32_t item, int32_t target) {
    start_dialog(c.rdram, kDialogPakStatus);
    set_dialog(c.rdram, DialogControl::code, item);
    set_dialog(c.rdram, DialogControl::target_screen, target);
    // The path bit is added to the status that is already there; a plain write would lose the
    // error the dialog has to report.
    set_dialog(c.rdram, DialogControl::subject, dialog(c.rdram, DialogControl::subject) | kDialogPakPath);
    return c.current();
}

// Loads the set-up item from the pak. A status of zero means success; any other value gets one
// more attempt, and a second failure ends in pak_failure with screen 1 as the target.
int32_t load_set_up(const Code& c) {
    set_title_counter(c.rdram, 0);
    call(func_8000DCBC, c.rdram, c.ctx, 0u);
    call(func_8000DCBC, c.rdram, c.ctx, 0u);
    set_menu_global(c.rdram, MenuGlobals::save_off, 0);
    auto status = static_cast<int32_t>(call(func_800B9CE8, c.rdram, c.ctx, static_cast<uint32_t>(kPakItemSetUp)));
    set_dialog(c.rdram, DialogControl::subject, status);
    // Only the last status counts: a failure followed by a zero overwrites the subject with 0 and
    // carries on as if the first read had worked.
    if (status != 0) {
        status = static_cast<int32_t>(call(func_800B9CE8, c.rdram, c.ctx, static_cast<uint32_t>(kPakItemSetUp)));
        set_dialog(c.rdram, DialogControl::subject, status);
    }
    if (status != 0) {
        return pak_failure(c, kPakItemSetUp, 1);
    }
    call(func_800BB358, c.rdram, c.ctx, 1u);
    func_800BB60C(c.rdram, c.ctx);
    func_800BB624(c.rdram, c.ctx);
    start_dialog(c.rdram, kDialogSaveQuestion);
    // Code 1 tells this use of the question apart from code 0x430, which opens the same dialog
    // with 0.
    set_dialog(c.rdram, DialogControl::code, 1);
    return c.current();
}

// Unlike load_set_up this tries once. Both outcomes lead to screen 30: success returns it, failure
// leaves it as the dialog's target.
int32_t load_everything(const Code& c) {
    func_800B2F50(c.rdram, c.ctx);
    const auto status = static_cast<int32_t>(call(func_800B9CE8, c.rdram, c.ctx, static_cast<uint32_t>(kPakItemAll)));
    if (status != 0) {
        // Must come before pak_failure, which reads the subject back and adds to it.
        set_dialog(c.rdram, DialogControl::subject, status);
        func_800B9554(c.rdram, c.ctx);
        return pak_failure(c, kPakItemAll, 30);
    }
    set_dialog(c.rdram, DialogControl::subject, 0);
    return 30;
}

// Cursor 0, 1 or 2 selects mode 0x11, 0x21 or 0x41 and the same number as class index. Any other
// cursor leaves mode and index alone, but the next screen is still looked up.
int32_t pick_class(const Code& c) {
    constexpr uint16_t kModes[] = {0x11, 0x21, 0x41};
    const int32_t cursor = c.cursor();
    if (cursor >= 0 && cursor <= 2) {
        set_mode(c.rdram, kModes[cursor]);
        set_class_index(c.rdram, cursor);
    }
    return static_cast<int32_t>(call(func_800ABB44, c.rdram, c.ctx, 10u));
}

int32_t replace_class(const Code& c, ModeClass cls, int32_t index) {
    // Bits 4 to 7 hold the class, so the mask clears only those: mode 0x41 becomes 0x01 and then
    // takes the bits of the new class, keeping its type and the upper byte.
    set_mode(c.rdram, static_cast<uint16_t>((mode(c.rdram) & 0xFF0F) | xlate::bits(cls)));
    set_class_index(c.rdram, index);
    call(func_800AED1C, c.rdram, c.ctx, 0u);
    // Called for its effect only; the screen is fixed at 4, where other handlers return this
    // call's result.
    call(func_800ABB44, c.rdram, c.ctx, 4u);
    return 4;
}

int32_t sides_from_selectors(const Code& c) {
    set_controller(c.rdram, 0, c.reference(0));
    // The second selector belongs to the first entry of the other side: entry 1 when each side has
    // one entry, otherwise entry 2.
    set_controller(c.rdram, has_class(mode(c.rdram), ModeClass::one_on_one) ? 1 : 2, c.reference(1));
    call(func_800AED1C, c.rdram, c.ctx, 1u);
    place(c.rdram, 23, c.record, 1);
    return 23;
}

int32_t descriptor_series(const Code& c) {
    func_800A37BC(c.rdram, c.ctx);
    const int16_t page = setup_field(c.rdram, G::page);
    // Page and cursor are packed into one byte, page in the upper half: page 4 with cursor 3 gives
    // 0x43. The cursor has to stay below 16 or it would run into the page bits.
    call(func_800B13F8, c.rdram, c.ctx, static_cast<uint32_t>(((page & 0xF) * 16) | c.cursor()));
    // The mode is read after the descriptor call, so a class changed by that call is the one
    // tested.
    if (has_class(mode(c.rdram), ModeClass::two_on_two)) {
        return static_cast<int32_t>(call(func_800ABB44, c.rdram, c.ctx, 8u));
    }
    set_controller(c.rdram, 0, 1);
    place(c.rdram, 23, c.record, 1);
    // The page is read afresh, and page 4 falls back to 0 only on this path; the two_on_two branch
    // has returned by now with the page untouched.
    if (setup_field(c.rdram, G::page) == 4) {
        set_setup_field(c.rdram, G::page, int16_t{0});
    }
    return 23;
}

// Prepares two steps at once: 23 is placed first and returned, and the league screen 15 or, for
// other types, screen 16 is placed second to follow it.
int32_t series_screen(const Code& c) {
    set_controller(c.rdram, 0, c.reference(0));
    const int32_t t = is_type(mode(c.rdram), ModeType::league) ? 15 : 16;
    place(c.rdram, t, c.record, 2);
    place(c.rdram, 23, c.record, 1);
    return 23;
}

int32_t entry_count(const Code& c) {
    const int16_t count = c.reference(0);
    set_setup_field(c.rdram, G::entry_count, count);
    const bool doubled = has_class(mode(c.rdram), ModeClass::two_on_two);
    // In two_on_two each entry brings two participants, so a selector at 6 gives 6 entries and 12
    // participants; in the other classes both numbers are equal.
    set_setup_field(c.rdram, G::participants, static_cast<int16_t>(doubled ? 2 * count : count));
    return static_cast<int32_t>(call(func_800ABB44, c.rdram, c.ctx, 5u));
}

int32_t controllers_then_grid(const Code& c) {
    set_controller(c.rdram, 0, c.reference(0));
    call(func_800AED1C, c.rdram, c.ctx, 1u);
    place(c.rdram, 23, c.record, 1);
    place(c.rdram, 22, c.record, 2);
    return 23;
}

// Moves to the following element and fills its value from its selector. No pop here, so the
// history entry of the press stays; previous_value counts on it.
int32_t next_value(const Code& c) {
    set_cursor(c.rdram, c.record, c.cursor() + 1);
    // Looked up after the cursor moved, so this is the new element and not the one pressed.
    const uint32_t e = c.here();
    xlate::write(c.rdram, e, ScreenElement::value, uint16_t{xlate::read(c.rdram, e, ScreenElement::clamped_slot)});
    return c.current();
}

// Undoes next_value. Two entries go: the one for this press and the one next_value left behind.
int32_t previous_value(const Code& c) {
    pop(c.rdram);
    pop(c.rdram);
    set_cursor(c.rdram, c.record, c.cursor() - 1);
    // The step back is stored before the walk, because the walk is given only the screen record
    // and the buttons. Walking right from there settles the cursor on the element it finds.
    set_cursor(c.rdram, c.record, static_cast<int32_t>(c.walk(kButtonRight)));
    return c.current();
}

// Prepares the bracket or league screen and queues three screens: 23 now, then the series screen,
// then 22. For a mode that is neither, the current screen takes the middle place.
int32_t series_start(const Code& c) {
    call(func_800AC31C, c.rdram, c.ctx, 5u);
    const uint16_t m = mode(c.rdram);
    int32_t t = c.current();
    if (is_type(m, ModeType::bracket)) {
        set_cursor(c.rdram, screen_record(16), 0);
        // The bracket marks both participants with 255 and the league with -1. The fields are 16
        // bits wide, so these are different values and a test for one does not catch the other.
        set_setup_field(c.rdram, G::first_participant, 255);
        set_setup_field(c.rdram, G::second_participant, 255);
        func_800A351C(c.rdram, c.ctx);
        call(func_800AE164, c.rdram, c.ctx, 0u);
        t = 16;
    } else if (is_type(m, ModeType::league)) {
        func_800AC8CC(c.rdram, c.ctx);
        set_cursor(c.rdram, screen_record(15), 0);
        set_setup_field(c.rdram, G::first_participant, -1);
        set_setup_field(c.rdram, G::second_participant, -1);
        t = 15;
    }
    place(c.rdram, 23, c.record, 1);
    place(c.rdram, t, c.record, 2);
    place(c.rdram, 22, c.record, 3);
    return 23;
}

// ---- Confirming a record ----------------------------------------------------------------

void step_off_taken(const Code& c) {
    set_flag(c.rdram, c.here(), ElementFlags::dimmed);
    auto cursor = static_cast<int32_t>(c.walk(kButtonRight));
    if (cursor == 19) {
        cursor = static_cast<int32_t>(c.walk(kButtonLeft));
        if (cursor == 18) {
            cursor = 19;
        }
    }
    set_cursor(c.rdram, c.record, cursor);
    // Elements 1 to 16 carry records, so the variant is looked up again for the new one. On any
    // other element the negative variant stored by confirm_record remains.
    if (cursor >= 1 && cursor <= 16) {
        const uint16_t record = xlate::read(c.rdram, c.element(cursor), ScreenElement::value);
        set_setup_field(c.rdram, G::variant, static_cast<int16_t>(call(func_800A58EC, c.rdram, c.ctx, record)));
    }
}

// Stores the record shown by element 17 as the current selection, then advances the selection and
// finds the variant for a next pick of the same record.
int32_t confirm_record(const Code& c) {
    const uint16_t record = xlate::read(c.rdram, c.element(17), ScreenElement::value);
    // Widened through a signed type, so a variant of -1 is passed as 0xFFFFFFFF and not as 0xFFFF.
    const auto variant = static_cast<uint32_t>(static_cast<int32_t>(setup_field(c.rdram, G::variant)));
    // Either check returning nonzero refuses the record: the press is taken out of the history and
    // nothing is stored.
    if (call(func_800A5800, c.rdram, c.ctx, record, variant) != 0 || call(func_80029648, c.rdram, c.ctx, record) != 0) {
        pop(c.rdram);
        return c.current();
    }
    const int32_t e = setup_field(c.rdram, G::selection);
    const auto page = static_cast<uint32_t>(static_cast<int32_t>(setup_field(c.rdram, G::page)));
    // The callee's fifth argument. Only four fit in registers, so this one must be on the stack
    // before the call.
    c.stack.set_argument(c.rdram, 0, 5);
    call(func_800A5A9C, c.rdram, c.ctx, static_cast<uint32_t>(e), page, record, variant);
    set_setup_field(c.rdram, G::selection, e + 1);
    const auto next = static_cast<int16_t>(call(func_800A58EC, c.rdram, c.ctx, record));
    set_setup_field(c.rdram, G::variant, next);
    // A negative answer means there is no variant to offer for this record, so the cursor cannot
    // stay on it.
    if (next < 0) {
        step_off_taken(c);
    }
    // Taken before the last call, whose own return value is not the next screen.
    const auto result = static_cast<int32_t>(call(func_800A76F8, c.rdram, c.ctx));
    call(func_800A393C, c.rdram, c.ctx,
         static_cast<uint32_t>(xlate::read(c.rdram, kMenuInputWords.address, MenuInputWords::grid_turn)));
    return result;
}

// ---- Pair picks ----------------------------------------------------------------------

int32_t pick(const uint8_t* rdram, uint32_t offset) {
    // Picks are signed words that hold a cursor position; a negative value means that the pick is
    // still open.
    return static_cast<int32_t>(xlate::rd_u32(rdram, kPickWords + offset));
}
void set_pick(uint8_t* rdram, uint32_t offset, int32_t value) {
    xlate::wr_u32(rdram, kPickWords + offset, static_cast<uint32_t>(value));
}

void mark_picked(uint8_t* rdram, uint32_t e) {
    set_flag(rdram, e, ElementFlags::picked);
    xlate::write(rdram, e, ScreenElement::bounce, int16_t{0});
    xlate::write(rdram, e, ScreenElement::bounce_steps, uint8_t{0});
}

// Collects two elements over two presses. The first press keeps its history entry, the second pops
// both its own and that one, and a press with both picks set is simply dropped.
int32_t pick_pair(const Code& c) {
    const int32_t cursor = c.cursor();
    const int32_t screen = screen_index(c.record);
    // Cursor 3 and cursor 13 are refused while their side has a single entry, since there is
    // nothing to pair it with.
    if ((cursor == 3 && setup_field(c.rdram, G::entry_count) == 1) ||
        (cursor == 13 && setup_field(c.rdram, G::side_b_size) == 1)) {
        pop(c.rdram);
        return c.current();
    }
    // Each side has its own marker element: on screen 13 a cursor of 5 uses marker 0 and one of 14
    // uses marker 1. Screen 16 has marker 0 alone.
    const int32_t marker = screen == 16 || cursor < 12 ? 0 : 1;
    if (pick(c.rdram, kFirstPick) < 0) {
        set_flag(c.rdram, c.element(marker), ElementFlags::invisible);
        set_pick(c.rdram, kFirstPick, cursor);
        set_cursor(c.rdram, c.record, static_cast<int32_t>(c.walk(kButtonDown)));
        // Uses the cursor saved on entry; the stored one has just walked down to another element.
        mark_picked(c.rdram, c.element(cursor));
        set_sound(c.rdram, kSoundValue);
    } else if (pick(c.rdram, kSecondPick) < 0) {
        pop(c.rdram);
        pop(c.rdram);
        set_pick(c.rdram, kSecondPick, cursor);
        mark_picked(c.rdram, c.element(cursor));
        clear_flag(c.rdram, c.element(c.current() == 16 ? 0 : marker), ElementFlags::invisible);
        set_sound(c.rdram, kSoundValue);
    } else {
        pop(c.rdram);
    }
    return c.current();
}

// Leads on to screen 17. While a first pick is held, the press is dropped, so the menus cannot
// leave in the middle of a swap.
int32_t choose_pair(const Code& c) {
    if (pick(c.rdram, kFirstPick) >= 0) {
        pop(c.rdram);
        return c.current();
    }
    if (screen_index(c.record) != 13) {
        clear_flag(c.rdram, c.element(0), ElementFlags::invisible);
        return 17;
    }
    // Screen 13 chooses in two steps: the first press hides marker 0, shows marker 1 and moves the
    // cursor there, and the next press, from a cursor other than 0, goes on.
    if (c.cursor() == 0) {
        set_flag(c.rdram, c.element(0), ElementFlags::invisible);
        clear_flag(c.rdram, c.element(1), ElementFlags::invisible);
        set_cursor(c.rdram, c.record, 1);
        return c.current();
    }
    set_flag(c.rdram, c.element(1), ElementFlags::invisible);
    return 17;
}

// ---- Option pages and leaving them --------------------------------------------------------

int32_t to_confirm_element(const Code& c) {
    const int32_t screen = screen_index(c.record);
    // The confirm element sits at a different index per screen: 20 on screen 17, 6 on screen 19,
    // and 14 on the others that use this code.
    set_cursor(c.rdram, c.record, screen == 17 ? 20 : screen == 19 ? 6 : 14);
    set_sound(c.rdram, kSoundCursor);
    pop(c.rdram);
    return c.current();
}

// Leaves an option page. If func_800A69DC answers 18 this is a plain step back; otherwise the next
// screen is worked out by func_800A7AE0.
int32_t leave_options(const Code& c) {
    set_sound(c.rdram, kSoundConfirm);
    set_state(c.rdram, c.record, kNotShown);
    pop(c.rdram);
    if (static_cast<int32_t>(call(func_800A69DC, c.rdram, c.ctx)) == 18) {
        return kBack;
    }
    func_800AD2D4(c.rdram, c.ctx);
    // Raised only on this path and before the next screen is chosen; the step back above keeps the
    // depth as the pop left it.
    set_depth(c.rdram, depth(c.rdram) + 1);
    return static_cast<int32_t>(call(func_800A7AE0, c.rdram, c.ctx));
}

// Ends variant editing. When entry 0 has variant 0 and copied_back is set, a question comes first
// and the menus stay; otherwise they go back. Both ways pop the press.
int32_t variant_done(const Code& c) {
    func_800B57AC(c.rdram, c.ctx);
    const uint32_t entry0 = setup_entry(0);
    const int32_t copied = xlate::read(c.rdram, kScratchWords, NameEntryState::copied_back);
    if (xlate::read(c.rdram, entry0, E::variant) == 0 && copied != 0) {
        start_dialog(c.rdram, kDialogVariantQuestion);
        // The record is parked in screen 4's own record, so it can still be found there after the
        // dialog has closed.
        xlate::write(c.rdram, screen_record(4), FrontEndScreen::held_record,
                     int32_t{xlate::read(c.rdram, entry0, E::record)});
        pop(c.rdram);
        set_dialog(c.rdram, DialogControl::target_screen,
                   static_cast<int32_t>(call(func_800A6A10, c.rdram, c.ctx, c.record)));
        return c.current();
    }
    pop(c.rdram);
    return kBack;
}

// Goes on only with enough controllers connected: with 3 wanted and 2 connected, the press is
// dropped and nothing changes.
int32_t human_positions(const Code& c) {
    const auto wanted = static_cast<int32_t>(call(func_800AF224, c.rdram, c.ctx));
    if (xlate::read(c.rdram, kInputWords.address, InputWords::connected) < wanted) {
        pop(c.rdram);
        return c.current();
    }
    func_800AFF34(c.rdram, c.ctx);
    pop(c.rdram);
    set_cursor(c.rdram, screen_record(22), 6);
    func_800AF4A0(c.rdram, c.ctx);
    return c.current();
}

// Bit 0x10 in the value of element 0 means stepping back is enough; without it, func_800A3EC8
// names the next screen.
int32_t resumed_or_restored(const Code& c) {
    if ((xlate::read(c.rdram, c.element(0), ScreenElement::value) & 0x10) != 0) {
        pop(c.rdram);
        return kBack;
    }
    return static_cast<int32_t>(call(func_800A3EC8, c.rdram, c.ctx));
}

int32_t selections_to_make(const Code& c) {
    const uint16_t m = mode(c.rdram);
    // Four selections unless the class says otherwise: 2 for one_on_one and 3 for the class of
    // three.
    int32_t n = 4;
    if (has_class(m, ModeClass::one_on_one)) {
        n = 2;
    } else if (has_class(m, ModeClass::three)) {
        n = 3;
    }
    set_setup_field(c.rdram, G::selection, n);
    call(func_800AED1C, c.rdram, c.ctx, 0u);
    return static_cast<int32_t>(call(func_800A7AE0, c.rdram, c.ctx));
}

int32_t layout(const Code& c) {
    return static_cast<int32_t>(call(func_800AB898, c.rdram, c.ctx));
}

// Each of the four group functions returns nullopt for a code it does not know, which run_code
// takes as a sign to ask the next group.
std::optional<int32_t> mode_codes(const Code& c) {
    switch (c.code) {
        case 0x401: {
            set_mode(c.rdram, 0);
            // The screen is worked out before the entries are made fresh, so it is based on the
            // entries as they were.
            const int32_t r = layout(c);
            func_800A37BC(c.rdram, c.ctx);
            return r;
        }
        case 0x402:
            start_mode(c, 0x01, 11);
            return 9;
        case 0x403:
            start_mode(c, 0x12, 11);
            return 11;
        case 0x404:
            // The steps of start_mode written out, because the class index has to be set between
            // the mode and its options.
            set_mode(c.rdram, 0x83);
            set_class_index(c.rdram, 3);
            call(func_800A3000, c.rdram, c.ctx, 11u);
            func_800A37BC(c.rdram, c.ctx);
            return static_cast<int32_t>(call(func_800ABB44, c.rdram, c.ctx, 14u));
        case 0x405:
            start_mode(c, 0x05, 9);
            return layout(c);
        case 0x406:
            start_mode(c, 0x04, 10);
            return layout(c);
        case 0x407:
            return single_entry(c, 0x09, true);
        case 0x408:
            return single_entry(c, 0x08, false);
        case 0x409:
            set_mode(c.rdram, 0x07);
            return 18;
        case 0x40A:
            return pick_class(c);
        case 0x40F:
            return replace_class(c, ModeClass::one_on_one, 0);
        case 0x410:
            return replace_class(c, ModeClass::two_on_two, 1);
        case 0x42F: {
            const uint16_t m = mode(c.rdram);
            // A mode without a type goes to screen 6, a bracket or league to 3, and any other type
            // stays where it is.
            if (mode_type(m) == 0) {
                return 6;
            }
            return is_type(m, ModeType::bracket) || is_type(m, ModeType::league) ? 3 : c.current();
        }
        default:
            return std::nullopt;
    }
}

std::optional<int32_t> selection_codes(const Code& c) {
    switch (c.code) {
        case 0x40B:
            return sides_from_selectors(c);
        case 0x40C:
            call(func_800B0B94, c.rdram, c.ctx, c.type_parameter());
            return 7;
        case 0x40D:
            return descriptor_series(c);
        case 0x40E:
            return series_screen(c);
        case 0x411:
            return entry_count(c);
        case 0x412:
            call(func_800AC31C, c.rdram, c.ctx, 11u);
            func_800AC420(c.rdram, c.ctx);
            return 12;
        case 0x413:
            return static_cast<int32_t>(call(func_800AC4A8, c.rdram, c.ctx));
        case 0x414:
            return controllers_then_grid(c);
        case 0x415:
            place(c.rdram, 23, c.record, 1);
            return 23;
        case 0x416:
            return confirm_record(c);
        case 0x41A:
            return next_value(c);
        case 0x41B:
            return previous_value(c);
        case 0x41C:
            return series_start(c);
        case 0x41D:
            return pick_pair(c);
        case 0x41E:
            return choose_pair(c);
        case 0x434:
            return selections_to_make(c);
        default:
            return std::nullopt;
    }
}

std::optional<int32_t> page_codes(const Code& c) {
    switch (c.code) {
        case 0x41F:
            return to_confirm_element(c);
        case 0x421:
            return leave_options(c);
        case 0x423:
            set_sound(c.rdram, kSoundConfirm);
            func_800ACE74(c.rdram, c.ctx);
            pop(c.rdram);
            return kBack;
        case 0x424:
            set_sound(c.rdram, kSoundConfirm);
            pop(c.rdram);
            return kBack;
        case 0x425:
        case 0x426:
            return static_cast<int32_t>(call(func_800B5630, c.rdram, c.ctx, static_cast<uint32_t>(c.code)));
        case 0x428:
            return variant_done(c);
        case 0x429:
            func_800B56D8(c.rdram, c.ctx);
            pop(c.rdram);
            return c.current();
        case 0x42A:
            return static_cast<int32_t>(call(func_800AE81C, c.rdram, c.ctx, 0u));
        case 0x42B:
            // While the selector is still moving, the press has no effect, so its value is not
            // used halfway through a change.
            if (xlate::read(c.rdram, c.here(), ScreenElement::slot_velocity) != 0) {
                return c.current();
            }
            func_800AFF34(c.rdram, c.ctx);
            func_800AFDF0(c.rdram, c.ctx);
            return 35;
        case 0x42D:
            return human_positions(c);
        default:
            return std::nullopt;
    }
}

std::optional<int32_t> other_codes(const Code& c) {
    switch (c.code) {
        case 0x400:
            return load_set_up(c);
        case 0x42E: {
            const auto r = static_cast<int32_t>(call(func_800A4458, c.rdram, c.ctx));
            set_sound(c.rdram, kSoundConfirm);
            return r;
        }
        case 0x430:
            start_dialog(c.rdram, kDialogSaveQuestion);
            set_dialog(c.rdram, DialogControl::code, 0);
            return c.current();
        case 0x431:
            // Empties the history, so there is no earlier screen to step back to from screen 26.
            set_depth(c.rdram, 0);
            return 26;
        case 0x432:
            pop(c.rdram);
            call(func_800A5F24, c.rdram, c.ctx, 1u);
            return c.current();
        case 0x433:
            return resumed_or_restored(c);
        case 0x435:
            return load_everything(c);
        case 0x436:
            return static_cast<int32_t>(call(func_800B3098, c.rdram, c.ctx, c.type_parameter()));
        case 0x437:
            // This and the next case pass -1 and -2 where code 0x436 passes a type byte. That byte
            // lies in 0 to 255, so the special values cannot be mistaken for one.
            return static_cast<int32_t>(call(func_800B3098, c.rdram, c.ctx, static_cast<uint32_t>(-1)));
        case 0x438:
            return static_cast<int32_t>(call(func_800B3098, c.rdram, c.ctx, static_cast<uint32_t>(-2)));
        case 0x439:
            pop(c.rdram);
            return kBack;
        case 0x43A:
            pop(c.rdram);
            call(func_800B48EC, c.rdram, c.ctx, c.type_parameter());
            // The list starts from its top again, since an offset from the previous contents may
            // not suit the new ones.
            xlate::write(c.rdram, kMenuInputWords.address, MenuInputWords::list_offset, 0);
            return c.current();
        default:
            return std::nullopt;
    }
}

// The code's result; a code without a case leaves everything and stays.
int32_t run_code(const Code& c) {
    // No code has a case in more than one group, so the order does not affect the result. A new
    // code must keep to that, or the earlier group will hide the later one.
    for (auto* group : {mode_codes, selection_codes, page_codes, other_codes}) {
        if (const std::optional<int32_t> r = group(c)) {
            return *r;
        }
    }
    return c.current();
}

} // namespace

// Entry point for the console's calling convention: argument 0 is the screen record, argument 1
// the code, and the next screen goes back in r2.
extern "C" void func_800A7E34(uint8_t* rdram, xlate_context* ctx) {
    // Has to outlive run_code, because confirm_record writes an outgoing argument into this frame.
    const StackFrame stack(ctx, kFrame);
    const Code c{rdram, ctx, stack, arg(ctx, 0), static_cast<int32_t>(arg(ctx, 1))};
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(run_code(c)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A7E34, 0x11F4, func_800A7E34);
