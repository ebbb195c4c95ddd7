// The dialog's sequences over the menus: the save question and the notice
// after saving or loading, one pairing's result panel, the Controller Pak
// status dialog and note manager, the roster-variant question, the credit
// pages, the leave question and the closing fades.
#include "game/front_end/dialogs.h"

#include "dialog_step.h"
#include "game/engine/roster.h"
#include "game/front_end/pak_saves.h"
#include "game/front_end/screen_history.h"
#include "game/front_end/setup_return.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::dialogs;
using L = brx::front_end::OverlayLayers;

namespace {

constexpr int32_t kModeScreen = 1;
constexpr int32_t kRumblePak = 64;
constexpr int32_t kStartUpDisplay = 2;

int32_t pak_check(const Dialog& d) {
    return static_cast<int32_t>(call(func_800B9CA4, d.rdram, d.ctx));
}

int32_t display_mode(const Dialog& d) {
    return menu::menu_global(d.rdram, MenuGlobals::display_mode);
}

// Leaves the subject, code and target as they were; a caller that wants them reset does it itself,
// as pairing_close does with the subject.
void close(const Dialog& d) {
    d.set_shade(0);
    d.set_state(0);
    d.restart();
}

// ---- Saving and loading (61 to 64) ------------------------------------------------------

void save_question(const Dialog& d) {
    d.set_shade(-128);
    d.clamp(32);
    d.question(784, 240, 80);
    d.two_options(120, kMessageYesNo);
    if (!d.a_pressed()) {
        return;
    }
    // The second option declines. The code is still 0 on this path, since state 61 sends any other
    // code straight to the notice, so leave_screens takes its save branch.
    if (d.cursor() == 1) {
        d.set_sound(kSoundDecline);
        d.set_state(kDialogLeaveScreens);
        return;
    }
    // A result other than 0 becomes the subject of the status question; 0 means there is nothing
    // to ask, and the notice follows directly.
    const auto v = static_cast<int32_t>(call(func_800A4798, d.rdram, d.ctx));
    d.set_subject(v);
    d.go(v != 0 ? kDialogStatusQuestion : kDialogNotice);
}

// The code tells the two uses apart: status_dialog sets 0 after a save, status_end sets 1 after a
// load. Only the save adds the first message, and leave_screens reads the same code next.
void saved_notice(const Dialog& d) {
    if (d.code() == 0) {
        d.question(779, 240, 80);
    }
    d.question(782, 240, 100);
    d.question(783, 240, 120);
    if (d.confirm_pressed()) {
        d.go(kDialogLeaveScreens);
    }
}

// After a load the menus start again at the mode screen; after a save the
// history goes back two levels to the options page.
void leave_screens(const Dialog& d) {
    // Set before the branch because both paths end in the same fade, which raises the shade from
    // wherever the notice left it.
    d.set_state(kDialogBackToMenus);
    if (d.code() != 0) {
        menu::set_current_screen(d.rdram, kModeScreen);
        func_800AB820(d.rdram, d.ctx);
        d.set_depth(0);
        func_800A37BC(d.rdram, d.ctx);
        return;
    }
    d.step_back();
    d.step_back();
    menu::set_current_screen(d.rdram, kOptionsScreen);
}

// ---- The pairing panel (65 to 67) -------------------------------------------------------

void pairing_panel(const Dialog& d, bool opening) {
    // Drawn in both states, so the panel is already visible while the screen darkens. The shade
    // reaches -128 at T = 32, and only state 66 listens for the confirm button.
    func_800BD35C(d.rdram, d.ctx);
    if (opening) {
        d.set_shade(-4 * d.timer());
        if (d.timer() >= 32) {
            d.go(66);
        }
    } else if (d.confirm_held()) {
        d.go(67);
    }
}

// Mirrors the opening: -128 at T = 0 and 0 at T = 32. The subject is reset last, so no pairing
// stays selected.
void pairing_close(const Dialog& d) {
    d.set_shade(4 * d.timer() - 128);
    if (d.timer() >= 32) {
        close(d);
        d.set_subject(-1);
    }
}

// ---- The Controller Pak (71 to 85, 91) --------------------------------------------------

void status_opening(const Dialog& d) {
    // The shade reaches -128 at T = 16, and the question then starts with its second option
    // chosen.
    d.set_shade(-8 * d.timer());
    if (d.timer() >= 16) {
        d.go(kDialogStatusQuestion);
        d.set_cursor(1);
    }
}

// func_800BD8D4 runs the question and its answer steers the dialog: 1 gives up, -1 is done, and
// for other values nothing is changed here, so the state runs again next frame.
void status_dialog(const Dialog& d) {
    const auto r = static_cast<int32_t>(call(func_800BD8D4, d.rdram, d.ctx));
    if (r == 1) {
        // A target of -1 makes status_end skip both the load notice and the change of screen,
        // leaving only the fade.
        d.set_target(-1);
        d.go(kDialogStatusEnd);
        d.set_subject(0);
        d.step_back();
    } else if (r == -1 && d.save_path()) {
        d.go(kDialogNotice);
        d.set_code(0);
    } else if (r == -1) {
        d.go(kDialogStatusEnd);
        d.set_subject(0);
    }
}

// Back to the menus, or after a load the notice, unless a Rumble Pak answers.
void status_end(const Dialog& d) {
    // The pak is checked only when the target is the mode screen. With a Rumble Pak the step falls
    // through to the ordinary fade, and the mode screen is still set at its end.
    if (d.target() == kModeScreen && pak_check(d) != kRumblePak) {
        d.go(kDialogNotice);
        d.set_code(1);
        return;
    }
    // Rises from -128 to -8 over T = 0 to 15; close then sets 0. The screen changes only after the
    // fade, and a negative target leaves it as it is.
    if (d.timer() < 16) {
        d.set_shade(8 * d.timer() - 128);
        return;
    }
    const int32_t target = d.target();
    close(d);
    if (target >= 0) {
        menu::set_current_screen(d.rdram, target);
    }
}

void note_manager_start(const Dialog& d) {
    d.set_word(DialogWords::pak_status, pak_check(d));
    func_800BA050(d.rdram, d.ctx);
    func_800B9E9C(d.rdram, d.ctx);
    // The list starts on its first note when func_800BA108 gives something other than 0; otherwise
    // -1 stands for no selection.
    d.set_subject(call(func_800BA108, d.rdram, d.ctx) != 0 ? 0 : -1);
    d.go(82);
}

// Opened at start-up the list comes out of full black.
void note_list_opening(const Dialog& d) {
    call(func_800BE218, d.rdram, d.ctx, 0u);
    const int32_t t = d.timer();
    if (display_mode(d) == kStartUpDisplay) {
        // Starts at -511 and gains 16 a frame. T = 15 gives -271 and T = 16 gives -255, which
        // passes the test and is set to -256 before the list state begins.
        d.set_shade(16 * t - 511);
        if (16 * t - 511 >= -256) {
            d.set_shade(-256);
            d.go(kDialogNoteList);
        }
        return;
    }
    if (t <= 23) {
        d.set_shade(-8 * t);
    }
    if (t >= 24) {
        d.go(kDialogNoteList);
    }
}

// Opened at start-up the list leaves in full black for the title.
void note_manager_leave(const Dialog& d) {
    const int32_t t = d.timer();
    if (display_mode(d) == kStartUpDisplay) {
        // Starts at -256, where the opening ended, and reaches -512 at T = 16. The shared close
        // helper cannot be used here, since it would set the shade to 0 and uncover the screen.
        d.set_shade(-16 * t - 256);
        if (d.shade() < -510) {
            d.set_shade(kFullyBlack);
            d.set_state(0);
            d.restart();
            // Cleared last, so a note manager opened afterwards takes the ordinary fades unless
            // the mode is set again.
            menu::set_menu_global(d.rdram, MenuGlobals::display_mode, 0);
        }
        return;
    }
    if (t <= 23) {
        d.set_shade(8 * t - 192);
    }
    if (t >= 24) {
        close(d);
    }
}

// ---- The roster-variant question (92, 93, 99) --------------------------------------------

void variant_question(const Dialog& d) {
    d.question(719, 240, 80);
    d.question(720, 240, 120);
    d.two_options(160, kMessageYesNo);
    d.clamp(32);
    d.set_shade(-128);
    if (!d.a_pressed()) {
        return;
    }
    if (d.cursor() == 1) {
        d.set_sound(kSoundDecline);
    } else {
        d.set_sound(kSoundAccept);
        // The subject goes to func_80029AE8 only on acceptance. Both answers then meet in state
        // 99, which sets the target screen and fades back.
        call(func_80029AE8, d.rdram, d.ctx, static_cast<uint32_t>(d.subject()));
    }
    d.set_state(99);
}

// ---- Credits, the leave question and the closing fades (100 to 115) ---------------------

// A page past the table counts as its end.
bool credits_end(const uint8_t* rdram, int32_t page) {
    // The missing entry is tested first, because the read needs a valid address. A negative first
    // line marks the end inside the table.
    const std::optional<uint32_t> entry = credit_page_entry(page);
    return !entry || xlate::read(rdram, *entry, CreditPage::first_line) < 0;
}

int32_t reveal_length(const Dialog& d, int32_t page) {
    return static_cast<int32_t>(call(func_800BEA60, d.rdram, d.ctx, static_cast<uint32_t>(page)));
}

void credits_opening(const Dialog& d) {
    // Comes out of full black at -511 and reaches -259 at T = 63. The first page's reveal time
    // must be in the code before state 101 starts, as credit_page times itself by it.
    d.set_shade(4 * d.timer() - 511);
    if (d.timer() >= 64) {
        d.set_shade(-255);
        d.go(101);
        d.set_subject(0);
        d.set_code(reveal_length(d, 0));
    }
}

void credit_page(const Dialog& d) {
    d.set_shade(-255);
    // With five plain lines the code is 40: the page is drawn up to T = 135, the screen stays
    // empty for 32 frames, and the next page begins at T = 168.
    if (d.timer() < d.code() + 96) {
        call(func_800BEAC0, d.rdram, d.ctx, static_cast<uint32_t>(d.subject()));
    }
    if (d.timer() >= d.code() + 128) {
        const int32_t page = d.subject() + 1;
        d.set_subject(page);
        d.restart();
        if (credits_end(d.rdram, page)) {
            d.set_state(kDialogCreditEnd);
        } else {
            d.set_code(reveal_length(d, page));
        }
    }
    // Tested last, so a held button wins even in the frame that has just turned the page or
    // reached the end of the credits.
    if (d.confirm_held()) {
        d.go(kDialogCreditsFadeOut);
    }
}

void wait_then(const Dialog& d, int32_t until, int32_t next) {
    if (d.timer() >= until) {
        d.go(next);
    }
}

void leave_question(const Dialog& d) {
    d.set_shade(-128);
    d.question(748, 240, 80);
    d.question(749, 240, 100);
    d.question(750, 240, 120);
    d.two_options(140, kMessageYesNo);
    if (!d.a_pressed()) {
        return;
    }
    // The first option leaves through the fade of state 109. The second stays, and must also take
    // back the history level.
    if (d.cursor() == 0) {
        d.go(109);
    } else {
        d.go(kDialogBackToMenus);
        d.step_back();
    }
}

void fade_back(const Dialog& d) {
    // Works from the current shade and not from the timer, so it can follow states that end at
    // different shades. From -128 it takes 16 frames to reach 0.
    d.set_shade(d.shade() + 8);
    if (d.shade() >= 0) {
        d.set_shade(0);
        d.set_state(0);
    }
}

// This step's shade; from T = until on the next state.
void shade_until(const Dialog& d, int32_t shade, int32_t until, int32_t next) {
    d.set_shade(shade);
    wait_then(d, until, next);
}

bool pak_states(const Dialog& d) {
    const int32_t t = d.timer();
    switch (d.state()) {
        case kDialogPakStatus:
            status_opening(d);
            break;
        case kDialogStatusQuestion:
        case kDialogStatusNotice:
        case kDialogStatusGoOn:
        case 75:
        case 76:
        case 77:
        case 78:
        case 79:
            status_dialog(d);
            break;
        case kDialogStatusEnd:
            status_end(d);
            break;
        case kDialogNoteManager:
            note_manager_start(d);
            break;
        case 82:
            note_list_opening(d);
            break;
        case kDialogNoteList:
            func_800BE508(d.rdram, d.ctx);
            break;
        case kDialogNoteDelete:
            func_800BE774(d.rdram, d.ctx);
            break;
        case 85:
            func_800BE930(d.rdram, d.ctx);
            break;
        case kDialogNoteLeave:
            note_manager_leave(d);
            break;
        case kDialogVariantQuestion:
            // Darkens to -192 by T = 24; the question itself then holds -128.
            shade_until(d, -8 * t, 24, 93);
            break;
        case 93:
            variant_question(d);
            break;
        case 99:
            d.set_state(kDialogBackToMenus);
            menu::set_current_screen(d.rdram, d.target());
            break;
        default:
            // False travels through sequence_step and run_state to func_800BEE00, which answers it
            // with the end step. A new state without a case would therefore close the dialog.
            return false;
    }
    return true;
}

} // namespace

