// The option pages. Each option is a selector whose reference value is the
// committed choice; entering a page loads the bytes into its selectors,
// leaving it stores them back and packs them into the save image.
#include "game/front_end/option_pages.h"
#include "game/front_end/pak_saves.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/system_library/memory.h"
#include "menu_words.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using engine::ModeBits;
using engine::ModeType;
using engine::OptionBytes;

namespace {

// Match option k lives in element 2k of the match page, so the ten selectors are elements 0 to 18.
// An eleventh would collide with element 20, which place_match_page shows and hides.
constexpr uint32_t kMatchOptions = 10;
constexpr int32_t kOptionSteps = 64;
constexpr uint8_t kRandomScene = 4;
constexpr int32_t kMatchPage = 17;
constexpr int32_t kSoundPage = 19;
constexpr int32_t kSeriesRecordPage = 20;
// Screen 18 holds the first four general options, screen 19 the other three.
constexpr uint32_t kGeneralOnFirstPage = 4;
constexpr uint32_t kGeneralOptions = 7;
// general_option adds k to the CPU level's offset, so the seven bytes must stay adjacent, with k =
// 6 landing on the effects level.
static_assert(OptionBytes::effects_level.offset == OptionBytes::cpu_level.offset + kGeneralOptions - 1);

// Applied and reference value take the value.
void commit_value(uint8_t* rdram, uint32_t e) {
    // The value comes from target_slot, so the caller has to fill that field first; clamped_slot
    // is overwritten. Value 3 gives an offset of 3 * 64 = 192, and even 255 gives 16320, which
    // fits the signed 16-bit field.
    const uint8_t v = xlate::read(rdram, e, ScreenElement::target_slot);
    xlate::write(rdram, e, ScreenElement::slot, v);
    xlate::write(rdram, e, ScreenElement::clamped_slot, v);
    xlate::write(rdram, e, ScreenElement::slot_offset, static_cast<int16_t>(v * kOptionSteps));
}
void set_help(uint8_t* rdram, uint32_t e, uint16_t item) {
    xlate::write(rdram, e, ScreenElement::help, item);
}

uint8_t match_option(const uint8_t* rdram, uint32_t k) {
    return xlate::read(rdram, engine::kOptions.address, OptionBytes::match, k);
}
void set_match_option(uint8_t* rdram, uint32_t k, uint8_t v) {
    xlate::write(rdram, engine::kOptions.address, OptionBytes::match, k, v);
}
// General option k's selector: screen 18's elements 0, 2, 4, 6, then
// screen 19's 0, 2, 4.
uint32_t general_selector(const uint8_t* rdram, uint32_t k) {
    return k < kGeneralOnFirstPage ? screen_element(rdram, kOptionsScreen, 2 * k)
                                   : screen_element(rdram, kSoundPage, 2 * (k - kGeneralOnFirstPage));
}
// The general options lie one after another from the CPU level on.
xlate::FieldAt<uint8_t> general_option(uint32_t k) {
    return {OptionBytes::cpu_level.offset + k};
}

} // namespace

// All ten bytes are overwritten from the selectors, hidden rows included, so the page must have
// been loaded and committed before this runs.
extern "C" void func_800AD2D4(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t k = 0; k < kMatchOptions; k++) {
        set_match_option(rdram, k,
                         xlate::read(rdram, screen_element(rdram, kMatchPage, 2 * k), ScreenElement::clamped_slot));
    }
    // The image keeps "random"; only the working byte takes the draw.
    func_800BB8B8(rdram, ctx);
    if (match_option(rdram, 1) == kRandomScene) {
        // The mask turns the draw into a scene from 0 to 3. func_800AD390 reads this working byte,
        // so the page shows the drawn scene next time unless the bytes were reloaded in between.
        set_match_option(rdram, 1, static_cast<uint8_t>(call(func_80011BF0, rdram, ctx) & 3));
    }
}
// The last number is the routine's length in bytes: 0x800AD2D4 + 0xBC = 0x800AD390, where the next
// routine starts.
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AD2D4, 0xBC, func_800AD2D4);

