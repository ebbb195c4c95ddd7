// The Controller Pak status dialog, shown by the pak status a failed
// operation left in the subject, its questions, the starts of the dialog
// after a failed record operation, and the note manager's panels.
#include "game/front_end/dialogs.h"

#include "dialog_step.h"
#include "game/code_sections.h"
#include "game/front_end/option_pages.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/pak_saves.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::dialogs;

namespace {

// In the note list the subject is a row: 0 and up for a note, -1 for the exit row below the list.
constexpr int32_t kExitRow = -1;
constexpr uint32_t kSettingsItem = 0;
constexpr uint32_t kImageItem = 37;
// In the status dialog the subject is a pak status in the low byte plus one path bit above it, and
// kPathMask covers the bits the path may use.
constexpr int32_t kStatusMask = 0xFF;
constexpr int32_t kPathMask = 0xF00;
constexpr uint32_t kListFlags = 1;
constexpr uint32_t kNumberFlags = 257;
constexpr int32_t kRowsShown = 8;
constexpr uint32_t kPageBytes = 256;

enum Status : int32_t {
    kNoPak = 1,
    kNoNote = 5,
    kNoSpace = 7,
    kNoEntry = 8,
    kDamagedId = 10,
    kOtherDevice = 11,
    kRumblePak = 64,
};

// A new status comes back from the pak calls without a path, so this bit has to be added before it
// is stored as the subject; shown rejects a subject that lacks it.
int32_t path_bit(const Dialog& d) {
    return d.save_path() ? kDialogSavePath : kDialogPakPath;
}

int32_t result(xlate_func_t* fn, const Dialog& d) {
    return static_cast<int32_t>(call(fn, d.rdram, d.ctx));
}

void set_result(xlate_context* ctx, int32_t r) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(r));
}

// The subjects that show a message: a status 1 to 11 or 64 with one path bit.
bool shown(int32_t subject) {
    // Everything above the low byte must equal exactly one path bit. A subject with both bits,
    // with neither, or a list row such as -1 is therefore not shown.
    const int32_t path = subject & ~kStatusMask;
    const int32_t status = subject & kStatusMask;
    return (path == kDialogPakPath || path == kDialogSavePath) &&
           ((status >= kNoPak && status <= kOtherDevice) || status == kRumblePak);
}

// The question to go on without saving: the second option asks again.
int32_t go_on_or_retry(const Dialog& d) {
    // func_800BD798 gives 0 while undecided, -1 to go on without saving and 1 for the second
    // option. The 1 is turned into the notice state and a 0, so the dialog stays open for another
    // step.
    const int32_t r = result(func_800BD798, d);
    if (r == 1) {
        d.set_state(kDialogStatusNotice);
        d.set_cursor(1);
        return 0;
    }
    return r;
}

// Giving up a save leaves for the options page, two levels back.
void leave_for_options(const Dialog& d) {
    // The first option of func_800BD798 has already set this on the way here, so the value does
    // not change.
    menu::set_menu_global(d.rdram, MenuGlobals::save_off, 1);
    d.set_target(kOptionsScreen);
    func_800ACF38(d.rdram, d.ctx);
    menu::place(d.rdram, kOptionsScreen, menu::screen_record(menu::current_screen(d.rdram)), 1);
    d.step_back();
    d.step_back();
}

// On the save path one confirmation ends the dialog with 1. On the other path the player may go on
// without saving, or move to the notice, where func_800BD634 reads the pak again.
int32_t no_pak(const Dialog& d) {
    d.question(766, 240, 40);
    if (d.state() == kDialogStatusQuestion) {
        return d.save_path() ? result(func_800BD71C, d) : go_on_or_retry(d);
    }
    return d.state() == kDialogStatusNotice ? result(func_800BD634, d) : 0;
}

