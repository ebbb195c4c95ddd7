// Screen 30, the player profiles kept on the Controller Pak: which profile
// suits the mode, the list's view, copy and delete, and the recording of a
// finished match into the profile the player picked.
#include "game/front_end/player_profiles.h"

#include <utility>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/dialogs.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/keyboard.h"
#include "game/front_end/match_statistics.h"
#include "game/front_end/menu_input.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/pak_saves.h"
#include "game/front_end/screen_history.h"
#include "game/front_end/statistics_screens.h"
#include "menu_words.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using engine::ModeClass;
using engine::WinLossRecord;
using E = brx::front_end::ScreenElement;
using L = brx::front_end::ProfileListState;
using W = brx::front_end::RecordWorkArea;

namespace {

constexpr int32_t kPakStatusScreen = 18;
constexpr int32_t kOverviewScreen = 26;
constexpr int32_t kListScreen = 30;
constexpr int32_t kKeyboardScreen = 31;
// Slots 0 to 14 are also elements 0 to 14 of the list screen, so one number names both a profile
// and its element.
constexpr int32_t kSlots = 15;
constexpr int32_t kPurposeElement = 18; // value 1 records a match, 0 views
constexpr int32_t kFirstButton = 15;    // copy, delete and record
constexpr int32_t kLastButton = 17;
constexpr int32_t kOverviewCursor = 9;
// View number passed to func_800B2698. Viewing from the list passes 4 as it stands; after a
// recording the side is added, so side 1 passes 5.
constexpr uint32_t kProfileView = 4;
constexpr uint32_t kOwnerItem = 37;
constexpr int32_t kRecordStoreCode = 10;
constexpr int32_t kOwnerNameKind = 3;
constexpr int32_t kVariantNameKind = 4; // 4 the name, 5 the nickname
constexpr int32_t kLastProfileKind = 3;
constexpr uint16_t kTypeOptions = 7;

// Argument of func_800B3550: the keyboard either collects the texts of a new profile or asks
// before a match goes into an existing one.
enum Use : uint32_t { kNewProfile = 0, kPrompt = 1 };

uint32_t list_element(const uint8_t* rdram, int32_t k) {
    return element_of(rdram, screen_record(kListScreen), k);
}
// The copy or delete in progress lives in the scratch words, so it lasts from one slot choice to
// the next. While it is not none, a chosen slot belongs to that action and the screen's purpose is
// not looked at.
ProfileAction pending(const uint8_t* rdram) {
    return xlate::read(rdram, kScratchWords, L::pending);
}
void set_pending(uint8_t* rdram, ProfileAction p) {
    xlate::write(rdram, kScratchWords, L::pending, p);
}
// func_800B2F50 sets this value when it prepares the list, and func_800B3C14 puts it back to 0
// once a match is stored.
uint16_t purpose(const uint8_t* rdram) {
    return xlate::read(rdram, list_element(rdram, kPurposeElement), E::value);
}
// The three buttons are dimmed when an action starts and released when it ends or is backed out
// of. Each path that sets the pending action to none after a copy or delete has to release them
// too.
void dim_buttons(uint8_t* rdram, bool dimmed) {
    for (int32_t k = kFirstButton; k <= kLastButton; k++) {
        const uint32_t e = list_element(rdram, k);
        dimmed ? set_flag(rdram, e, ElementFlags::dimmed) : clear_flag(rdram, e, ElementFlags::dimmed);
    }
}
// Signed form of func_800B2EA8's answer: -1 for a slot without a known profile, 0 for a profile of
// another mode, 1 for one that fits. The cast is what lets callers compare with -1.
int32_t fits(uint8_t* rdram, xlate_context* ctx, uint32_t slot) {
    return static_cast<int32_t>(call(func_800B2EA8, rdram, ctx, slot));
}
// A slot holds a profile when its kind is one the records know.
bool holds_profile(uint8_t* rdram, xlate_context* ctx, uint32_t slot) {
    const auto kind = static_cast<int32_t>(call(func_800BC344, rdram, ctx, slot));
    return kind >= 1 && kind <= kLastProfileKind;
}
uint32_t work(uint32_t offset) {
    return kRecordWorkArea.address + offset;
}
// Looks at the first byte alone: a text that starts with zero counts as empty whatever follows it.
bool text_empty(const uint8_t* rdram, uint32_t offset) {
    return xlate::rd_u8(rdram, work(offset)) == 0;
}

// Takes the negative choices of func_800B3098: -1 starts a copy and any other negative value a
// delete. Nothing is copied or deleted yet; the next slot chosen decides what the action works on.
void start_action(uint8_t* rdram, int32_t a) {
    set_pending(rdram, a == -1 ? ProfileAction::copy_from : ProfileAction::remove);
    set_cursor(rdram, screen_record(kListScreen), 0);
    dim_buttons(rdram, true);
    // The screen stays on the list, and func_800B3098 returns before its own pop on this path, so
    // the entry has to be taken off here.
    pop(rdram);
}

// First half of a copy. A slot without a profile changes nothing and leaves copy_from pending, so
// the player can simply choose again.
void choose_source(uint8_t* rdram, xlate_context* ctx, uint32_t slot) {
    if (!holds_profile(rdram, ctx, slot)) {
        return;
    }
    // Kept for copy_to, and for func_800B3454, which needs it to release the dimmed source when
    // the player backs out.
    xlate::write(rdram, kScratchWords, L::source, static_cast<int32_t>(slot));
    set_pending(rdram, ProfileAction::copy_to);
    set_flag(rdram, list_element(rdram, static_cast<int32_t>(slot)), ElementFlags::dimmed);
    const uint32_t list = screen_record(kListScreen);
    set_cursor(rdram, list, static_cast<int32_t>(call(func_800A764C, rdram, ctx, list, uint32_t{kButtonRight})));
}

// Second half of a copy. Unlike the source, the target is not asked to hold a profile, so an empty
// slot will do.
void copy_to(uint8_t* rdram, xlate_context* ctx, uint32_t slot) {
    const int32_t source = xlate::read(rdram, kScratchWords, L::source);
    call(func_800BE098, rdram, ctx, static_cast<uint32_t>(source), slot);
    // Undoes the dimming from choose_source; the source would otherwise stay dimmed after the
    // action has ended.
    clear_flag(rdram, list_element(rdram, source), ElementFlags::dimmed);
    dim_buttons(rdram, false);
    set_pending(rdram, ProfileAction::none);
}

// A slot without a profile leaves the delete pending and the buttons dimmed, so the player can
// choose another slot or back out.
void remove(uint8_t* rdram, xlate_context* ctx, uint32_t slot) {
    if (!holds_profile(rdram, ctx, slot)) {
        return;
    }
    call(func_800BE004, rdram, ctx, slot);
    dim_buttons(rdram, false);
    set_pending(rdram, ProfileAction::none);
}

// The keyboard opens for a new profile's texts, or asks before a match goes
// into a profile that fits the mode. The slot is kept for the store.
int32_t pick_for_recording(uint8_t* rdram, xlate_context* ctx, uint32_t slot) {
    const int32_t q = fits(rdram, ctx, slot);
    // A profile of another mode is refused. One that fits must first get through func_800BE164,
    // where a nonzero answer keeps the player on the list. For q = -1 neither half holds and that
    // call is skipped, as there is no profile to load.
    if (q == 0 || (q == 1 && call(func_800BE164, rdram, ctx, slot) != 0)) {
        return kListScreen;
    }
    // Written only after the checks above, and read back by func_800B3C14 when the keyboard is
    // done.
    xlate::write(rdram, kScratchWords, L::target, static_cast<int32_t>(slot));
    if (q == -1) {
        // The keyboard's set-up clears the texts and tallies; the counts of
        // the profile last loaded would stay with the new one.
        pak::clear_bytes(rdram, W::win_loss.at(kRecordWorkArea.address), WinLossRecord::size);
    }
    // Only -1 and 1 get this far, so everything but -1 means a loaded profile and the prompt.
    call(func_800B3550, rdram, ctx, q == -1 ? uint32_t{kNewProfile} : uint32_t{kPrompt});
    return kKeyboardScreen;
}

int32_t view(uint8_t* rdram, xlate_context* ctx, uint32_t slot) {
    // The order matters: func_800BE164 is asked only for a slot that holds a profile, and a
    // nonzero answer from it also leaves the player on the list.
    if (!holds_profile(rdram, ctx, slot) || call(func_800BE164, rdram, ctx, slot) != 0) {
        return kListScreen;
    }
    place(rdram, kOverviewScreen, screen_record(kListScreen), 1);
    call(func_800B2698, rdram, ctx, kProfileView);
    set_cursor(rdram, screen_record(kOverviewScreen), kOverviewCursor);
    return kOverviewScreen;
}

// Decides what a chosen slot means. A pending copy or delete comes first and ends on the list in
// each case; with none pending, the purpose element picks between recording a match and viewing
// the profile.
int32_t act_on_slot(uint8_t* rdram, xlate_context* ctx, uint32_t slot) {
    // The slot comes from the screen's data; one past the records names no profile or element.
    if (slot >= static_cast<uint32_t>(kSlots)) {
        return kListScreen;
    }
    switch (pending(rdram)) {
        case ProfileAction::copy_from:
            choose_source(rdram, ctx, slot);
            return kListScreen;
        case ProfileAction::copy_to:
            copy_to(rdram, ctx, slot);
            return kListScreen;
        case ProfileAction::remove:
            remove(rdram, ctx, slot);
            return kListScreen;
        case ProfileAction::none:
            break;
    }
    return purpose(rdram) != 0 ? pick_for_recording(rdram, ctx, slot) : view(rdram, ctx, slot);
}

// Participants' tallies into the profile's records: the first `own` into
// the record of side s, the rest of the `count` into the other.
void add_tallies(uint8_t* rdram, xlate_context* ctx, uint32_t s, uint32_t own, uint32_t count) {
    // With own = 2, count = 3 and s = 1, participants 0 and 1 go to record 1 and participant 2 to
    // record 0. The flip s ^ 1 relies on s being 0 or 1.
    for (uint32_t i = 0; i < count; i++) {
        call(func_800B2CC0, rdram, ctx, i, i < own ? s : s ^ 1);
    }
}

// Adds the finished match to the profile's win-loss record, judged from the given position. Codes
// 1 to 3 raise counts 0 to 2 by one; any other code raises none.
void count_result(uint8_t* rdram, xlate_context* ctx, uint32_t position) {
    const auto code = static_cast<int32_t>(call(func_800A5D4C, rdram, ctx, position));
    const uint32_t record = W::win_loss.at(kRecordWorkArea.address);
    if (code >= 1 && code <= 3) {
        const auto c = static_cast<uint32_t>(code - 1);
        xlate::write(rdram, record, WinLossRecord::counts, c, xlate::read(rdram, record, WinLossRecord::counts, c) + 1);
    }
    // Runs after the count is written, and also when no count was raised, so it gets the record
    // with this match already in it.
    call(func_800B1EEC, rdram, ctx, record);
}

// Handles a confirmed owner name. Returning r unchanged, for an empty text or a failed call,
// leaves the next step to the value the caller passed in.
int32_t owner_name_entered(uint8_t* rdram, xlate_context* ctx, int32_t r) {
    if (text_empty(rdram, W::first_text)) {
        return r;
    }
    call(func_800BBB38, rdram, ctx, work(W::first_text));
    const auto e = static_cast<int32_t>(call(func_800B9E14, rdram, ctx));
    if (e != 0) {
        // The error number is combined with the path flag into one dialog subject, and the
        // question is opened in place of a screen change.
        set_dialog(rdram, DialogControl::subject, e | kDialogPakPath);
        start_dialog(rdram, kDialogStatusQuestion);
        return r;
    }
    call(func_800B9D74, rdram, ctx, kOwnerItem);
    const auto top = static_cast<int32_t>(call(func_800A69DC, rdram, ctx));
    // The answer depends on the screen func_800A69DC reports: 18 goes to 18, the overview goes to
    // the list and not to itself, and anything else gives 1.
    return top == kPakStatusScreen ? kPakStatusScreen : top == kOverviewScreen ? kListScreen : 1;
}

// A new profile's texts are asked for in turn; once all three hold text the
// match goes into it.
int32_t next_profile_text(uint8_t* rdram, xlate_context* ctx, int32_t r) {
    // Each pair is a text's offset and its keyboard field number. The order of asking is fields 1,
    // 2, 0, which differs from the numeric order.
    const std::pair<uint32_t, int32_t> texts[] = {{W::second_text, 1}, {W::third_text, 2}, {W::first_text, 0}};
    for (const auto& [offset, kind] : texts) {
        if (text_empty(rdram, offset)) {
            // Stops at the first empty text, so each confirmation asks for one more. With the
            // second text filled and the third empty, field becomes 2. func_800B3E48 reads this
            // field at the next confirmation and, as it is below 3, comes back here.
            xlate::write(rdram, kScratchWords, NameEntryState::field, kind);
            xlate::write(rdram, kScratchWords, NameEntryState::text_cursor, 0);
            return r;
        }
    }
    // The argument is the side, so a match that starts a new profile is recorded for side 0.
    return static_cast<int32_t>(call(func_800B3C14, rdram, ctx, 0u));
}

} // namespace