// Fills target_slot alone; slot, clamped_slot and slot_offset follow when func_800AD3F4 runs
// commit_value on each selector.
extern "C" void func_800AD390(uint8_t* rdram, xlate_context*) {
    for (uint32_t k = 0; k < kMatchOptions; k++) {
        xlate::write(rdram, screen_element(rdram, kMatchPage, 2 * k), ScreenElement::target_slot,
                     match_option(rdram, k));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AD390, 0x64, func_800AD390);

namespace {

void place_match_page(uint8_t* rdram) {
    const int32_t from = current_screen(rdram);
    const uint16_t m = mode(rdram);
    const uint32_t page = screen_record(kMatchPage);
    const bool back_from_options = from == kOptionsScreen;
    if (back_from_options) {
        place(rdram, kMatchPage, screen_record(kOptionsScreen), -1);
    } else {
        place(rdram, kMatchPage, screen_record(from), 1);
    }
    // Element 20 is hidden in these cases, so the cursor must start on 21. Both calls below use
    // the same flag, which keeps the cursor off a hidden element.
    const bool confirm_only =
        back_from_options || has_mode_bit(m, ModeBits::from_descriptor) || has_mode_bit(m, ModeBits::league_to_bracket);
    set_shown(rdram, screen_element(rdram, kMatchPage, 20), !confirm_only);
    set_cursor(rdram, page, confirm_only ? 21 : 20);
}

} // namespace

extern "C" void func_800AD3F4(uint8_t* rdram, xlate_context* ctx) {
    // Loading comes first because commit_value copies from target_slot; the other way round it
    // would commit what the selectors held before.
    func_800AD390(rdram, ctx);
    for (uint32_t k = 0; k < kMatchOptions; k++) {
        commit_value(rdram, screen_element(rdram, kMatchPage, 2 * k));
    }
    // The rows of options 8 and 9 serve the pair and three classes only.
    const bool rows = (mode(rdram) & 0x60) != 0;
    // Options 8 and 9 use elements 16 and 18; 17 and 19 are switched with them. Hidden selectors
    // still hold the loaded values, so storing the page does not disturb those two bytes.
    for (uint32_t k = 16; k <= 19; k++) {
        set_shown(rdram, screen_element(rdram, kMatchPage, k), rows);
    }
    place_match_page(rdram);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AD3F4, 0x20C, func_800AD3F4);

extern "C" void func_800ACE74(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t k = 0; k < kGeneralOptions; k++) {
        xlate::write(rdram, engine::kOptions.address, general_option(k),
                     xlate::read(rdram, general_selector(rdram, k), ScreenElement::clamped_slot));
    }
    // Comes after the loop so that the packing takes the new bytes.
    call(func_800BB268, rdram, ctx, 1u);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800ACE74, 0x70, func_800ACE74);