// The question state offers to create the note. Declining moves to the go-on state, and the second
// option there moves to the notice. The step returns 0 while it waits, and 1 or -1 once there is
// an outcome.
int32_t no_note(const Dialog& d) {
    d.question(752, 240, 60);
    d.question(753, 240, 80);
    switch (d.state()) {
        case kDialogStatusNotice:
            return result(d.save_path() ? func_800BD71C : func_800BD634, d);
        case kDialogStatusQuestion: {
            const int32_t r = result(func_800BD4D4, d);
            if (r == 1) {
                d.set_state(kDialogStatusGoOn);
                return 0;
            }
            return r;
        }
        case kDialogStatusGoOn: {
            const int32_t r = go_on_or_retry(d);
            // Only the save path leaves the screen here; on the other path the -1 is simply handed
            // back.
            if (r == -1 && d.save_path()) {
                leave_for_options(d);
            }
            return r;
        }
        default:
            return 0;
    }
}

// On the save path, or once the notice state is reached, the two extra lines appear and a
// confirmation returns 1. Otherwise the player is first asked whether to go on without saving, and
// the second option there leads to those lines.
int32_t no_room(const Dialog& d, int32_t status) {
    d.question(status == kNoSpace ? 757 : 756, 240, 60);
    if (d.save_path() || d.state() == kDialogStatusNotice) {
        d.question(759, 240, 100);
        d.question(760, 240, 120);
        return d.confirm_pressed() ? 1 : 0;
    }
    return d.state() == kDialogStatusQuestion ? go_on_or_retry(d) : 0;
}

// The first option attempts the repair through func_800BA1E0 and the second gives up with 1. A
// repair that succeeds moves to the notice state, whose message is drawn from the next step on and
// ends with 1 when confirmed.
int32_t damaged_id(const Dialog& d) {
    if (d.state() == kDialogStatusQuestion) {
        d.question(761, 240, 40);
        d.question(762, 240, 60);
        d.question(763, 240, 80);
        d.question(764, 240, 100);
        d.two_options(120, 765);
        if (!d.a_pressed()) {
            return 0;
        }
        if (d.cursor() == 1) {
            d.set_sound(kSoundDecline);
            return 1;
        }
        d.set_sound(kSoundAccept);
        const int32_t j = result(func_800BA1E0, d);
        if (j != 0) {
            // The new status replaces the old one while the path bit is kept. If the repair
            // reports 1, for example, the next status_step goes to no_pak and no longer comes
            // here.
            d.set_subject(j | (d.subject() & kPathMask));
            d.set_state(kDialogStatusQuestion);
            // The cursor starts on the declining option, so pressing A again does not repeat the
            // repair by accident.
            d.set_cursor(1);
        } else {
            d.set_state(kDialogStatusNotice);
        }
        return 0;
    }
    if (d.state() == kDialogStatusNotice) {
        d.question(775, 240, 80);
        return d.confirm_pressed() ? 1 : 0;
    }
    return 0;
}

// Picks the handler by the status in the low byte and passes its result on. A subject that is not
// shown ends the dialog at once with 1.
int32_t status_step(const Dialog& d) {
    const int32_t subject = d.subject();
    if (!shown(subject)) {
        return 1;
    }
    switch (subject & kStatusMask) {
        // Handled like a missing pak, with one more message line.
        case kRumblePak:
            d.question(781, 240, 80);
            return no_pak(d);
        case kNoPak:
            return no_pak(d);
        case kNoNote:
            return no_note(d);
        case kNoSpace:
        case kNoEntry:
            return no_room(d, subject & kStatusMask);
        case kDamagedId:
            return damaged_id(d);
        case kOtherDevice:
            d.question(768, 240, 60);
            // Here the second option's 1 is returned as it is, without the notice state that
            // go_on_or_retry would enter.
            return result(d.save_path() ? func_800BD71C : func_800BD798, d);
        // Statuses 2, 3, 4, 6 and 9 pass shown but have no message of their own, so they finish
        // with 1.
        default:
            return 1;
    }
}