namespace brx::front_end::dialogs {

bool sequence_step(const Dialog& d) {
    const int32_t t = d.timer();
    switch (d.state()) {
        case kDialogSaveQuestion:
            // The shade reaches -128 at T = 16. A code other than 0 skips the question and goes
            // straight to the notice.
            shade_until(d, -8 * t, 16, d.code() != 0 ? kDialogNotice : 62);
            break;
        case 62:
            save_question(d);
            break;
        case kDialogNotice:
            saved_notice(d);
            break;
        case kDialogLeaveScreens:
            leave_screens(d);
            break;
        case kDialogPairingPanel:
            pairing_panel(d, true);
            break;
        case 66:
            pairing_panel(d, false);
            break;
        case 67:
            pairing_close(d);
            break;
        case kDialogCredits:
            credits_opening(d);
            break;
        case 101:
            credit_page(d);
            break;
        case kDialogCreditEnd:
            if (t >= 32) {
                d.set_fade(L::picture_fade_2, 1);
                d.go(103);
            }
            break;
        case 103:
            wait_then(d, 256, kDialogCreditsFadeOut);
            break;
        case kDialogCreditsFadeOut:
            d.ramp_down();
            // Ends only near full black, while state 115 below already stops under -254.
            if (d.shade() < -510) {
                d.go(kEndState);
            }
            break;
        case kDialogLeaveQuestion:
            d.set_shade(-4 * t);
            if (t >= 32) {
                d.set_shade(-128);
                d.go(108);
                d.set_cursor(1);
            }
            break;
        case 108:
            leave_question(d);
            break;
        case 109:
            // Carries on from the question's -128 and would be -512 at T = 64, so the last frame
            // replaces it with the fixed full black.
            d.set_shade(-6 * t - 128);
            if (t >= 64) {
                d.go(kEndState);
                d.set_shade(kFullyBlack);
            }
            break;
        case kDialogBackToMenus:
            fade_back(d);
            break;
        case 115:
            d.ramp_down();
            if (d.shade() < -254) {
                d.go(kEndState);
            }
            break;
        default:
            return pak_states(d);
    }
    return true;
}

} // namespace brx::front_end::dialogs
