// The screens' own steps in the menu input handler's frame: before the
// element step, after it, on entry to a screen and after the buttons.
#include "game/code_sections.h"
#include "game/engine/roster.h"
#include "game/engine/sound_effects.h"
#include "game/engine/sound_requests.h"
#include "game/front_end/button_assignment.h"
#include "game/front_end/descriptor_pages.h"
#include "game/front_end/elimination_setup.h"
#include "game/front_end/entry_exchange.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/frame_loop.h"
#include "game/front_end/keyboard.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/menu_support.h"
#include "game/front_end/option_pages.h"
#include "game/front_end/participant_control.h"
#include "game/front_end/player_profiles.h"
#include "game/front_end/player_slots.h"
#include "game/front_end/roster_grid.h"
#include "game/front_end/screen_history.h"
#include "game/front_end/series.h"
#include "game/front_end/series_screens.h"
#include "game/front_end/setup_return.h"
#include "game/front_end/statistics_screens.h"
#include "game/rom_data.h"
#include "menu_frame.h"
#include "pending_routines.h"
#include "xlate/rdram.h"

namespace brx::front_end::menu {

namespace {

using G = brx::engine::GameSetupRecord;

// Holds what single screens add to the shared menu frame, chosen by screen number in four switches
// at the end. The pre-step runs before the element is checked, the main step after its value has
// moved, and the post-step once the buttons are handled and the screen has stayed. The entry step
// differs: it runs during a change, with the frame still describing the screen being left. Steps
// answer through the frame's result or its ended flag, and talk to later frames through words in
// memory such as the title counter, the list offset and the scene words.
constexpr int32_t kTitleTimeout = 900;
constexpr int16_t kKindRecord = 0x50;
constexpr int16_t kKindPage = 0x55;
// This and the next value are negative marks for the scene words, distinct from the -1 that starts
// each frame.
constexpr int32_t kPreviewCommitted = -2;
constexpr int32_t kPreviewEdit = -3;

uint8_t kind_of(const uint8_t* rdram, uint32_t element) {
    // An element's type packs two things: 0x5036 is kind 0x50 with parameter 0x36.
    return static_cast<uint8_t>(xlate::read(rdram, element, ScreenElement::type) >> 8);
}
uint8_t byte_at(const uint8_t* rdram, uint32_t element, auto field) {
    return xlate::read(rdram, element, field);
}
void set_value(uint8_t* rdram, uint32_t element, int32_t v) {
    xlate::write(rdram, element, ScreenElement::target_slot, static_cast<uint8_t>(v));
}
void set_type(uint8_t* rdram, uint32_t element, uint16_t type) {
    xlate::write(rdram, element, ScreenElement::type, type);
}
void copy_position(uint8_t* rdram, uint32_t from, uint32_t to) {
    xlate::write(rdram, to, ScreenElement::x, xlate::read(rdram, from, ScreenElement::x));
    xlate::write(rdram, to, ScreenElement::y, xlate::read(rdram, from, ScreenElement::y));
}
// Moves an element's value one step toward a target while its applied value
// has caught up with its reference.
void step_toward(uint8_t* rdram, uint32_t element, int32_t target) {
    // While the two slots differ, an earlier step is still under way and a further one would run
    // ahead of it. A move from 1 to 3 therefore takes at least two calls.
    if (byte_at(rdram, element, ScreenElement::slot) != byte_at(rdram, element, ScreenElement::clamped_slot)) {
        return;
    }
    const int32_t v = byte_at(rdram, element, ScreenElement::target_slot);
    if (v < target) {
        set_value(rdram, element, v + 1);
    } else if (v > target) {
        set_value(rdram, element, v - 1);
    }
}
uint16_t descriptor_text(const uint8_t* rdram) {
    // Reads a halfword ten bytes into the descriptor. The callers check from_descriptor first, as
    // the pointer is meant for that mode.
    return xlate::rd_u16(rdram, setup_field(rdram, G::descriptor) + 0x0A);
}
bool from_descriptor(const uint8_t* rdram) {
    return has_mode_bit(mode(rdram), engine::ModeBits::from_descriptor);
}
void set_scene_word(uint8_t* rdram, auto field, int32_t value) {
    xlate::write(rdram, kSceneWords.address, field, value);
}

// ---- Main steps -----------------------------------------------------------------------------

void title(MenuFrame& f) {
    const int32_t count = xlate::read(f.rdram, kMenuFrameWords.address, MenuFrameWords::title_counter) + 1;
    set_title_counter(f.rdram, count);
    // Draws the item for sixteen counts and leaves it out for the next sixteen, which makes it
    // blink.
    if ((count & 0x10) == 0) {
        draw_item(f.rdram, f.ctx, 0, 1);
    }
    // If the routine returns nonzero at the limit, the counter simply keeps rising and the
    // question is asked again in the next frame.
    if (count >= kTitleTimeout && call(func_80003E08, f.rdram, f.ctx) == 0) {
        set_menu_global(f.rdram, MenuGlobals::state, 1);
        // A negative counter makes menus_run refuse later frames, so the timeout fires once until
        // the counter is set again.
        set_title_counter(f.rdram, -1);
        f.ended = true;
    }
}

void read_pair(MenuFrame& f) {
    const uint32_t item = f.type() & 0xFF;
    set_menu_global(f.rdram, MenuGlobals::series_item, static_cast<int32_t>(item));
    // The routine receives the addresses of the two participant fields, not their values, so that
    // it can fill them in from the item.
    call(func_800A551C, f.rdram, f.ctx, item, xlate::address_of(engine::kGameSetup.address, G::first_participant),
         xlate::address_of(engine::kGameSetup.address, G::second_participant));
}

void players_against_computer(MenuFrame& f) {
    keep_image(f.rdram, f.ctx, 194);
    keep_image(f.rdram, f.ctx, 195);
    const uint32_t first = f.element_at(0);
    int32_t reference = byte_at(f.rdram, first, ScreenElement::clamped_slot);
    // The count chosen on element 0 may not exceed the number of controllers. The lowered number
    // is also written back as the element's target.
    if (reference > controllers(f.rdram)) {
        reference = controllers(f.rdram);
        set_value(f.rdram, first, reference);
    }
    // The two counts are meant to add up to four: with a reference of 1, element 1 moves toward 3,
    // at most one step per call.
    step_toward(f.rdram, f.element_at(1), 4 - reference);
    // Two or more gives type 0x113, fewer gives 0x112; controller_sum uses the same rule for its
    // total.
    set_type(f.rdram, f.element_at(2), reference >= 2 ? 0x113 : 0x112);
}

void participant_control(MenuFrame& f) {
    const bool a = (f.pressed() & kButtonA) != 0;
    switch (f.cursor()) {
        case 1:
            if (!a) {
                break;
            }
            // A negative subject means that there is nobody to show the panel for, so A goes back
            // instead of opening the dialog.
            if (dialog(f.rdram, DialogControl::subject) < 0) {
                f.result = kBack;
            } else {
                start_dialog(f.rdram, kDialogPairingPanel);
            }
            break;
        case 2:
            // A press is ignored while the slot is moving, so the choice is not confirmed halfway
            // through a step.
            if (!a || xlate::read(f.rdram, f.element, ScreenElement::slot_velocity) != 0) {
                break;
            }
            // Screen 35 follows if bit 0 of the flags is clear or the routine returns nonzero. The
            // routine is called only when the bit is set.
            if ((setup_field(f.rdram, G::flags) & 1) == 0 || call(func_800AEA14, f.rdram, f.ctx) != 0) {
                // Needed along with the result: change_screen runs the entry step of screen 35
                // only if this mark is set.
                set_screen_changed(f.rdram, 1);
                f.result = 35;
            } else {
                func_800A4900(f.rdram, f.ctx);
                func_800AFDF0(f.rdram, f.ctx);
                f.result = kBack;
            }
            break;
        case 6:
        case 10:
        case 14:
        case 18:
            draw_item(f.rdram, f.ctx, 291);
            // Runs in each frame the cursor rests on one of these four elements, with or without
            // A. An answer of -1 leaves the frame free for the normal buttons.
            f.result = static_cast<int32_t>(call(func_800AF6CC, f.rdram, f.ctx));
            break;
        case 19:
        case 20:
            draw_item(f.rdram, f.ctx, 292);
            break;
        default:
            break;
    }
}

// Returns how far to turn: 2 or -2 from a page element, 1 or -1 from a record element, 0 for no
// turn. The size matters to grid, which resets the cell only for the larger steps.
int32_t page_step(MenuFrame& f) {
    const uint16_t repeat = f.repeat();
    const uint16_t pressed = f.pressed();
    if (kind_of(f.rdram, f.element) == kKindPage) {
        // The lowest type bit tells the forward element from the backward one. Left on the forward
        // element and right on the backward one are not used here, so they stay free for the
        // cursor.
        if ((f.type() & 1) != 0) {
            if ((repeat & kButtonL) != 0) {
                return -2;
            }
            return ((pressed & kButtonA) != 0 || (repeat & (kButtonRight | kButtonR)) != 0) ? 2 : 0;
        }
        if ((pressed & kButtonA) != 0 || (repeat & (kButtonLeft | kButtonL)) != 0) {
            return -2;
        }
        return (repeat & kButtonR) != 0 ? 2 : 0;
    }
    if (kind_of(f.rdram, f.element) == kKindRecord) {
        // With element 18 invisible, L and R do not turn the page from a record, and a different
        // item is drawn.
        if (has_flag(f.rdram, f.element_at(18), ElementFlags::invisible)) {
            draw_item(f.rdram, f.ctx, 25);
            return 0;
        }
        draw_item(f.rdram, f.ctx, 24);
        if ((repeat & kButtonL) != 0) {
            return -1;
        }
        return (repeat & kButtonR) != 0 ? 1 : 0;
    }
    return 0;
}

void grid(MenuFrame& f) {
    const int32_t s = page_step(f);
    if (s != 0) {
        // The turn is marked before the routine that performs it is called.
        xlate::write(f.rdram, kMenuInputWords.address, MenuInputWords::grid_turn, 1);
        const auto r = static_cast<int32_t>(call(func_800A3CC4, f.rdram, f.ctx, static_cast<uint32_t>(s)));
        // Worked out after the call, because the page number may have just changed.
        set_setup_field(f.rdram, G::page_entry, roster_page_entry(setup_field(f.rdram, G::page)));
        f.element = current_element(f.rdram, f.record);
        if (s == 2 || s == -2) {
            // Turning forward starts at cell 0, turning back at cell 18.
            set_setup_field(f.rdram, G::grid_cell, static_cast<int16_t>(s == 2 ? 0 : 18));
        }
        // Without this mark, change_screen would not run the entry step for the screen that the
        // turn leads to.
        set_screen_changed(f.rdram, 1);
        set_sound(f.rdram, kSoundPage);
        f.result = r;
        return;
    }
    const uint16_t c = f.pressed() & kButtonsC;
    if (c != 0) {
        const uint16_t record = xlate::read(f.rdram, f.element, ScreenElement::value);
        const auto variant = static_cast<uint32_t>(static_cast<int32_t>(setup_field(f.rdram, G::variant)));
        // C-up and C-right step forward, the other two backward. If buttons from both groups are
        // pressed, forward wins.
        const uint32_t step = (c & (kButtonCUp | kButtonCRight)) != 0 ? 1u : static_cast<uint32_t>(-1);
        set_setup_field(f.rdram, G::variant,
                        static_cast<int16_t>(call(func_800A5988, f.rdram, f.ctx, record, variant, step)));
        set_sound(f.rdram, kSoundVariant);
    }
}

void reveal(MenuFrame& f) {
    const int16_t counter = xlate::read(f.rdram, f.element, ScreenElement::slot_offset);
    const auto limit = static_cast<int16_t>(xlate::read(f.rdram, f.element, ScreenElement::value));
    if (counter >= limit) {
        // A finished counter hands over to the next element, one per call, until the cursor
        // reaches 4 and stays there.
        if (f.cursor() != 4) {
            set_cursor(f.rdram, f.record, f.cursor() + 1);
        }
        return;
    }
    int32_t next = counter + (f.cursor() == 3 ? 9 : 3);
    // Overshoot is cut to the limit, and holding A or B finishes the counter at once. With a limit
    // of 100 and steps of 3, 99 goes to 100, and the call after that moves the cursor.
    if (next > limit || (f.held() & (kButtonA | kButtonB)) != 0) {
        next = limit;
    }
    xlate::write(f.rdram, f.element, ScreenElement::slot_offset, static_cast<int16_t>(next));
}

// ---- Post-steps ---------------------------------------------------------------------------------

void controller_sum(MenuFrame& f) {
    keep_image(f.rdram, f.ctx, 194);
    keep_image(f.rdram, f.ctx, 195);
    int32_t sum = 0;
    for (int32_t i = 0; i < setup_field(f.rdram, G::entry_count); i++) {
        // The counts sit on the odd elements: entry 0 uses element 1, entry 1 uses element 3, and
        // so on.
        sum += byte_at(f.rdram, f.element_at(2 * i + 1), ScreenElement::clamped_slot);
    }
    // The shown total follows one step at a time, while the type below is chosen from the true sum
    // at once.
    step_toward(f.rdram, f.element_at(18), sum);
    copy_position(f.rdram, f.element, f.element_at(19));
    set_type(f.rdram, f.element_at(16), sum >= 2 ? 0x113 : 0x112);
}

void general_options(MenuFrame& f) {
    // Elements 14 and 6 are tied so that 14 is not left at 1 with 6 at 0. The one under the cursor
    // decides: 14 at 1 turns 6 on, and 6 at 0 turns 14 off.
    if (f.cursor() == 14 && byte_at(f.rdram, f.element_at(14), ScreenElement::clamped_slot) == 1) {
        set_value(f.rdram, f.element_at(6), 1);
    } else if (f.cursor() == 6 && byte_at(f.rdram, f.element_at(6), ScreenElement::clamped_slot) == 0) {
        set_value(f.rdram, f.element_at(14), 0);
    }
    uint32_t row = f.cursor() == 21 ? 1 : 0;
    if (from_descriptor(f.rdram)) {
        // Rows 0 and 1 belong to the normal pages, so the descriptor's high four bits start at row
        // 2: a first byte of 0x30 gives row 5.
        row = (xlate::rd_u8(f.rdram, setup_field(f.rdram, G::descriptor)) >> 4) + 2;
    }
    const uint32_t at = rom::kOptionPageRows.address + rom::kOptionPageRows.element_size * row;
    draw_item(f.rdram, f.ctx, xlate::rd_u16(f.rdram, at + rom::kOptionPageText));
}

void apply_mono_reference(MenuFrame& f) {
    const int32_t reference = byte_at(f.rdram, f.element_at(0), ScreenElement::clamped_slot);
    // The remembered value keeps the routine from being called in each frame; it runs only when
    // the setting differs from the one last applied.
    if (reference != xlate::read(f.rdram, kMenuFrameWords.address, MenuFrameWords::applied_mono)) {
        xlate::write(f.rdram, kMenuFrameWords.address, MenuFrameWords::applied_mono, reference);
        // The argument is the inverse of the setting: a reference of 0 passes 1.
        call(func_800044A4, f.rdram, f.ctx, reference == 0 ? 1u : 0u);
    }
}

void levels(MenuFrame& f) {
    const uint8_t v = byte_at(f.rdram, f.element, ScreenElement::target_slot);
    // While the target differs from the slot, the new level is sent on, so the change takes effect
    // before the slot has caught up.
    const bool differs = v != byte_at(f.rdram, f.element, ScreenElement::slot);
    if (f.cursor() == 2 && differs) {
        call(func_800C3648, f.rdram, f.ctx, uint32_t{v}, 0u);
    } else if (f.cursor() == 4 && differs) {
        call(func_800C36A0, f.rdram, f.ctx, uint32_t{v}, 0u);
    } else if (f.cursor() == 0) {
        apply_mono_reference(f);
    }
}

void with_variant(MenuFrame& f, uint32_t element) {
    const uint16_t type = xlate::read(f.rdram, element, ScreenElement::type);
    const auto variant = static_cast<uint16_t>(setup_field(f.rdram, G::variant) & 3);
    // Replaces the two lowest bits and keeps the rest: type 0x5036 with variant 3 becomes 0x5037.
    set_type(f.rdram, element, static_cast<uint16_t>((type & ~3) | variant));
}

void show_preview(MenuFrame& f) {
    const uint32_t preview = f.element_at(17);
    // On an element that is not a record the preview is given record 0.
    const uint16_t record = kind_of(f.rdram, f.element) == kKindRecord
                                ? xlate::read(f.rdram, f.element, ScreenElement::value)
                                : uint16_t{0};
    xlate::write(f.rdram, preview, ScreenElement::value, record);
    xlate::write(f.rdram, preview, ScreenElement::slot, uint8_t{1});
    // Offset 128 belongs to slot 1, the same 128 per slot used when screen 11 is entered. With no
    // velocity the preview stands still there.
    xlate::write(f.rdram, preview, ScreenElement::slot_offset, int16_t{128});
    xlate::write(f.rdram, preview, ScreenElement::slot_velocity, int16_t{0});
    xlate::write(f.rdram, preview, ScreenElement::alpha, uint8_t{0});
    xlate::write(f.rdram, preview, ScreenElement::alpha_speed, uint8_t{0});
    // A nonzero answer for this record hides the preview; otherwise the flag is cleared again, as
    // an earlier record may have set it.
    if (call(func_80029648, f.rdram, f.ctx, record) != 0) {
        set_flag(f.rdram, preview, ElementFlags::hidden);
    } else {
        clear_flag(f.rdram, preview, ElementFlags::hidden);
    }
}

void track_record(MenuFrame& f) {
    keep_image(f.rdram, f.ctx, 167);
    const bool record_element = kind_of(f.rdram, f.element) == kKindRecord;
    // Compares with the element from the start of the frame to tell resting from moving. Resting
    // on an element that is not a record enters neither branch and leaves the frame count alone.
    if (f.element == f.first_element && record_element) {
        const uint16_t record = xlate::read(f.rdram, f.element, ScreenElement::value);
        // The preview already holds this record, so both words get the committed mark, which also
        // keeps show_preview from resetting it below.
        if (record == xlate::read(f.rdram, f.element_at(17), ScreenElement::value)) {
            set_scene_word(f.rdram, SceneWords::scene_state, kPreviewCommitted);
            set_scene_word(f.rdram, SceneWords::model_request, kPreviewCommitted);
        }
        // Bits 4 to 7 of the type are the grid cell: 0x5036 gives cell 3.
        set_setup_field(f.rdram, G::grid_cell, static_cast<int16_t>((f.type() >> 4) & 0xF));
        with_variant(f, f.element);
        const int32_t frames = xlate::read(f.rdram, kMenuFrameWords.address, MenuFrameWords::record_frames);
        xlate::write(f.rdram, kMenuFrameWords.address, MenuFrameWords::record_frames, frames + 1);
    } else if (f.element != f.first_element) {
        const uint32_t left = f.first_element;
        const uint16_t left_record = xlate::read(f.rdram, left, ScreenElement::value);
        // The element being left is stamped with the current variant only on pages below 9 and for
        // records whose bits 8 to 11 are 7. This must happen before the variant is replaced for
        // the new element.
        if (setup_field(f.rdram, G::page) < 9 && kind_of(f.rdram, left) == kKindRecord &&
            ((left_record >> 8) & 0xF) == 0x7) {
            with_variant(f, left);
        }
        if (record_element) {
            const uint16_t record = xlate::read(f.rdram, f.element, ScreenElement::value);
            // The variant is chosen afresh for the record moved onto, then written into that
            // element's type.
            set_setup_field(f.rdram, G::variant, static_cast<int16_t>(call(func_800A58EC, f.rdram, f.ctx, record)));
            with_variant(f, f.element);
        }
        // Leaving an element starts the count of frames on a record again from zero.
        xlate::write(f.rdram, kMenuFrameWords.address, MenuFrameWords::record_frames, 0);
    }
    set_scene_word(f.rdram, SceneWords::variant_request, setup_field(f.rdram, G::variant));
    // The word is -1 from the start of the frame unless it was committed above, so the preview is
    // rebuilt after a move or while it shows another record.
    if (xlate::read(f.rdram, kSceneWords.address, SceneWords::model_request) != kPreviewCommitted) {
        show_preview(f);
    }
}

int32_t clamp(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : v > high ? high : v;
}

void list_arrows(MenuFrame& f, int32_t before, int32_t offset) {
    xlate::write(f.rdram, kMenuInputWords.address, MenuInputWords::list_offset, offset);
    // The sound depends on a real change, so pushing against either end of a list is silent.
    if (offset != before) {
        call(func_8000D978, f.rdram, f.ctx, static_cast<uint32_t>(kSoundCursor));
    }
}

void category_list(MenuFrame& f) {
    const uint16_t repeat = f.repeat();
    if ((repeat & (kButtonL | kButtonR)) != 0) {
        // The shown category is read back from the element eight places after the cursor;
        // parameters 6 to 11 stand for categories 0 to 5.
        int32_t k = (xlate::read(f.rdram, f.element_at(f.cursor() + 8), ScreenElement::type) & 0xFF) - 6;
        // The repeat mask decides that a step happens, but the held R button decides its
        // direction: R held goes forward, otherwise back.
        k += (f.held() & kButtonR) != 0 ? 1 : -1;
        if (k < 0) {
            // Running off either end wraps the category and also passes the direction to
            // func_800A5F24, the same routine that L and R call on screen 26.
            call(func_800A5F24, f.rdram, f.ctx, static_cast<uint32_t>(-1));
            k = 5;
        } else if (k > 5) {
            call(func_800A5F24, f.rdram, f.ctx, 1u);
            k = 0;
        }
        call(func_800B454C, f.rdram, f.ctx, static_cast<uint32_t>(k));
        // A change of category takes the whole step, so the list does not scroll in the same
        // frame.
        return;
    }
    const int32_t length = xlate::read(f.rdram, kMenuInputWords.address, MenuInputWords::list_length);
    const int32_t before = xlate::read(f.rdram, kMenuInputWords.address, MenuInputWords::list_offset);
    int32_t offset = before;
    if ((repeat & kButtonDown) != 0) {
        offset++;
    } else if ((repeat & kButtonUp) != 0) {
        offset--;
    }
    // Here the stored length is itself the highest offset, unlike in ranking_list, which takes 8
    // off first.
    offset = clamp(offset, 0, length);
    // Bit 0 says the list can go up, bit 1 that it can go down. With a length of 5, offset 0 gives
    // 0x7702, offset 3 gives 0x7703 and offset 5 gives 0x7701.
    set_type(f.rdram, f.element_at(9),
             static_cast<uint16_t>(0x7700 | (offset > 0 ? 1 : 0) | (offset < length ? 2 : 0)));
    list_arrows(f, before, offset);
}

void ranking_list(MenuFrame& f) {
    const uint16_t repeat = f.repeat();
    // The last offset leaves eight entries from there to the end: a length of 20 gives 12.
    const int32_t last = xlate::read(f.rdram, kMenuInputWords.address, MenuInputWords::list_length) - 8;
    const int32_t before = xlate::read(f.rdram, kMenuInputWords.address, MenuInputWords::list_offset);
    int32_t offset = before;
    if ((repeat & kButtonDown) != 0) {
        offset += 1;
    } else if ((repeat & kButtonUp) != 0) {
        offset -= 1;
    } else if ((repeat & kButtonR) != 0) {
        // R and L move by eight entries and the clamp shortens the last jump: with a last offset
        // of 12, R from 10 would give 18 and ends at 12.
        offset += 8;
    } else if ((repeat & kButtonL) != 0) {
        offset -= 8;
    }
    offset = clamp(offset, 0, last);
    // Same idea as in category_list with other bits: bit 0 for up and bit 2 for down, over a base
    // of 0x7708. At offset 0 of a longer list the type is 0x770C.
    set_type(f.rdram, f.element_at(14), static_cast<uint16_t>(0x7708 | (offset > 0 ? 1 : 0) | (offset < last ? 4 : 0)));
    list_arrows(f, before, offset);
}

void profile_list(MenuFrame& f) {
    if (kind_of(f.rdram, f.element) != 0x78) {
        return;
    }
    const uint32_t p = f.type() & 0xFF;
    const uint32_t target = f.element_at(18);
    const uint16_t type = xlate::read(f.rdram, target, ScreenElement::type);
    // The target already shows this profile, so nothing is redone and func_800B2EA8 is not asked
    // again.
    if ((type & 0xFF) == p) {
        return;
    }
    set_type(f.rdram, target, static_cast<uint16_t>(0x7900 + p));
    // The routine is called only when the target's value is nonzero; a value of 0 always leaves
    // the element undimmed.
    if (xlate::read(f.rdram, target, ScreenElement::value) == 0 || call(func_800B2EA8, f.rdram, f.ctx, p) != 0) {
        clear_flag(f.rdram, target, ElementFlags::dimmed);
    } else {
        set_flag(f.rdram, target, ElementFlags::dimmed);
    }
}

void variant_edit(MenuFrame& f) {
    // The edit marks must be written in each frame, because start_frame puts both words back to
    // -1.
    set_scene_word(f.rdram, SceneWords::scene_state, kPreviewEdit);
    set_scene_word(f.rdram, SceneWords::model_request, kPreviewEdit);
    xlate::write(f.rdram, kMenuFrameWords.address, MenuFrameWords::record_frames, 6);
    const uint32_t entry0 = setup_entry(0);
    // Variant and record come from setup entry 0, not from the element under the cursor.
    set_scene_word(f.rdram, SceneWords::variant_request, xlate::read(f.rdram, entry0, engine::SetupEntry::variant));
    call(func_800A6334, f.rdram, f.ctx,
         static_cast<uint32_t>(xlate::read(f.rdram, entry0, engine::SetupEntry::record)));
    const uint32_t p = f.type() & 0xFF;
    const uint8_t kind = kind_of(f.rdram, f.element);
    auto store = [&](auto field, int32_t v) {
        // Writes a word only if its value differs.
        if (xlate::read(f.rdram, kSceneWords.address, field) != v) {
            set_scene_word(f.rdram, field, v);
        }
    };
    // Kinds 0x5A and 0x59 store the parameter from their type, while kind 0x5B uses its parameter
    // to pick one of three words and stores its target slot there.
    if (kind == 0x5A) {
        store(SceneWords::menu_word_1, static_cast<int32_t>(p));
    } else if (kind == 0x59) {
        store(SceneWords::menu_word_0, static_cast<int32_t>(p));
    } else if (kind == 0x5B && p < 3) {
        const int32_t v = byte_at(f.rdram, f.element, ScreenElement::target_slot);
        if (p == 0) {
            store(SceneWords::menu_word_2, v);
        } else if (p == 1) {
            store(SceneWords::menu_word_3, v);
        } else {
            store(SceneWords::menu_word_4, v);
        }
    }
    const int32_t shown = xlate::read(f.rdram, kSceneWords.address, SceneWords::show_hook_result);
    for (int32_t n = 0; n < 3; n++) {
        for (const int32_t j : {8 + 2 * n, 9 + 2 * n}) {
            // Each of the low three bits rules a pair of elements: 8 and 9, 10 and 11, 12 and 13.
            // A value of 5 lights the first and last pairs and dims 10 and 11.
            if ((shown & (1 << n)) != 0) {
                clear_flag(f.rdram, f.element_at(j), ElementFlags::dimmed);
            } else {
                set_flag(f.rdram, f.element_at(j), ElementFlags::dimmed);
            }
        }
    }
}

} // namespace

void screen_pre_step(MenuFrame& f) {
    // These calls are made even in frames that the element step then ends, for example while the
    // current element is still fading in.
    switch (f.screen) {
        case 2:
        case 3:
        case 4:
        case 15:
        case 16:
            func_800A64A0(f.rdram, f.ctx);
            break;
        case 5:
            call(func_800A6798, f.rdram, f.ctx, f.element);
            func_800A64A0(f.rdram, f.ctx);
            break;
        case 8:
        case 10:
        case 11:
            call(func_800A6798, f.rdram, f.ctx, f.element);
            call(func_800A67FC, f.rdram, f.ctx, f.element);
            break;
        case 14:
            call(func_800A67FC, f.rdram, f.ctx, f.element);
            break;
        case 18:
            draw_item(f.rdram, f.ctx, is_type(mode(f.rdram), engine::ModeType::options) ? 60 : 61);
            break;
        case 23:
        case 24:
            func_800A3C00(f.rdram, f.ctx);
            func_800A6614(f.rdram, f.ctx);
            break;
        case 25:
        case 26:
        case 27:
        case 28:
            func_800A6588(f.rdram, f.ctx);
            break;
        case 31:
            func_800A65CC(f.rdram, f.ctx);
            break;
        default:
            break;
    }
}

void screen_main_step(MenuFrame& f) {
    switch (f.screen) {
        case 0:
            title(f);
            break;
        case 8:
        case 10:
        case 11: {
            const int32_t largest = (flags_of(f.rdram, f.element) >> 8) & 0xF;
            // The upper limit in flag bits 8 to 11 may be below the clamped slot; the target is
            // then lowered to it. With a limit of 2 and a slot of 4, the target becomes 2.
            if (largest < byte_at(f.rdram, f.element, ScreenElement::clamped_slot)) {
                set_value(f.rdram, f.element, largest);
            }
            break;
        }
        case 12:
            f.result = static_cast<int32_t>(call(func_800AC55C, f.rdram, f.ctx));
            break;
        case 13:
            if (f.action() == 0x42A) {
                // The pair must be read before the next call, which relies on the current element
                // and setup being up to date.
                read_pair(f);
                call(func_800A6668, f.rdram, f.ctx, f.element);
            }
            if (f.cursor() == 2) {
                f.result = static_cast<int32_t>(call(func_800B4F78, f.rdram, f.ctx));
            }
            break;
        case 14:
            players_against_computer(f);
            break;
        case 15:
            if (f.cursor() == 33) {
                // In descriptor mode the routine still runs but is given no buttons, so the repeat
                // mask cannot reach it.
                call(func_800ACB28, f.rdram, f.ctx, from_descriptor(f.rdram) ? 0u : uint32_t{f.repeat()});
                call(func_800A6668, f.rdram, f.ctx, f.element);
            }
            break;
        case 16:
            if (f.action() == 0x42A) {
                read_pair(f);
                // Cuts both participants to their low byte, which screen 13 does not do after the
                // same read.
                set_setup_field(f.rdram, G::first_participant, setup_field(f.rdram, G::first_participant) & 0xFF);
                set_setup_field(f.rdram, G::second_participant, setup_field(f.rdram, G::second_participant) & 0xFF);
                if (from_descriptor(f.rdram)) {
                    draw_item(f.rdram, f.ctx, descriptor_text(f.rdram));
                }
                call(func_800A6668, f.rdram, f.ctx, f.element);
            }
            break;
        case 21:
            f.result = static_cast<int32_t>(call(func_800AD984, f.rdram, f.ctx));
            break;
        case 22:
            participant_control(f);
            break;
        case 23:
        case 24:
            grid(f);
            break;
        case 25:
            reveal(f);
            break;
        case 26:
            if ((f.pressed() & (kButtonL | kButtonR)) != 0) {
                // L is tested first, so pressing both buttons together counts as L and passes -1.
                call(func_800A5F24, f.rdram, f.ctx, (f.pressed() & kButtonL) != 0 ? static_cast<uint32_t>(-1) : 1u);
            }
            break;
        case 30:
            func_800A66EC(f.rdram, f.ctx);
            break;
        case 31:
            f.result = static_cast<int32_t>(call(func_800B3FA0, f.rdram, f.ctx));
            break;
        case 34:
            // The current element's value is used as the dialog number, and the frame ends at once
            // so that no button acts behind the dialog.
            start_dialog(f.rdram, xlate::read(f.rdram, f.element, ScreenElement::value));
            f.ended = true;
            break;
        default:
            break;
    }
}

void screen_entry_step(MenuFrame& f, int32_t next) {
    switch (next) {
        case 1:
            func_800AB820(f.rdram, f.ctx);
            // Entering this screen empties the depth, so B has nowhere to go back to from here.
            set_depth(f.rdram, 0);
            func_800A3204(f.rdram, f.ctx);
            break;
        case 6:
            func_800B0A24(f.rdram, f.ctx);
            set_mode(f.rdram, 0);
            break;
        case 11: {
            const uint32_t record = screen_record(11);
            for (int32_t j = 0; j < 2; j++) {
                // Element 0 always starts at 1; element 1 does so only with at least two
                // controllers.
                const uint8_t v = j == 0 || controllers(f.rdram) >= 2 ? 1 : 0;
                const uint32_t e = element_of(f.rdram, record, j);
                // All the slot fields are set to agree, with the offset at 128 per slot, so the
                // element starts at its value instead of moving toward it.
                xlate::write(f.rdram, e, ScreenElement::clamped_slot, v);
                set_value(f.rdram, e, v);
                xlate::write(f.rdram, e, ScreenElement::slot, v);
                xlate::write(f.rdram, e, ScreenElement::slot_offset, static_cast<int16_t>(128 * v));
            }
            break;
        }
        case 17:
            func_800AD3F4(f.rdram, f.ctx);
            break;
        case 18: {
            func_800ACF38(f.rdram, f.ctx);
            const uint8_t mono = xlate::read(f.rdram, engine::kOptions.address, engine::OptionBytes::mono);
            // Records the setting as applied along with the call below, so that
            // apply_mono_reference does not repeat it without a change.
            xlate::write(f.rdram, kMenuFrameWords.address, MenuFrameWords::applied_mono, int32_t{mono});
            call(func_800044A4, f.rdram, f.ctx, mono != 0 ? 0u : 1u);
            break;
        }
        case 19: {
            const uint32_t record = screen_record(19);
            // Sends both levels on entry, using the same elements and routines as levels does
            // later when one of them is changed.
            call(func_800C3648, f.rdram, f.ctx,
                 uint32_t{byte_at(f.rdram, element_of(f.rdram, record, 2), ScreenElement::target_slot)}, 0u);
            call(func_800C36A0, f.rdram, f.ctx,
                 uint32_t{byte_at(f.rdram, element_of(f.rdram, record, 4), ScreenElement::target_slot)}, 0u);
            break;
        }
        case 20:
            set_cursor(f.rdram, screen_record(20), 1);
            break;
        case 21:
            func_800AD890(f.rdram, f.ctx);
            break;
        case 23:
        case 24:
            set_setup_field(f.rdram, G::page_entry, roster_page_entry(setup_field(f.rdram, G::page)));
            call(func_800B1964, f.rdram, f.ctx, static_cast<uint32_t>(next), 0u);
            // The slide is set only when coming from outside this pair of screens: -144 toward 23
            // and 144 toward 24. Turning between the two leaves it alone.
            if (f.screen != 23 && f.screen != 24) {
                xlate::write(f.rdram, kMenuInputWords.address, MenuInputWords::slide, next == 23 ? -144 : 144);
            }
            break;
        case 27:
            func_800B4404(f.rdram, f.ctx);
            break;
        case 28:
            // The cursor here is still that of the screen being left, so its element 1 opens
            // category 0.
            call(func_800B454C, f.rdram, f.ctx, static_cast<uint32_t>(f.cursor() - 1));
            break;
        case 29:
            start_dialog(f.rdram, kDialogLeaveQuestion);
            break;
        case 35:
            // A state that is already nonzero is kept. Any nonzero state makes menus_run stop the
            // following frames before the screen steps.
            if (menu_global(f.rdram, MenuGlobals::state) == 0) {
                set_menu_global(f.rdram, MenuGlobals::state, 1);
            }
            xlate::write(f.rdram, kOverlayLayers.address, OverlayLayers::panel_alpha, 255);
            func_800B08AC(f.rdram, f.ctx);
            break;
        default:
            break;
    }
}

void screen_post_step(MenuFrame& f) {
    switch (f.screen) {
        case 5:
            controller_sum(f);
            break;
        case 10:
        case 11:
            copy_position(f.rdram, f.element, f.element_at(4));
            break;
        case 13:
        case 16:
            // The action tests cover both screens, but the cursor test is for screen 13 alone,
            // where element 2 has its own routine in the main step.
            if (f.action() == 0x41D || f.action() == 0x41E || (f.screen == 13 && f.cursor() == 2)) {
                call(func_800B4E14, f.rdram, f.ctx, f.record);
                draw_item(f.rdram, f.ctx, 143);
            }
            break;
        case 15:
            if (from_descriptor(f.rdram)) {
                draw_item(f.rdram, f.ctx, descriptor_text(f.rdram));
            }
            break;
        case 17:
            general_options(f);
            break;
        case 19:
            levels(f);
            break;
        case 22:
            // Element 21 is moved to the current element's position only for this kind; on others
            // it keeps its last place.
            if (kind_of(f.rdram, f.element) == 0x0D) {
                func_800AF224(f.rdram, f.ctx);
                copy_position(f.rdram, f.element, f.element_at(21));
            }
            break;
        case 23:
        case 24:
            track_record(f);
            break;
        case 28:
            category_list(f);
            break;
        case 29:
            ranking_list(f);
            break;
        case 30:
            profile_list(f);
            break;
        case 32:
            variant_edit(f);
            break;
        default:
            break;
    }
}

} // namespace brx::front_end::menu