// The dialog after a failed record operation.
int32_t start_status_dialog(const Dialog& d, int32_t status, int32_t code) {
    // The result is never 0, because status is nonzero for every caller, so the record functions
    // below can return it directly as their failure value.
    const int32_t subject = status | path_bit(d);
    // The code records which operation failed and for which slot; see slot_code.
    d.set_code(code);
    d.set_subject(subject);
    d.set_target(-1);
    d.go(kDialogPakStatus);
    return subject;
}

// Puts the slot into bits 8-11 and leaves the low bits for the operation number. Slot 3 with
// operation 9 gives 0x309. Slots above 15 lose their upper bits.
int32_t slot_code(uint32_t slot) {
    return static_cast<int32_t>((slot & 0xF) << 8);
}

int32_t used_notes(const Dialog& d) {
    return result(func_800BA108, d);
}

// The list read again, the cursor on its first note or the exit row.
void reread_list(const Dialog& d) {
    // The count is taken after both calls, so that it belongs to the list just read. With no notes
    // there is no row 0, and the subject must not name a note that does not exist.
    func_800BA050(d.rdram, d.ctx);
    func_800B9E9C(d.rdram, d.ctx);
    d.set_subject(used_notes(d) != 0 ? 0 : kExitRow);
}

// Sizes come in bytes and a pak page is 256 bytes, so a note of 512 bytes shows as 2. The division
// drops any part of a page.
int32_t pages(const Dialog& d, int32_t note) {
    return static_cast<int32_t>(call(func_800BA0C8, d.rdram, d.ctx, static_cast<uint32_t>(note))) /
           static_cast<int32_t>(kPageBytes);
}

void number(const Dialog& d, uint32_t value, int32_t x, int32_t y) {
    d.request(func_800944E4, value, x, y, kStylePlain, kNumberFlags);
}

void note_text(const Dialog& d, int32_t note, int32_t x, int32_t y) {
    d.keyed(call(func_800BA088, d.rdram, d.ctx, static_cast<uint32_t>(note)), x, y, kStylePlain, kListFlags);
}

// Takes the same first row as the list, so the marker lines up with the note: row 9 with first 2
// lands at 56 + 16 * 7 = 168.
void list_cursor(const Dialog& d, int32_t row, int32_t first) {
    if (row == kExitRow) {
        d.text(kMessageMarker, 128, 184, kStylePlain, kNumberFlags);
        d.text(822, 156, 184, kStylePlain, kListFlags);
        return;
    }
    // Rows below -1 have a fixed line of their own under the exit row.
    const int32_t y = row < kExitRow ? 200 : 56 + 16 * (row - first);
    d.text(kMessageMarker, 96, y, kStylePlain, kNumberFlags);
    d.text(822, 360, y, kStylePlain, kListFlags);
}

// Moves through the notes and the exit row as a ring. With three notes, going up gives 2, 1, 0, -1
// and then 2 again. A row past the end is pulled back to the last note, and with no notes the
// cursor stays on the exit row.
int32_t row_up(int32_t row, int32_t n) {
    if (row >= 0) {
        const int32_t up = row - 1 < 0 ? kExitRow : row - 1;
        return up > n - 1 ? n - 1 : up;
    }
    return row == kExitRow ? (n > 0 ? n - 1 : kExitRow) : row + 1;
}

// The opposite ring: 0, 1, 2, -1, 0 for three notes. The end is found by an exact match with n, so
// the row must be below n on entry, which reread_list sees to after each new reading.
int32_t row_down(int32_t row, int32_t n) {
    if (row >= 0) {
        return row + 1 == n ? kExitRow : row + 1;
    }
    return row == kExitRow ? (n > 0 ? 0 : kExitRow) : row - 1;
}

} // namespace

