// What the dialog's states share: the control words, the shade, the pad,
// the pending sound and prompt, text requests and the two-option block.
#pragma once

#include <cstdint>
#include <optional>

#include "game/calling.h"
#include "game/front_end/dialog_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/text_items.h"
#include "game/rom_data.h"
#include "menu_words.h"

namespace brx::front_end::dialogs {

// Styles and draw flags of the dialog's texts.
inline constexpr uint32_t kStyleCentred = 0x10108;
inline constexpr uint32_t kStyleQuestion = 0x108;
// The three styles build on each other: the question style is this 8 with bit 0x100 added, and the
// centred style adds 0x10000 to that.
inline constexpr uint32_t kStylePlain = 8;
inline constexpr uint32_t kFlagsAnnounce = 2;
inline constexpr uint32_t kFlagsQuestion = 1056;
inline constexpr uint32_t kFlagsList = 32;
inline constexpr uint32_t kFlagsMarker = 288;

inline constexpr uint32_t kMessageMarker = 821;
inline constexpr uint32_t kMessageYesNo = 751;

inline constexpr int32_t kSoundChoose = 1039;
inline constexpr int32_t kSoundAccept = 1026;
inline constexpr int32_t kSoundDecline = 1037;

// One past the last state that the two step functions list, so neither of them handles it.
inline constexpr int32_t kEndState = 116;
// Steps of 8 down from 0 give -504 and then -512, passing this value without landing on it, so a
// test for full black has to compare by order and not for equality.
inline constexpr int32_t kFullyBlack = -511;

// A thin handle over the emulated memory. It holds no dialog data of its own, so copies see the
// same dialog, and the setters can be const because they write through rdram and leave the two
// pointers alone. Both pointers must stay valid for as long as the handle is used.
struct Dialog {
    uint8_t* rdram;
    xlate_context* ctx;

    int32_t state() const { return menu::dialog(rdram, DialogControl::state); }
    void set_state(int32_t s) const { menu::set_dialog(rdram, DialogControl::state, s); }
    int32_t timer() const { return menu::dialog(rdram, DialogControl::timer); }
    void restart() const { menu::set_dialog(rdram, DialogControl::timer, 0); }
    // Stores t as given without comparing it with the timer, so the caller decides when the limit
    // has been reached.
    void clamp(int32_t t) const { menu::set_dialog(rdram, DialogControl::timer, t); }
    // A new state with the timer restarted.
    void go(int32_t s) const {
        // Use this for a change of state whose timing counts from zero; set_state alone leaves the
        // timer at its old count.
        set_state(s);
        restart();
    }
    int32_t subject() const { return menu::dialog(rdram, DialogControl::subject); }
    void set_subject(int32_t v) const { menu::set_dialog(rdram, DialogControl::subject, v); }
    int32_t target() const { return menu::dialog(rdram, DialogControl::target_screen); }
    void set_target(int32_t v) const { menu::set_dialog(rdram, DialogControl::target_screen, v); }
    int32_t code() const { return menu::dialog(rdram, DialogControl::code); }
    void set_code(int32_t v) const { menu::set_dialog(rdram, DialogControl::code, v); }

    int32_t word(auto field) const { return xlate::read(rdram, kDialogWords.address, field); }
    void set_word(auto field, int32_t v) const { xlate::write(rdram, kDialogWords.address, field, v); }
    int32_t cursor() const { return word(DialogWords::cursor); }
    void set_cursor(int32_t c) const { set_word(DialogWords::cursor, c); }
    void set_sound(int32_t s) const { set_word(DialogWords::pending_sound, s); }
    void set_prompt() const { set_word(DialogWords::prompt, 1); }
    bool save_path() const { return word(DialogWords::save_path) != 0; }

    // The record holds the fade as an unsigned word, but its values run below zero. The casts here
    // and in set_shade keep the bits, so -8 is stored as 0xFFFFFFF8 and reads back as -8.
    int32_t shade() const {
        return static_cast<int32_t>(xlate::read(rdram, kScreenDriver.address, ScreenDriver::fade));
    }
    void set_shade(int32_t v) const {
        xlate::write(rdram, kScreenDriver.address, ScreenDriver::fade, static_cast<uint32_t>(v));
    }
    // Has no lower limit; the caller has to stop at its own end value.
    void ramp_down() const { set_shade(shade() - 8); }
    // These fades belong to the overlay layers' record and are independent of the shade, which
    // lives in the screen driver.
    void set_fade(auto field, int32_t v) const { xlate::write(rdram, kOverlayLayers.address, field, v); }
    int32_t fade(auto field) const { return xlate::read(rdram, kOverlayLayers.address, field); }