// Compares the kind of profile in a slot with the current mode. Returns -1 when the kind is not 1,
// 2 or 3, 1 when the profile suits the mode and 0 when it does not. Kinds 1, 2 and 3 stand for one
// on one, two on two and three.
extern "C" void func_800B2EA8(uint8_t* rdram, xlate_context* ctx) {
    const auto kind = static_cast<int32_t>(call(func_800BC344, rdram, ctx, arg(ctx, 0)));
    const uint16_t m = mode(rdram);
    // A kind is ruled out by the two other classes and not required to match its own. A kind 2
    // profile gives 0 in a three mode, while a mode with none of these three classes suits every
    // known kind.
    const auto without = [m](ModeClass a, ModeClass b) { return !has_class(m, a) && !has_class(m, b); };
    int32_t fit = -1;
    if (kind == 1) {
        fit = without(ModeClass::two_on_two, ModeClass::three) ? 1 : 0;
    } else if (kind == 2) {
        fit = without(ModeClass::one_on_one, ModeClass::three) ? 1 : 0;
    } else if (kind == 3) {
        fit = without(ModeClass::one_on_one, ModeClass::two_on_two) ? 1 : 0;
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(fit));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B2EA8, 0xA8, func_800B2EA8);

// Prepares the list for use. Mode type 7 opens it for viewing, every other type for recording; the
// slots and the purpose element all get the same value, and purpose() reads it back later.
extern "C" void func_800B2F50(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t recording = mode_type(mode(rdram)) == kTypeOptions ? 0 : 1;
    for (int32_t k = 0; k < kSlots; k++) {
        xlate::write(rdram, list_element(rdram, k), E::value, recording);
    }
    const uint32_t target = list_element(rdram, kPurposeElement);
    xlate::write(rdram, target, E::value, recording);
    // The low byte of the current element's type is its slot number, which is what fits expects.
    const uint32_t slot = xlate::read(rdram, current_element(rdram, screen_record(kListScreen)), E::type) & 0xFFu;
    // The purpose element is dimmed only when recording and the current slot holds a profile of
    // another mode. An empty slot gives -1 and so stays available, since a new profile can be made
    // there.
    if (recording == 0 || fits(rdram, ctx, slot) != 0) {
        clear_flag(rdram, target, ElementFlags::dimmed);
    } else {
        set_flag(rdram, target, ElementFlags::dimmed);
    }
    // A copy or delete left over from an earlier visit would otherwise claim the first slot
    // chosen.
    set_pending(rdram, ProfileAction::none);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B2F50, 0x148, func_800B2F50);