// One step of the status dialog; the result is 0 while it waits for the player.
extern "C" void func_800BD8D4(uint8_t* rdram, xlate_context* ctx) {
    const Dialog d{rdram, ctx};
    // The path is taken from the subject before the step runs, because the handlers choose their
    // questions by it and path_bit puts it back on any new status.
    d.set_word(DialogWords::save_path, (d.subject() & kDialogSavePath) != 0 ? 1 : 0);
    set_result(ctx, status_step(d));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BD8D4, 0x730, func_800BD8D4);

// The second option declines; the first creates the note and writes the image.
extern "C" void func_800BD4D4(uint8_t* rdram, xlate_context* ctx) {
    const Dialog d{rdram, ctx};
    d.question(754, 240, 120);
    d.two_options(140, kMessageYesNo);
    int32_t r = 0;
    if (d.a_pressed()) {
        if (d.cursor() == 1) {
            r = 1;
        } else {
            d.set_sound(kSoundAccept);
            // The new status goes into the subject first without a path. The path bit is added
            // only on failure, so success leaves the subject at 0.
            const int32_t v = result(func_800B9E14, d);
            d.set_subject(v);
            if (v != 0) {
                // A failure starts the questions over for the new status, and the result stays 0
                // so the dialog remains open to show them.
                d.set_state(kDialogStatusQuestion);
                d.set_subject(v | path_bit(d));
            } else {
                d.set_sound(kSoundDecline);
                // A newly created note has no content yet, so the image is written right after it.
                call(func_800B9D74, rdram, ctx, kImageItem);
                r = -1;
            }
        }
    }
    set_result(ctx, r);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BD4D4, 0x160, func_800BD4D4);

// Tries the pak again after a confirmation. A failure stores the new status with its path bit,
// returns to the question state and gives 1; success gives -1.
extern "C" void func_800BD634(uint8_t* rdram, xlate_context* ctx) {
    const Dialog d{rdram, ctx};
    d.question(769, 240, 100);
    d.question(770, 240, 120);
    int32_t r = 0;
    if (d.confirm_pressed()) {
        // Item 0 is read first, and its status decides whether the rest is attempted.
        const auto v = static_cast<int32_t>(call(func_800B9CE8, rdram, ctx, kSettingsItem));
        d.set_subject(v);
        if (v != 0) {
            d.set_state(kDialogStatusQuestion);
            d.set_subject(v | path_bit(d));
            r = 1;
        } else {
            call(func_800B9CE8, rdram, ctx, kImageItem);
            // Must follow the read above, because it copies the settings of block 0 from the image
            // into the live game.
            func_800BB358(rdram, ctx);
            r = -1;
        }
    }
    set_result(ctx, r);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BD634, 0xE8, func_800BD634);

