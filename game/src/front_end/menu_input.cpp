// The menu input handler: once a frame it counts the frame, keeps the
// music, hands the frame to a running dialog, and otherwise steps the
// current element, runs the screen's own steps, turns a button into a
// cursor move, a jump, a code or a step back, changes the screen and ends
// with at most one sound.
#include "game/front_end/menu_input.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/series.h"

#include "game/code_sections.h"
#include "game/engine/sound_effects.h"
#include "game/front_end/dialogs.h"
#include "game/front_end/menu_states.h"
#include "game/front_end/menu_support.h"
#include "game/front_end/participant_control.h"
#include "game/front_end/player_profiles.h"
#include "game/front_end/screen_history.h"
#include "game/front_end/transitions.h"
#include "menu_frame.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using G = brx::engine::GameSetupRecord;

namespace {

// Runs one menu frame over a MenuFrame that the steps share and change. Its result is the channel
// between them: while it is empty the shortcut and the buttons may still act, kBack is turned into
// a screen by step_back, and a screen number other than the current one goes to change_screen. The
// order in run_frame matters, since a step that fills the result or ends the frame keeps later
// ones from running. Sounds are mostly left in one slot for end_frame, while a cursor move plays
// its own at once.
constexpr uint8_t kFullyShown = 255;
constexpr int16_t kHighlightFloor = -20;
constexpr int8_t kHighlightSpeed = -8;
constexpr int16_t kHighlightStart = 8;
constexpr int16_t kShortcutAction = 0x42A;
constexpr int32_t kStay = -1;

// ---- Cursor walk ---------------------------------------------------------------------------

uint32_t navigation_entry(const uint8_t* rdram, uint32_t record, int32_t cursor) {
    // Links between elements come from the screen's descriptor table, not from the live element,
    // so the cursor must be a valid index into that table.
    const uint32_t table = xlate::read(rdram, descriptor_of(rdram, record), ScreenDescriptor::elements);
    return table + ElementDefinition::size * static_cast<uint32_t>(cursor);
}

// The direction must be a single button bit, as walk passes it. A mask with two bits would match
// no case and be read as right.
int32_t neighbour(const uint8_t* rdram, uint32_t entry, uint16_t direction) {
    switch (direction) {
        case kButtonUp:
            return xlate::read(rdram, entry, ElementDefinition::up);
        case kButtonDown:
            return xlate::read(rdram, entry, ElementDefinition::down);
        case kButtonLeft:
            return xlate::read(rdram, entry, ElementDefinition::left);
        default:
            return xlate::read(rdram, entry, ElementDefinition::right);
    }
}

// Walks from the cursor in the first direction of the buttons past the
// elements the cursor cannot rest on; back at the start it stays.
int32_t walk(const uint8_t* rdram, uint32_t record, uint16_t buttons) {
    const int32_t start = cursor_of(rdram, record);
    uint16_t direction = 0;
    // The order of this list is the priority: with up and left held together, the walk goes up.
    for (const uint16_t d : {kButtonUp, kButtonDown, kButtonLeft, kButtonRight}) {
        if ((buttons & d) != 0) {
            direction = d;
            break;
        }
    }
    if (direction == 0) {
        return start;
    }
    int32_t at = neighbour(rdram, navigation_entry(rdram, record, start), direction);
    // The links must lead to an element the cursor may rest on or back to the start, since nothing
    // else ends the loop. Example: start 2, down leads to 3, which is flagged, and down from 3
    // leads to 4, so 4 is returned.
    while (at != start && has_flag(rdram, element_of(rdram, record, at), ElementFlags::not_for_cursor)) {
        at = neighbour(rdram, navigation_entry(rdram, record, at), direction);
    }
    return at;
}

// ---- The element step ------------------------------------------------------------------------

void highlight(MenuFrame& f) {
    if ((flags_of(f.rdram, f.element) & xlate::bits(ElementFlags::place_swap)) != 0) {
        return;
    }
    // Tested with "at or below" because steps of -8 from the start value 8 would give 0, -8, -16
    // and -24, passing over -20. The bounce is then pinned to the floor with no further step.
    if (xlate::read(f.rdram, f.element, ScreenElement::bounce) <= kHighlightFloor) {
        xlate::write(f.rdram, f.element, ScreenElement::bounce_steps, uint8_t{0});
        xlate::write(f.rdram, f.element, ScreenElement::bounce, kHighlightFloor);
    } else {
        set_flag(f.rdram, f.element, ElementFlags::bouncing);
        // The negative speed is kept in an unsigned byte, so -8 is stored as 248.
        xlate::write(f.rdram, f.element, ScreenElement::bounce_steps, static_cast<uint8_t>(kHighlightSpeed));
    }
}

// The low four bits of the image class choose how the element's value reacts to buttons in
// stepped_value and value_step.
uint32_t value_class(const MenuFrame& f) {
    const uint32_t definition = xlate::read(f.rdram, f.element, ScreenElement::definition);
    return xlate::read(f.rdram, definition, ElementDefinition::image_class) & 0xF;
}

// A class-8 element steps its type's parameter, wrapping at the limit.
void step_parameter(MenuFrame& f) {
    const uint16_t repeat = f.repeat();
    int32_t v = f.type() & 0xFF;
    const int32_t before = v;
    if ((repeat & kButtonLeft) != 0) {
        v -= 1;
    } else if ((repeat & kButtonRight) != 0) {
        v += 1;
    } else if ((repeat & kButtonL) != 0) {
        v -= 10;
    } else if ((repeat & kButtonR) != 0) {
        v += 10;
    }
    const int32_t limit = xlate::read(f.rdram, f.element, ScreenElement::value);
    // Overshoot is not carried round. With a limit of 20, 15 plus 10 gives 25 and becomes 0, while
    // 5 minus 10 gives -5 and becomes 20.
    if (v > limit) {
        v = 0;
    } else if (v < 0) {
        v = limit;
    }
    if (v != before) {
        // The high byte of the type holds the element's kind and must survive; the parameter is
        // the low byte alone.
        xlate::write(f.rdram, f.element, ScreenElement::type, static_cast<uint16_t>((f.type() & 0xFF00) | v));
        const uint8_t value = xlate::read(f.rdram, f.element, ScreenElement::target_slot);
        // The parameter lives in the type, so the target slot would not show the step. Flipping
        // its lowest bit makes it differ from the old value, which is what value_step looks at to
        // choose the sound.
        xlate::write(f.rdram, f.element, ScreenElement::target_slot, static_cast<uint8_t>(value ^ 1));
    }
}

// Returns the new value without storing it. An unknown class or an idle button gives back v
// unchanged, which value_step takes as no change.
int32_t stepped_value(const MenuFrame& f, uint32_t cls, int32_t v) {
    const uint16_t repeat = f.repeat();
    const uint16_t flags = flags_of(f.rdram, f.element);
    switch (cls) {
        case 5:
            if ((repeat & kButtonDown) != 0) {
                return v - 1;
            }
            return (repeat & kButtonUp) != 0 ? v + 1 : v;
        case 6:
            if ((repeat & kButtonLeft) != 0) {
                // Class 6 keeps its range in the element's flags: bits 12 to 15 are the lowest
                // value, bits 8 to 11 the highest. Flags of 0x1400 allow 1 to 4, so right at 4
                // stays at 4.
                return ((flags >> 12) & 0xF) < v ? v - 1 : v;
            }
            return (repeat & kButtonRight) != 0 && v < ((flags >> 8) & 0xF) ? v + 1 : v;
        case 7:
            if ((repeat & kButtonLeft) != 0) {
                // Class 7 is a ring of sixteen values: left from 0 gives 15 and right from 15
                // gives 0.
                return v - 1 < 0 ? 15 : v - 1;
            }
            if ((repeat & kButtonRight) != 0) {
                return v + 1 > 15 ? 0 : v + 1;
            }
            return v;
        case 3:
        case 4:
            // Classes 3 and 4 read the pressed buttons where the other classes read the repeat
            // mask. No range is applied to them in this function.
            if ((f.pressed() & kButtonRight) != 0) {
                return v + 1;
            }
            return (f.pressed() & kButtonLeft) != 0 ? v - 1 : v;
        default:
            return v;
    }
}

void value_step(MenuFrame& f) {
    // While the slot still has a velocity the buttons do not touch the value, so a new step waits
    // for the previous movement to finish.
    if (xlate::read(f.rdram, f.element, ScreenElement::slot_velocity) != 0) {
        return;
    }
    // Taken before either branch writes the target slot, since the comparison at the end depends
    // on the old value.
    const uint8_t before = xlate::read(f.rdram, f.element, ScreenElement::target_slot);
    const uint32_t cls = value_class(f);
    if (cls == 8) {
        step_parameter(f);
    } else {
        const int32_t v = stepped_value(f, cls, before);
        xlate::write(f.rdram, f.element, ScreenElement::target_slot, static_cast<uint8_t>(v));
    }
    if (xlate::read(f.rdram, f.element, ScreenElement::target_slot) != before) {
        set_sound(f.rdram, kSoundValue);
    }
}

// ---- Buttons --------------------------------------------------------------------------------

int32_t run_codes(MenuFrame& f, int32_t code) {
    int32_t r = code;
    // The first code is always run; each result that still has the code bit is fed back in as the
    // next code. The first one without it is returned.
    do {
        r = static_cast<int32_t>(call(func_800A7E34, f.rdram, f.ctx, f.record, static_cast<uint32_t>(r)));
    } while ((r & kCodeBit) != 0);
    return r;
}

// Sorts an action by its range. The screen range comes first and the catch-all last, because the
// last test would also accept cursor jumps and codes.
void read_action(MenuFrame& f, int32_t action) {
    if (action >= 0 && action <= kScreenCountLast) {
        f.result = action;
    } else if ((action & 0xFF00) == 0x100) {
        // A jump carries the element in its low byte: 0x105 puts the cursor on 5. The result stays
        // empty, so the screen does not change.
        set_cursor(f.rdram, f.record, action & 0xFF);
    } else if ((action & 0xFF00) == kCodeBit) {
        f.result = run_codes(f, action);
    } else if (action == kBack) {
        // At depth 0 there is nothing to go back to, and the action is dropped without a sound.
        if (depth(f.rdram) >= 1) {
            pop(f.rdram);
            f.result = kBack;
            set_sound(f.rdram, kSoundBack);
        }
    } else if (action > kScreenCountLast && (action & 0x7F00) != 0) {
        f.result = kScreenCountLast;
    }
}

void confirm(MenuFrame& f, bool start) {
    int32_t action = f.action();
    // Read ahead of the calls below so that a change of depth made by them can be noticed
    // afterwards.
    const int16_t before = depth(f.rdram);
    if (start) {
        // Start has its action replaced by this routine's answer, while A keeps the element's own
        // action and first passes the screen and cursor to func_800A6988.
        action = static_cast<int32_t>(call(func_800A7CE4, f.rdram, f.ctx, f.record, static_cast<uint32_t>(action)));
    } else {
        call(func_800A6988, f.rdram, f.ctx, static_cast<uint32_t>(f.screen), static_cast<uint32_t>(f.cursor()));
    }
    read_action(f, action);
    // The confirm sound gives way to a sound already chosen, such as the back sound set by
    // read_action. Start gets no confirm sound here.
    if (!start && depth(f.rdram) != before && sound(f.rdram) < 0) {
        set_sound(f.rdram, kSoundConfirm);
    }
    set_screen_changed(f.rdram, 1);
}

// Not a pure question: it can rewrite the element's target slot or set the frame's result. The
// action cases are checked before the screen cases and so hold on any screen.
bool b_goes_back(MenuFrame& f) {
    switch (f.action()) {
        case 0x41B:
            // The target slot is overwritten from the element's value field before going back, so
            // whatever value_step left there is dropped.
            xlate::write(f.rdram, f.element, ScreenElement::target_slot,
                         static_cast<uint8_t>(xlate::read(f.rdram, f.element, ScreenElement::value)));
            return true;
        case 0x428:
            return f.cursor() == 14;
        case 0x41D:
            return (flags_of(f.rdram, f.element) & xlate::bits(ElementFlags::place_swap)) == 0;
        default:
            break;
    }
    switch (f.screen) {
        case 12:
        case 21:
        case 31:
        case 32:
        case 34:
            return false;
        case 13:
            return f.action() == 0x41E;
        case 30: {
            // The routine's answer has three meanings on this screen: kBack goes back, kStay does
            // nothing, and any other number becomes the frame's result.
            const auto r = static_cast<int32_t>(call(func_800B3454, f.rdram, f.ctx));
            if (r != kBack) {
                if (r != kStay) {
                    f.result = r;
                }
                return false;
            }
            return true;
        }
        default:
            return true;
    }
}

void press_b(MenuFrame& f) {
    if (b_goes_back(f) && depth(f.rdram) >= 1) {
        set_sound(f.rdram, kSoundBack);
        f.result = kBack;
    }
    // Covers a screen number that b_goes_back took from screen 30's routine. Without the changed
    // mark, change_screen would skip that screen's entry step and the record states.
    if (f.result && *f.result >= 0 && *f.result <= kScreenCountLast && *f.result != f.screen) {
        set_screen_changed(f.rdram, 1);
    }
}

void move_cursor(MenuFrame& f) {
    // In this mode the cursor is held on an element with the shortcut action, whatever direction
    // is pressed.
    if (has_mode_bit(mode(f.rdram), engine::ModeBits::from_descriptor) && f.action() == kShortcutAction) {
        return;
    }
    const int32_t next = walk(f.rdram, f.record, f.repeat());
    if (next == f.cursor()) {
        return;
    }
    call(func_8000D978, f.rdram, f.ctx, static_cast<uint32_t>(kSoundCursor));
    set_cursor(f.rdram, f.record, next);
    // The element must be fetched again before the writes below, or the bounce would start on the
    // element just left. The first_element field keeps the old one for later comparison.
    f.element = current_element(f.rdram, f.record);
    set_flag(f.rdram, f.element, ElementFlags::bouncing);
    xlate::write(f.rdram, f.element, ScreenElement::bounce_steps, uint8_t{0});
    xlate::write(f.rdram, f.element, ScreenElement::bounce, kHighlightStart);
}

void buttons(MenuFrame& f) {
    const uint16_t pressed = f.pressed();
    // Start counts as Start only when A is not pressed too. With a negative action both buttons
    // are passed over, and B or the directions get their turn.
    if ((pressed & (kButtonA | kButtonStart)) != 0 && f.action() >= 0) {
        confirm(f, (pressed & kButtonA) == 0);
    } else if ((pressed & kButtonB) != 0) {
        press_b(f);
    } else {
        move_cursor(f);
    }
}

bool pair_is_empty(MenuFrame& f) {
    const auto first = static_cast<uint32_t>(setup_field(f.rdram, G::first_participant));
    const auto second = static_cast<uint32_t>(setup_field(f.rdram, G::second_participant));
    // The second participant is asked about only if the first call returned 0.
    return call(func_800A5BF0, f.rdram, f.ctx, first) == 0 && call(func_800A5BF0, f.rdram, f.ctx, second) == 0;
}

void shortcut(MenuFrame& f) {
    if (f.action() == kShortcutAction && (f.pressed() & kButtonCDown) != 0 && pair_is_empty(f)) {
        call(func_800A6988, f.rdram, f.ctx, static_cast<uint32_t>(f.screen), static_cast<uint32_t>(f.cursor()));
        // Filling the result here also keeps the buttons step from running in the same frame.
        f.result = static_cast<int32_t>(call(func_800AE81C, f.rdram, f.ctx, 1u));
    }
}

// ---- Back and the change of screen ----------------------------------------------------------------

void step_back(MenuFrame& f) {
    // A back request at depth 0 is cancelled, so the frame goes on as if no result had been given.
    if (depth(f.rdram) < 1) {
        f.result.reset();
        return;
    }
    // kBack is replaced by the number the routine returns, and the current screen is read again so
    // that run_frame compares that number with the state after the call.
    f.result = static_cast<int32_t>(call(func_800A6A10, f.rdram, f.ctx, f.record));
    f.take_current();
}

// Returns whether the screen changed.
bool change_screen(MenuFrame& f) {
    // The caller must make sure that a result is present.
    const int32_t next = *f.result;
    const bool changed = xlate::read(f.rdram, kScreenHistory.address, ScreenHistory::screen_changed) != 0;
    if (next > kScreenCountLast || next < 0) {
        if (changed && next == 0x422) {
            start_dialog(f.rdram, kDialogLeaveQuestion);
        }
        return false;
    }
    // Screen 29 goes through the entry step and the state changes below, yet the current screen
    // index is left alone. Its entry step opens a dialog.
    const bool keeps_index = changed && next == 29;
    if (changed) {
        screen_entry_step(f, next);
        const uint32_t to = screen_record(next);
        set_state(f.rdram, to, entry_state(f.rdram, to));
        // The new record receives its entry state before the old one is marked as not shown; both
        // happen only when the history says the screen changed.
        set_state(f.rdram, f.record, kNotShown);
    }
    const int16_t from_state = entry_state(f.rdram, f.record);
    const int16_t to_state = entry_state(f.rdram, screen_record(next));
    if (from_state != to_state) {
        // Two real states start a transition. The same routine is called with -1 and -1 in
        // menus_run to ask whether one is still running.
        call(func_800B85EC, f.rdram, f.ctx, static_cast<uint32_t>(from_state), static_cast<uint32_t>(to_state));
    }
    if (!keeps_index) {
        set_current_screen(f.rdram, next);
    }
    return true;
}

// ---- The frame -------------------------------------------------------------------------------------

void start_frame(MenuFrame& f) {
    // Both scene words are reset to -1 each frame, so a request from a screen's step lasts only if
    // that step repeats it.
    xlate::write(f.rdram, kSceneWords.address, SceneWords::scene_state, -1);
    xlate::write(f.rdram, kSceneWords.address, SceneWords::model_request, -1);
    set_sound(f.rdram, kNoSound);
    set_setup_field(f.rdram, G::frame_counter, static_cast<uint16_t>(setup_field(f.rdram, G::frame_counter) + 1));
    func_800A97BC(f.rdram, f.ctx);
    f.take_current();
    f.first_element = f.element;
    // Looks for a held Start in the first frame alone, because the flag is set below whatever the
    // outcome.
    if (menu_global(f.rdram, MenuGlobals::start_checked) == 0 && (f.held() & kButtonStart) != 0) {
        start_dialog(f.rdram, kDialogNoteManager);
        if (menu_global(f.rdram, MenuGlobals::display_mode) == 0) {
            // Mode 2 fails the display mode test in menus_run, which demands 1.
            set_menu_global(f.rdram, MenuGlobals::display_mode, 2);
        }
    }
    set_menu_global(f.rdram, MenuGlobals::start_checked, 1);
}

bool menus_run(MenuFrame& f) {
    if (dialog(f.rdram, DialogControl::state) != 0) {
        set_dialog(f.rdram, DialogControl::timer, dialog(f.rdram, DialogControl::timer) + 1);
        func_800BEE00(f.rdram, f.ctx);
        return false;
    }
    // This call is made before the other conditions are looked at, so it runs even in frames where
    // they stop the menus.
    const auto transition = call(func_800B85EC, f.rdram, f.ctx, static_cast<uint32_t>(-1), static_cast<uint32_t>(-1));
    return transition == 0 && menu_global(f.rdram, MenuGlobals::display_mode) == 1 &&
           menu_global(f.rdram, MenuGlobals::state) == 0 &&
           xlate::read(f.rdram, kMenuFrameWords.address, MenuFrameWords::title_counter) >= 0;
}

// The element step; false when the frame ends with it.
bool element_step(MenuFrame& f) {
    // A visible element must be fully faded in before input counts; an invisible one would never
    // need to be and skips the test.
    if (!has_flag(f.rdram, f.element, ElementFlags::invisible) &&
        xlate::read(f.rdram, f.element, ScreenElement::alpha) != kFullyShown) {
        return false;
    }
    if (xlate::read(f.rdram, kMenuInputWords.address, MenuInputWords::pending_result) != 0) {
        func_800A4BC8(f.rdram, f.ctx);
        return false;
    }
    highlight(f);
    // Bit 4 of the counter gives sixteen frames with the call and sixteen without: 0 to 15 run it,
    // 16 to 31 do not.
    if ((setup_field(f.rdram, G::frame_counter) & 0x10) == 0) {
        call(func_800A9028, f.rdram, f.ctx, f.record);
    }
    value_step(f);
    return true;
}

void end_frame(MenuFrame& f) {
    if (sound(f.rdram) >= 0) {
        call(func_8000D978, f.rdram, f.ctx, static_cast<uint32_t>(sound(f.rdram)));
    }
}

void run_frame(MenuFrame& f) {
    start_frame(f);
    if (!menus_run(f)) {
        return;
    }
    screen_pre_step(f);
    if (!element_step(f)) {
        return;
    }
    screen_main_step(f);
    // An ended frame skips the buttons, the post-step and the closing sound.
    if (f.ended) {
        return;
    }
    // A screen routine's -1 stays on the screen: no result, so the buttons still count.
    if (f.result == kStay) {
        f.result.reset();
    }
    if (!f.result) {
        shortcut(f);
    }
    if (!f.result) {
        buttons(f);
    }
    // Must come before the screen comparison, since step_back turns kBack into a screen number or
    // clears it.
    if (f.result == kBack) {
        step_back(f);
    }
    bool changed = false;
    if (f.result && *f.result != f.screen) {
        changed = change_screen(f);
    }
    if (!changed) {
        // The cursor may have moved, so the element is read again before the post-step uses it.
        // After a change of screen the post-step is left out.
        f.take_current();
        screen_post_step(f);
    }
    end_frame(f);
}

} // namespace

extern "C" void func_800A9910(uint8_t* rdram, xlate_context* ctx) {
    MenuFrame f{rdram, ctx};
    run_frame(f);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A9910, 0x1F10, func_800A9910);

extern "C" void func_800A764C(uint8_t* rdram, xlate_context* ctx) {
    // Gives other routines the same cursor walk without a MenuFrame: the record and button mask
    // arrive as arguments and the element index goes back in r2.
    const int32_t cursor = walk(rdram, arg(ctx, 0), static_cast<uint16_t>(arg(ctx, 1)));
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(cursor));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A764C, 0xAC, func_800A764C);