// Entry point for a choice on the list. Negative values come from the copy and delete buttons and
// only start an action; others are slot numbers that go through act_on_slot. The result is the
// number of the screen to show next.
extern "C" void func_800B3098(uint8_t* rdram, xlate_context* ctx) {
    const auto a = static_cast<int32_t>(arg(ctx, 0));
    if (a < 0) {
        start_action(rdram, a);
        ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(kListScreen));
        return;
    }
    const int32_t result = act_on_slot(rdram, ctx, static_cast<uint32_t>(a));
    // The input handler pushed the list when the slot was chosen; staying takes it off again.
    if (result != kKeyboardScreen && result != kOverviewScreen) {
        pop(rdram);
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B3098, 0x368, func_800B3098);

// Takes back one step at a time. From choosing a copy's target it returns to choosing the source,
// from there or from a delete it returns to the plain list, and only with nothing pending does it
// leave the screen.
extern "C" void func_800B3454(uint8_t* rdram, xlate_context* ctx) {
    int32_t result = kListScreen;
    switch (pending(rdram)) {
        case ProfileAction::copy_from:
        case ProfileAction::remove:
            dim_buttons(rdram, false);
            set_pending(rdram, ProfileAction::none);
            break;
        case ProfileAction::copy_to:
            // The source is released, but the buttons stay dimmed because the copy itself is still
            // pending.
            clear_flag(rdram, list_element(rdram, xlate::read(rdram, kScratchWords, L::source)), ElementFlags::dimmed);
            set_pending(rdram, ProfileAction::copy_from);
            break;
        case ProfileAction::none:
            result = kBack;
            break;
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B3454, 0xFC, func_800B3454);

// Records the finished match in the work area and stores it in the slot kept by
// pick_for_recording. The argument is the side the profile's player was on. The work area must
// already hold the profile's texts and earlier counts, either loaded or newly entered.
extern "C" void func_800B3C14(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t s = arg(ctx, 0);
    const uint16_t cls = engine::mode_class(mode(rdram));
    uint16_t kind = 3;
    // First position of the other side: 1 when each side has one participant, 2 when positions 0
    // and 1 form the first side.
    uint32_t opponent = 2;
    if (cls == xlate::bits(ModeClass::one_on_one)) {
        kind = 1;
        opponent = 1;
        add_tallies(rdram, ctx, s, 1, 2);
    } else if (cls == xlate::bits(ModeClass::two_on_two)) {
        kind = 2;
        add_tallies(rdram, ctx, s, 2, 4);
    } else {
        // Any class other than the two above lands here as kind 3, with two participants against
        // one.
        add_tallies(rdram, ctx, s, 2, 3);
    }
    xlate::write(rdram, kRecordWorkArea.address, W::kind, kind);
    // The result is read from the profile's own side. For s = 1 in two on two that is position 2,
    // and add_tallies has put participants 2 and 3 into record 0, so record 0 holds the player's
    // side for either value of s.
    count_result(rdram, ctx, s != 0 ? opponent : 0);
    const int32_t slot = xlate::read(rdram, kScratchWords, L::target);
    const auto e = static_cast<int32_t>(call(func_800BC0BC, rdram, ctx, static_cast<uint32_t>(slot)));
    if (e != 0) {
        set_dialog(rdram, DialogControl::subject, e | kDialogPakPath);
        // The slot sits above the low byte and the code within it: slot 3 gives 3 * 256 + 10 =
        // 778.
        set_dialog(rdram, DialogControl::code, (slot & 15) * 256 + kRecordStoreCode);
        set_dialog(rdram, DialogControl::target_screen, -1);
        start_dialog(rdram, kDialogPakStatus);
        // A failed store returns -1 with the dialog open. The purpose element is left alone, so
        // the list is still set for recording.
        ctx->r2 = xlate::n64_reg(0xFFFFFFFFu);
        return;
    }
    set_dialog(rdram, DialogControl::subject, 0);
    set_cursor(rdram, screen_record(kOverviewScreen), kOverviewCursor);
    place(rdram, kOverviewScreen, screen_record(kKeyboardScreen), 1);
    call(func_800B2698, rdram, ctx, s + kProfileView);
    // The match is stored now; back on the list, a chosen slot is viewed and the same match is not
    // recorded again.
    xlate::write(rdram, list_element(rdram, kPurposeElement), E::value, uint16_t{0});
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(kOverviewScreen));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B3C14, 0x234, func_800B3C14);

// Runs when a keyboard text is confirmed. The field number tells whose text it is: 3 an owner
// name, above 3 a variant's name or nickname, below 3 one of a new profile's texts. The argument
// is the result to give when there is nothing to move on to.
extern "C" void func_800B3E48(uint8_t* rdram, xlate_context* ctx) {
    const auto r = static_cast<int32_t>(arg(ctx, 0));
    const int32_t k = xlate::read(rdram, kScratchWords, NameEntryState::field);
    int32_t result = r;
    if (k == kOwnerNameKind) {
        result = owner_name_entered(rdram, ctx, r);
    } else if (k > kOwnerNameKind) {
        if (!text_empty(rdram, W::first_text)) {
            // Field 4 passes 0 for the name and field 5 passes 1 for the nickname. An empty text
            // skips the call and keeps the incoming result.
            call(func_800B3B9C, rdram, ctx, static_cast<uint32_t>(k - kVariantNameKind));
            result = kBack;
        }
    } else {
        result = next_profile_text(rdram, ctx, r);
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(result));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B3E48, 0x158, func_800B3E48);