    uint16_t held() const { return xlate::read(rdram, kMenuPad.address, MenuPad::held); }
    uint16_t pressed() const { return xlate::read(rdram, kMenuPad.address, MenuPad::pressed); }
    uint16_t repeat() const { return xlate::read(rdram, kMenuPad.address, MenuPad::repeat); }
    // A or START held; the test shows the prompt from then on.
    bool confirm_held() const {
        set_prompt();
        return (held() & (menu::kButtonA | menu::kButtonStart)) != 0;
    }
    bool confirm_pressed() const {
        set_prompt();
        return (pressed() & (menu::kButtonA | menu::kButtonStart)) != 0;
    }
    // Unlike the confirm tests, this one ignores START and leaves the prompt as it is.
    bool a_pressed() const { return (pressed() & menu::kButtonA) != 0; }

    uint16_t mode() const { return menu::mode(rdram); }
    void set_mode(uint16_t m) const { menu::set_mode(rdram, m); }
    int32_t depth() const { return menu::depth(rdram); }
    void set_depth(int32_t d) const { menu::set_depth(rdram, d); }
    void step_back() const { menu::pop(rdram); }

    // Message m (or a text pointer) at (x, y).
    void text(uint32_t m, int32_t x, int32_t y, uint32_t style, uint32_t flags) const {
        request(func_80094440, m, x, y, style, flags);
    }
    void keyed(uint32_t key, int32_t x, int32_t y, uint32_t style, uint32_t flags) const {
        request(func_8009448C, key, x, y, style, flags);
    }
    void request(xlate_func_t* fn, uint32_t a0, int32_t x, int32_t y, uint32_t style, uint32_t flags) const {
        // The callee takes five arguments: four travel in registers and flags goes in the first
        // stack slot. The 0x18 bytes cover the 16 reserved for the register arguments, the flags
        // word and padding to a multiple of 8. The frame must outlive the call, because the callee
        // reads flags from it.
        const StackFrame stack(ctx, 0x18);
        stack.set_argument(rdram, 0, flags);
        call(fn, rdram, ctx, a0, static_cast<uint32_t>(x), static_cast<uint32_t>(y), style);
    }
    void question(uint32_t m, int32_t x, int32_t y) const { text(m, x, y, kStylePlain, kFlagsQuestion); }

    // New up or down toggles the cursor; the list and its marker at y.
    void two_options(int32_t y, uint32_t list) const {
        set_prompt();
        if ((pressed() & (menu::kButtonUp | menu::kButtonDown)) != 0) {
            // The cursor must be 0 or 1 for this to work as a toggle. Up and down do the same, so
            // the choice wraps at both ends, and both buttons arriving in one frame still count as
            // one move.
            set_cursor(cursor() ^ 1);
            set_sound(kSoundChoose);
        }
        text(list, 240, y, kStylePlain, kFlagsList);
        // Drawn after the toggle, so the marker moves in the frame of the press. Options are 14
        // apart: with y at 100 the marker stands at 100 for cursor 0 and at 114 for cursor 1.
        text(kMessageMarker, 240, y + 14 * cursor(), kStylePlain, kFlagsMarker);
    }
};

// Credit page p's entry; a page outside the table has none.
inline std::optional<uint32_t> credit_page_entry(int32_t p) {
    // The count is cast to signed so that the comparison stays signed; the negative test must
    // remain, or a negative page would address memory before the table.
    if (p < 0 || p >= static_cast<int32_t>(rom::kCreditPages.count)) {
        return std::nullopt;
    }
    return rom::kCreditPages.address + CreditPage::size * static_cast<uint32_t>(p);
}

// Dialog states 1 to 60 and 61 to 115; false for a value they do not list.
bool announcement_step(const Dialog& d);
bool sequence_step(const Dialog& d);

} // namespace brx::front_end::dialogs