// Unlike func_800AD390 this fills clamped_slot, the same field func_800ACE74 reads, so a load
// followed by a store with no change between them writes back the same bytes.
extern "C" void func_800ACEE4(uint8_t* rdram, xlate_context*) {
    for (uint32_t k = 0; k < kGeneralOptions; k++) {
        xlate::write(rdram, general_selector(rdram, k), ScreenElement::clamped_slot,
                     xlate::read(rdram, engine::kOptions.address, general_option(k)));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800ACEE4, 0x54, func_800ACEE4);

namespace {

constexpr uint16_t kFromMainMenu = 0x07;
constexpr uint16_t kControlFromMain = 0x113;
constexpr uint16_t kControlFromMatch = 0x112;

// Reached from the main menu the page comes in front; from a mode's set-up
// it sits behind the screen it came from.
void arrange_rows(uint8_t* rdram) {
    const uint32_t page = screen_record(kOptionsScreen);
    const uint32_t from = screen_record(current_screen(rdram));
    const uint32_t control = screen_element(rdram, kOptionsScreen, 14);
    if (mode(rdram) == kFromMainMenu) {
        for (uint32_t k : {12u, 13u, 10u, 11u}) {
            set_shown(rdram, screen_element(rdram, kOptionsScreen, k), false);
        }
        set_shown(rdram, screen_element(rdram, kOptionsScreen, 0), true);
        set_shown(rdram, screen_element(rdram, kOptionsScreen, 1), true);
        xlate::write(rdram, control, ScreenElement::slot_velocity, static_cast<int16_t>(kControlFromMain));
        place(rdram, kOptionsScreen, from, 1);
        for (int32_t s : {19, 21, 29, 30, 31}) {
            place(rdram, s, page, 1);
        }
        return;
    }
    // Element 11 is not touched on this path, because arrange_series_record settles it afterwards.
    for (uint32_t k : {12u, 0u, 1u}) {
        set_shown(rdram, screen_element(rdram, kOptionsScreen, k), false);
    }
    set_shown(rdram, screen_element(rdram, kOptionsScreen, 13), true);
    set_shown(rdram, screen_element(rdram, kOptionsScreen, 10), true);
    xlate::write(rdram, control, ScreenElement::slot_velocity, static_cast<int16_t>(kControlFromMatch));
    place(rdram, kOptionsScreen, from, -1);
    place(rdram, 19, page, -1);
    place(rdram, 21, page, -1);
}

// The control number goes to element 11 of the options screen, and none or stored to element 0 of
// screen 20. A status result of 0 means a set-up is stored.
struct SeriesRecordText {
    uint16_t control;
    xlate_func_t* status; // nullptr: no stored set-up to ask about
    uint16_t none, stored;
};

SeriesRecordText series_record_text(uint16_t m) {
    // Tested before the types, so a league or bracket with this bit set also takes this row.
    if (has_mode_bit(m, ModeBits::from_descriptor)) {
        return {0x10C, func_800BA27C, 207, 211};
    }
    if (is_type(m, ModeType::league)) {
        return {0x10D, func_800BA22C, 208, 212};
    }
    if (is_type(m, ModeType::bracket)) {
        return {0x10E, func_800BA254, 209, 213};
    }
    return {0x10F, nullptr, 210, 210};
}

// The series-record control, not offered for an elimination series, a
// league's bracket or with the pak functions off.
void arrange_series_record(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    if (is_type(m, ModeType::elimination) || has_mode_bit(m, ModeBits::league_to_bracket) ||
        menu_global(rdram, MenuGlobals::save_off) != 0) {
        // Returning here leaves screen 20 unplaced and both help numbers as they were.
        set_shown(rdram, screen_element(rdram, kOptionsScreen, 11), false);
        return;
    }
    set_shown(rdram, screen_element(rdram, kOptionsScreen, 11), true);
    place(rdram, kSeriesRecordPage, screen_record(kOptionsScreen), m == kFromMainMenu ? 1 : -1);
    const SeriesRecordText t = series_record_text(m);
    set_help(rdram, screen_element(rdram, kOptionsScreen, 11), t.control);
    // The null test comes first, so a mode without a status routine makes no call and takes the
    // none text.
    const bool stored = t.status != nullptr && static_cast<int32_t>(call(t.status, rdram, ctx)) == 0;
    set_help(rdram, screen_element(rdram, kSeriesRecordPage, 0), stored ? t.stored : t.none);
}

} // namespace

extern "C" void func_800ACF38(uint8_t* rdram, xlate_context* ctx) {
    // arrange_rows has to run first: from the main menu it hides element 11, and
    // arrange_series_record then shows it again where the series record is offered.
    arrange_rows(rdram);
    arrange_series_record(rdram, ctx);
    // Element 2 is the selector of general option 1. Though hidden, it is still loaded below and
    // stored by func_800ACE74, so its byte survives the visit.
    set_shown(rdram, screen_element(rdram, kOptionsScreen, 2), false);
    set_shown(rdram, screen_element(rdram, kOptionsScreen, 3), false);
    const uint32_t rules = screen_element(rdram, kOptionsScreen, 10);
    xlate::write(rdram, rules, ScreenElement::type, uint16_t{0x6341});
    set_help(rdram, rules, 0x109);
    // Makes a difference when arrange_series_record returned early, since element 11 has then not
    // been given its number.
    if (has_mode_bit(mode(rdram), ModeBits::from_descriptor)) {
        set_help(rdram, screen_element(rdram, kOptionsScreen, 11), 0x10C);
    }
    func_800ACEE4(rdram, ctx);
    for (uint32_t k = 0; k < kGeneralOptions; k++) {
        const uint32_t e = general_selector(rdram, k);
        // The load filled clamped_slot, but commit_value reads target_slot and overwrites
        // clamped_slot. Without this copy the loaded byte would be lost to the selector's previous
        // target.
        xlate::write(rdram, e, ScreenElement::target_slot, xlate::read(rdram, e, ScreenElement::clamped_slot));
        commit_value(rdram, e);
    }
    set_cursor(rdram, screen_record(kOptionsScreen), 14);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800ACF38, 0x39C, func_800ACF38);
