// The set-up screens of an elimination series: screen 12 chooses how many
// participants each side sends, with both players at once when both sides
// have a controller, and screen 13 shows the sides' slots and the rows of
// the matches played.
#include "game/front_end/elimination_setup.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/pads_records.h"
#include "game/engine/sound_effects.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/participant_control.h"
#include "game/front_end/screen_history.h"
#include "game/front_end/setup_return.h"
#include "game/front_end/text_items.h"
#include "menu_words.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using G = brx::engine::GameSetupRecord;
using E = brx::front_end::ScreenElement;

namespace {

// Runs the choice of participant counts on screen 12 and prepares the slots and match rows of
// screen 13. func_800AC420 sets up the marks and cursor, and func_800AC55C then handles input, for
// one controller or for a side per controller. Once both sides have confirmed, func_800AC4A8
// copies the selectors' counts into the game setup, lays out screen 13 from them and queues the
// screens that follow. func_800AE568 resets the cursor, the participants and the swap words of
// screen 13. The elements themselves hold much of the state: a hidden mark on screen 12 means that
// its side has confirmed.
constexpr int32_t kControllerScreen = 11;
constexpr int32_t kCountScreen = 12;
constexpr int32_t kSeriesScreen = 13;
constexpr int32_t kGridScreen = 23;
constexpr int32_t kControlScreen = 22;
constexpr int32_t kFirstMark = 4;
constexpr int32_t kSlotsPerSide = 5;
constexpr int32_t kFirstRow = 22;
constexpr int32_t kRows = 10;
constexpr uint32_t kSideBEntry = 5;
constexpr uint32_t kOneControllerText = 12;
constexpr uint32_t kTwoControllersText = 10;
constexpr int16_t kHighlightEnd = -20;
constexpr int8_t kHighlightSpeed = -8;
constexpr int32_t kSideRowStart = 6;

uint32_t element(const uint8_t* rdram, int32_t screen, int32_t k) {
    return element_of(rdram, screen_record(screen), k);
}
bool shown(const uint8_t* rdram, uint32_t e) {
    return !has_flag(rdram, e, ElementFlags::invisible);
}
// The sum over the first entry of each side, side B's being entry 5. A sum of 2 is taken as both
// sides having a controller.
int32_t controllers_of_sides(const uint8_t* rdram) {
    return xlate::read(rdram, setup_entry(0), engine::SetupEntry::controller) +
           xlate::read(rdram, setup_entry(kSideBEntry), engine::SetupEntry::controller);
}
// Undoes the moves one_controller_step makes: there the mark follows the cursor, while side_step
// leaves it where it is.
void put_home(uint8_t* rdram, uint32_t e) {
    const uint32_t d = xlate::read(rdram, e, E::definition);
    xlate::write(rdram, e, E::x, static_cast<float>(xlate::read(rdram, d, ElementDefinition::x)));
    xlate::write(rdram, e, E::y, static_cast<float>(xlate::read(rdram, d, ElementDefinition::y)));
}
void set_pulse(uint8_t* rdram, uint32_t e, bool on) {
    (on ? set_flag : clear_flag)(rdram, e, ElementFlags::pulse);
}

// ---- Screen 12 --------------------------------------------------------------------------

int32_t one_controller_step(uint8_t* rdram, xlate_context* ctx) {
    // With one controller a single mark is laid over the element under the cursor, and only the
    // frame of the chosen side pulses. Cursor 0 means element 2, anything else element 3. The step
    // itself reports only back or -1; it doesn't store the counts.
    const uint32_t mark = element(rdram, kCountScreen, kFirstMark);
    const uint32_t under = current_element(rdram, screen_record(kCountScreen));
    xlate::write(rdram, mark, E::x, xlate::read(rdram, under, E::x));
    xlate::write(rdram, mark, E::y, xlate::read(rdram, under, E::y));
    const bool back = (xlate::read(rdram, kMenuPad.address, MenuPad::pressed) & kButtonB) != 0;
    set_pulse(rdram, element(rdram, kCountScreen, 0), false);
    set_pulse(rdram, element(rdram, kCountScreen, 1), false);
    const bool on_first = cursor_of(rdram, screen_record(kCountScreen)) == 0;
    set_pulse(rdram, element(rdram, kCountScreen, 2), on_first);
    set_pulse(rdram, element(rdram, kCountScreen, 3), !on_first);
    call(func_80094254, rdram, ctx, kOneControllerText, 0u);
    return back ? kBack : -1;
}

void run_highlight(uint8_t* rdram, uint32_t e) {
    // True from -20 downwards. The value may overshoot, so -25 is pulled back to -20 and held
    // there with no steps; at -19 the highlight still runs.
    if (xlate::read(rdram, e, E::bounce) < kHighlightEnd + 1) {
        xlate::write(rdram, e, E::bounce_steps, uint8_t{0});
        xlate::write(rdram, e, E::bounce, kHighlightEnd);
    } else {
        set_flag(rdram, e, ElementFlags::bouncing);
        // The field is an unsigned byte, so -8 is stored as 248, the same bits.
        xlate::write(rdram, e, E::bounce_steps, static_cast<uint8_t>(kHighlightSpeed));
    }
}

// One side's frame on its own port; the sound it chose, or none.
int32_t side_step(uint8_t* rdram, uint32_t s, int32_t& result) {
    // Screen 12 pairs its elements by side: selectors 0 and 1, frames 2 and 3, marks 4 and 5. Side
    // 1 therefore works on 1, 3 and 5 and reads the second pad.
    const uint32_t selector = element(rdram, kCountScreen, static_cast<int32_t>(s));
    const uint32_t frame = element(rdram, kCountScreen, static_cast<int32_t>(s) + 2);
    const uint32_t mark = element(rdram, kCountScreen, kFirstMark + static_cast<int32_t>(s));
    const uint16_t pressed = xlate::read(rdram, engine::kPadRecordBlock.at(s), engine::PadRecord::pressed);
    // A hidden mark means this side has confirmed. Its count is then locked, and only B has an
    // effect: it shows the mark again and reopens the choice without leaving the screen.
    if (!shown(rdram, mark)) {
        set_pulse(rdram, selector, false);
        set_pulse(rdram, frame, false);
        if ((pressed & kButtonB) != 0) {
            set_shown(rdram, mark, true);
            return kSoundBack;
        }
        return kNoSound;
    }
    set_pulse(rdram, selector, true);
    set_pulse(rdram, frame, true);
    run_highlight(rdram, selector);
    // A is tested before B, so pressing both at once confirms.
    if ((pressed & kButtonA) != 0) {
        set_shown(rdram, mark, false);
        return kSoundConfirm;
    }
    if ((pressed & kButtonB) != 0) {
        // The result is written only here, so a side that does nothing can't wipe out the other's
        // back.
        result = kBack;
        return kSoundBack;
    }
    // While the selector is still moving, no new step is taken, so one move ends before the next
    // begins. Confirm and back are handled above and don't wait for it.
    if (xlate::read(rdram, selector, E::slot_velocity) != 0) {
        return kNoSound;
    }
    const uint16_t repeat = xlate::read(rdram, kInputWords.address, InputWords::pulses, s);
    // Up raises the count and down lowers it; with both held, down wins.
    const int32_t step = (repeat & kButtonDown) != 0 ? -1 : (repeat & kButtonUp) != 0 ? 1 : 0;
    if (step == 0) {
        return kNoSound;
    }
    xlate::write(rdram, selector, E::target_slot,
                 static_cast<uint8_t>(xlate::read(rdram, selector, E::target_slot) + step));
    return kSoundCursor;
}

int32_t two_controller_step(uint8_t* rdram, xlate_context* ctx) {
    call(func_80094254, rdram, ctx, kTwoControllersText, 0u);
    int32_t result = -1;
    for (uint32_t s = 0; s < 2; s++) {
        // Both sides are handled in the same pass and each sound is played at once, so two can
        // start together.
        const int32_t sound = side_step(rdram, s, result);
        if (sound != kNoSound) {
            call(func_8000D978, rdram, ctx, static_cast<uint32_t>(sound));
        }
    }
    // Tested after both sides have moved, so two confirmations in the same pass suffice, as does
    // one joining an earlier one. A back can't be lost here: it needs a shown mark and leaves it
    // shown.
    if (!shown(rdram, element(rdram, kCountScreen, kFirstMark)) &&
        !shown(rdram, element(rdram, kCountScreen, kFirstMark + 1))) {
        // Stores the counts and gives the next screen, which replaces the -1. The routine after it
        // still gets the current screen and its cursor.
        result = static_cast<int32_t>(call(func_800AC4A8, rdram, ctx));
        call(func_800A6988, rdram, ctx, static_cast<uint32_t>(current_screen(rdram)),
             static_cast<uint32_t>(cursor_of(rdram, screen_record(kCountScreen))));
    }
    return result;
}

// ---- Screen 13 --------------------------------------------------------------------------

void show_slot(uint8_t* rdram, int32_t i, bool on) {
    // Each slot is two neighbouring elements. Slot 0 has 2 and 3, side B's first slot, number 5,
    // has 12 and 13, and slot 9 ends at 21, just before the match rows at 22.
    set_shown(rdram, element(rdram, kSeriesScreen, 2 + 2 * i), on);
    set_shown(rdram, element(rdram, kSeriesScreen, 3 + 2 * i), on);
}

void lay_out_series(uint8_t* rdram) {
    const int32_t n = setup_field(rdram, G::entry_count);
    const int32_t m = setup_field(rdram, G::side_b_size);
    for (int32_t i = 0; i < kSlotsPerSide; i++) {
        show_slot(rdram, i, i < n);
        show_slot(rdram, kSlotsPerSide + i, i < m);
    }
    // The number of matches played doubles as the index of the next row. With 3, rows 22 to 24 are
    // shown as decided, and row 25 stays hidden with its decided flag cleared, ready for the next
    // match.
    const int32_t k = menu_global(rdram, MenuGlobals::series_item);
    for (int32_t r = 0; r < kRows; r++) {
        const uint32_t row = element(rdram, kSeriesScreen, kFirstRow + r);
        set_shown(rdram, row, r < k);
        if (r < k) {
            set_flag(rdram, row, ElementFlags::decided);
        }
    }
    // After ten matches there is no next row, and without this test the index would run past the
    // last one.
    if (k >= 0 && k < kRows) {
        clear_flag(rdram, element(rdram, kSeriesScreen, kFirstRow + k), ElementFlags::decided);
    }
    // Both marks stay hidden until enter_series shows the ones it needs.
    set_shown(rdram, element(rdram, kSeriesScreen, 0), false);
    set_shown(rdram, element(rdram, kSeriesScreen, 1), false);
}

void mark_single(uint8_t* rdram, int32_t k, bool single) {
    (single ? set_flag : clear_flag)(rdram, element(rdram, kSeriesScreen, k), ElementFlags::single_slot);
}

void enter_series(uint8_t* rdram) {
    set_shown(rdram, element(rdram, kSeriesScreen, 0), true);
    const bool both = controllers_of_sides(rdram) == 2;
    // Depends on the setup entries' controllers: with both sides driven the cursor stands at 2 and
    // the second mark appears, otherwise the cursor starts at 0 with one mark.
    set_cursor(rdram, screen_record(kSeriesScreen), both ? 2 : 0);
    set_shown(rdram, element(rdram, kSeriesScreen, 1), both);
    // Elements 3 and 13 are the second halves of each side's first slot. The flag is cleared as
    // well as set, so a side of one from an earlier series leaves no trace.
    mark_single(rdram, 3, setup_field(rdram, G::entry_count) == 1);
    mark_single(rdram, 13, setup_field(rdram, G::side_b_size) == 1);
    // Minus one stands for nobody chosen yet; the swap words below are emptied the same way, so no
    // choice carries over from an earlier visit.
    set_setup_field(rdram, G::first_participant, -1);
    set_setup_field(rdram, G::second_participant, -1);
    for (uint32_t i = 0; i < PlaceSwapWords::first.count; i++) {
        xlate::write(rdram, kScratchWords, PlaceSwapWords::first, i, -1);
        xlate::write(rdram, kScratchWords, PlaceSwapWords::partner, i, -1);
        xlate::write(rdram, kScratchWords, PlaceSwapWords::side_rows, i, kSideRowStart);
    }
}

} // namespace