// Shows the same two lines as func_800BD634, but a confirmation only ends the dialog with 1 and
// the pak is not touched.
extern "C" void func_800BD71C(uint8_t* rdram, xlate_context* ctx) {
    const Dialog d{rdram, ctx};
    d.question(769, 240, 100);
    d.question(770, 240, 120);
    set_result(ctx, d.confirm_pressed() ? 1 : 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BD71C, 0x7C, func_800BD71C);

// The first option goes on with writing turned off.
extern "C" void func_800BD798(uint8_t* rdram, xlate_context* ctx) {
    // Returns 0 until A is pressed, then -1 for the first option and 1 for the second. Callers
    // differ in what they do with the 1: go_on_or_retry turns it into the notice state.
    const Dialog d{rdram, ctx};
    d.question(758, 240, 100);
    d.question(767, 240, 120);
    d.two_options(140, kMessageYesNo);
    int32_t r = 0;
    if (d.a_pressed()) {
        if (d.cursor() == 0) {
            d.set_sound(kSoundAccept);
            menu::set_menu_global(rdram, MenuGlobals::save_off, 1);
            r = -1;
        } else {
            d.set_sound(kSoundDecline);
            r = 1;
        }
    }
    set_result(ctx, r);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BD798, 0x13C, func_800BD798);

// Runs func_800B9930 for slot k. The result is 0 on success; on failure the status dialog is
// opened with operation code 9 and its subject is returned.
extern "C" void func_800BE004(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t k = arg(ctx, 0);
    const Dialog d{rdram, ctx};
    const auto v = static_cast<int32_t>(call(func_800B9930, rdram, ctx, k));
    set_result(ctx, v != 0 ? start_status_dialog(d, v, slot_code(k) + 9) : 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BE004, 0x94, func_800BE004);

// Reads the item of slot i, passes i to func_800BBF58, then runs func_800BC0BC for j. A failure of
// the read or of the last call opens the status dialog, and after a failed read neither of the
// other two calls is made.
extern "C" void func_800BE098(uint8_t* rdram, xlate_context* ctx) {
    // Both arguments are fetched before the first call, since calls pass their own arguments
    // through the same context.
    const uint32_t i = arg(ctx, 0);
    const uint32_t j = arg(ctx, 1);
    const Dialog d{rdram, ctx};
    auto v = static_cast<int32_t>(call(func_800B9CE8, rdram, ctx, i + kRecordFirstItem));
    if (v == 0) {
        call(func_800BBF58, rdram, ctx, i);
        v = static_cast<int32_t>(call(func_800BC0BC, rdram, ctx, j));
    }
    set_result(ctx, v != 0 ? start_status_dialog(d, v, 8 | slot_code(i) | (slot_code(i) << 4)) : 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BE098, 0xCC, func_800BE098);

// The read half of func_800BE098: slot i is read and handed to func_800BBF58, with no second slot
// involved. The operation number is 7, so slot 2 gives code 0x207.
extern "C" void func_800BE164(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t i = arg(ctx, 0);
    const Dialog d{rdram, ctx};
    const auto v = static_cast<int32_t>(call(func_800B9CE8, rdram, ctx, i + kRecordFirstItem));
    if (v == 0) {
        call(func_800BBF58, rdram, ctx, i);
        set_result(ctx, 0);
        return;
    }
    set_result(ctx, start_status_dialog(d, v, slot_code(i) + 7));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BE164, 0xB4, func_800BE164);

// Eight rows at most, scrolled so the selected note is on the last of them.
extern "C" void func_800BE218(uint8_t* rdram, xlate_context* ctx) {
    // With argument 0 the list is drawn without its cursor.
    const bool show = arg(ctx, 0) != 0;
    const Dialog d{rdram, ctx};
    d.text(814, 128, 24, kStylePlain, kListFlags);
    const int32_t n = used_notes(d);
    const int32_t row = d.subject();
    int32_t first = 0;
    if (row < 0) {
        // On the exit row the end of the list is shown, since going up from there selects the last
        // note. Ten notes give first = 2, so notes 2 to 9 are visible; eight or fewer start at 0.
        first = n > kRowsShown - 1 ? n - kRowsShown : 0;
    } else {
        // Rows 0 to 7 need no scrolling; row 9 gives first = 2.
        first = row > kRowsShown - 1 ? row - (kRowsShown - 1) : 0;
    }
    if (show) {
        list_cursor(d, row, first);
    }
    for (int32_t k = 0; k < (n < kRowsShown ? n : kRowsShown); k++) {
        const int32_t y = 56 + 16 * k;
        const int32_t note = first + k;
        // The base ends in 1, so the first note is numbered 1 although its index is 0.
        number(d, 0x1000001u + static_cast<uint32_t>(note), 120, y);
        note_text(d, note, 128, y);
        // The line number is added above bit 19 and the page count stays in the bits below it: 2
        // pages on the first line give 0x100002.
        number(d, static_cast<uint32_t>(pages(d, note) + (k + 1) * 0x100000), 360, y);
    }
    if (n == 0) {
        d.text(815, 128, 40, kStylePlain, kListFlags);
    }
    d.text(819, 320, 184, kStylePlain, kListFlags);
    const int32_t free_pages = result(func_800BA114, d) / static_cast<int32_t>(kPageBytes);
    number(d, 0x1000000u + static_cast<uint32_t>(free_pages), 320, 184);
    d.text(615, 128, 184, kStylePlain, kListFlags);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BE218, 0x2F0, func_800BE218);

// The list is read again whenever the pak's status changes under it.
extern "C" void func_800BE508(uint8_t* rdram, xlate_context* ctx) {
    const Dialog d{rdram, ctx};
    const int32_t v = result(func_800B9CA4, d);
    // The status is polled on every step, but the list is read again only when it differs from the
    // remembered one, for example after the pak has been changed.
    if (v != d.word(DialogWords::pak_status)) {
        d.set_word(DialogWords::pak_status, v);
        reread_list(d);
    }
    d.set_prompt();
    // Read after a possible reread, so that the row and the count belong to the same list.
    const int32_t row = d.subject();
    const int32_t n = used_notes(d);
    if (d.a_pressed()) {
        d.set_sound(kSoundAccept);
        if (row == kExitRow) {
            d.go(kDialogNoteLeave);
        } else {
            d.set_state(kDialogNoteDelete);
            // Deleting starts with the cursor on the declining option.
            d.set_cursor(1);
        }
    } else if ((d.pressed() & menu::kButtonStart) != 0) {
        // Start jumps to the exit row without leaving; A is still needed there.
        d.set_subject(kExitRow);
    } else if ((d.repeat() & menu::kButtonUp) != 0) {
        d.set_subject(row_up(row, n));
    } else if ((d.repeat() & menu::kButtonDown) != 0) {
        d.set_subject(row_down(row, n));
    }
    // The move sound plays only if the row really changed, so pressing up or down on an empty list
    // is silent.
    if (d.subject() != row) {
        d.set_sound(kSoundChoose);
    }
    // Drawn last, so the list already shows the cursor where this step moved it.
    call(func_800BE218, rdram, ctx, 1u);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BE508, 0x26C, func_800BE508);

// Asks before deleting the note whose index is in the subject. Nothing changes until A is pressed,
// and either answer goes back to the list.
extern "C" void func_800BE774(uint8_t* rdram, xlate_context* ctx) {
    const Dialog d{rdram, ctx};
    const int32_t note = d.subject();
    note_text(d, note, 128, 56);
    number(d, static_cast<uint32_t>(pages(d, note)) + (static_cast<uint32_t>(note) << 24), 360, 56);
    d.question(816, 240, 100);
    d.two_options(120, kMessageYesNo);
    if (!d.a_pressed()) {
        return;
    }
    if (d.cursor() == 1) {
        d.set_sound(kSoundDecline);
    } else {
        d.set_sound(kSoundAccept);
        call(func_800BA168, rdram, ctx, static_cast<uint32_t>(note));
        // Deleting changes the list, so the old index may now name another note or none. Declining
        // skips this and keeps the cursor on the same note.
        reread_list(d);
    }
    d.set_state(kDialogNoteList);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BE774, 0x1BC, func_800BE774);

// A yes-or-no question of the note manager: the first option runs func_800BC490, the second does
// nothing, and both return to the list.
extern "C" void func_800BE930(uint8_t* rdram, xlate_context* ctx) {
    const Dialog d{rdram, ctx};
    d.question(789, 240, 100);
    d.question(790, 240, 120);
    d.two_options(140, kMessageYesNo);
    if (!d.a_pressed()) {
        return;
    }
    if (d.cursor() == 1) {
        d.set_sound(kSoundDecline);
    } else {
        d.set_sound(kSoundAccept);
        func_800BC490(rdram, ctx);
    }
    d.set_state(kDialogNoteList);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BE930, 0x130, func_800BE930);