extern "C" void func_800AC420(uint8_t* rdram, xlate_context*) {
    // Taken from the selectors of screen 11, whereas func_800AC55C goes by the setup entries. The
    // two must agree, or the marks shown here won't match the way input is read.
    const int32_t driven = xlate::read(rdram, element(rdram, kControllerScreen, 0), E::clamped_slot) +
                           xlate::read(rdram, element(rdram, kControllerScreen, 1), E::clamped_slot);
    set_shown(rdram, element(rdram, kCountScreen, kFirstMark + 1), driven == 2);
    set_cursor(rdram, screen_record(kCountScreen), driven == 2 ? 2 : 0);
    const uint32_t mark = element(rdram, kCountScreen, kFirstMark);
    // A confirmation hides this mark, so it has to be shown again on entry; otherwise side A would
    // start out confirmed.
    set_shown(rdram, mark, true);
    put_home(rdram, mark);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AC420, 0x88, func_800AC420);

extern "C" void func_800AC4A8(uint8_t* rdram, xlate_context* ctx) {
    // Reads the target slots, not the positions on display. Targets 3 and 4 give an entry count of
    // 3, a side B size of 4 and 7 participants.
    const auto n = static_cast<int16_t>(xlate::read(rdram, element(rdram, kCountScreen, 0), E::target_slot));
    const auto m = static_cast<int16_t>(xlate::read(rdram, element(rdram, kCountScreen, 1), E::target_slot));
    set_setup_field(rdram, G::entry_count, n);
    set_setup_field(rdram, G::side_b_size, m);
    set_setup_field(rdram, G::participants, static_cast<int16_t>(n + m));
    func_800A3204(rdram, ctx);
    call(func_800AED1C, rdram, ctx, 1u);
    // Must follow the writes of the counts above, since the layout reads both sizes back from the
    // setup record.
    func_800AE39C(rdram, ctx);
    const uint32_t here = screen_record(current_screen(rdram));
    // Screens 23, 13 and 22 are placed at positions 1, 2 and 3 relative to the current screen.
    place(rdram, kGridScreen, here, 1);
    place(rdram, kSeriesScreen, here, 2);
    place(rdram, kControlScreen, here, 3);
    set_setup_field(rdram, G::page, int16_t{0});
    // The return register is set last, because the calls above share this context and may change
    // it. Screen 23, the first one placed, is what comes next.
    ctx->r2 = kGridScreen;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AC4A8, 0xB4, func_800AC4A8);

extern "C" void func_800AC55C(uint8_t* rdram, xlate_context* ctx) {
    // Fewer than 2 means one controller works for both sides. The choice is made anew on every
    // call, so it follows the setup entries.
    const int32_t result =
        controllers_of_sides(rdram) < 2 ? one_controller_step(rdram, ctx) : two_controller_step(rdram, ctx);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AC55C, 0x370, func_800AC55C);

// The same layout func_800AC4A8 runs; here it can be asked for separately, for example to bring
// the rows up to date with the matches played.
extern "C" void func_800AE39C(uint8_t* rdram, xlate_context*) {
    lay_out_series(rdram);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AE39C, 0x1CC, func_800AE39C);

// Resets choices and marks only; which slots and rows are visible is left to func_800AE39C, which
// hides both marks and so has to run before this.
extern "C" void func_800AE568(uint8_t* rdram, xlate_context*) {
    enter_series(rdram);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AE568, 0xF0, func_800AE568);
