// The controller count pages: each selector's value, applied value and
// reference value follow the mode and the usable controllers before the page
// is shown; screens 5 and 11 hand their reference values to the setup
// entries' controller bytes.
#include "game/front_end/controller_pages.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/menu_support.h"
#include "game/front_end/screens.h"
#include "menu_frame.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using E = brx::engine::SetupEntry;
using G = brx::engine::GameSetupRecord;
using engine::ModeClass;

namespace {

constexpr int32_t kValueSteps = 128;
// Screen 5 alternates labels at even elements with selectors at odd ones, so eight pairs fill
// elements 0 to 15. Element 16 is the total's caption and 18 the total.
constexpr uint32_t kEntrySelectors = 8;
constexpr uint16_t kTotalOne = 0x0112;
constexpr uint16_t kTotalMany = 0x0113;

uint8_t reference(const uint8_t* rdram, uint32_t e) {
    return xlate::read(rdram, e, ScreenElement::clamped_slot);
}
// Moves the target and its offset together, 128 steps a value, so value 2 has offset 256. The
// applied and reference values stay as they were; set_selector changes those too.
void set_value(uint8_t* rdram, uint32_t e, uint8_t v) {
    xlate::write(rdram, e, ScreenElement::target_slot, v);
    xlate::write(rdram, e, ScreenElement::slot_offset, static_cast<int16_t>(v * kValueSteps));
}
// Value, applied value and reference value alike.
void set_selector(uint8_t* rdram, uint32_t e, uint8_t v) {
    set_value(rdram, e, v);
    xlate::write(rdram, e, ScreenElement::slot, v);
    xlate::write(rdram, e, ScreenElement::clamped_slot, v);
}
// The largest value the input handler steps to, over the flags' low byte.
void set_largest(uint8_t* rdram, uint32_t e, uint16_t largest) {
    // The largest value lives in the high byte: flags 0x0103 with a largest value of 2 become
    // 0x0203, and the flag bits below survive.
    xlate::write(rdram, e, ScreenElement::flags, static_cast<uint16_t>((flags_of(rdram, e) & 0xFF) | largest << 8));
}
void set_kind(uint8_t* rdram, uint32_t e, uint16_t type, uint16_t largest) {
    xlate::write(rdram, e, ScreenElement::type, type);
    set_largest(rdram, e, largest);
}
void set_type(uint8_t* rdram, uint32_t e, uint16_t type) {
    xlate::write(rdram, e, ScreenElement::type, type);
}
uint16_t total_type(int32_t players) {
    return players >= 2 ? kTotalMany : kTotalOne;
}
// The count is signed, and the callers treat a negative one as no entries.
int16_t entry_count(const uint8_t* rdram) {
    return setup_field(rdram, G::entry_count);
}

// Screen 4 picks the class; the controllers go out over screen 5's entry
// selectors, two a pair in pair modes.
void prepare_class_page(uint8_t* rdram) {
    const uint16_t m = mode(rdram);
    const bool single = has_class(m, ModeClass::one_on_one);
    xlate::write(rdram, screen_element(rdram, 4, 0), ScreenElement::help, static_cast<uint16_t>(single ? 222 : 223));
    set_type(rdram, screen_element(rdram, 4, 1), single ? 0x0117 : 0x0115);
    int32_t left = controllers(rdram);
    // All eight selectors are dealt, whatever the entry count. Three controllers give 2, 1, 0 and
    // so on in pair modes, and 1, 1, 1, 0 and so on otherwise.
    for (uint32_t k = 0; k < kEntrySelectors; k++) {
        const uint8_t v = has_class(m, ModeClass::two_on_two) && left >= 2 ? 2 : left == 0 ? 0 : 1;
        left -= v;
        set_selector(rdram, screen_element(rdram, 5, 2 * k + 1), v);
    }
}

// Does not deal the controllers again: it adds up the reference values already in the selectors,
// so those set by prepare_class_page or changed since are kept. The entry count must not exceed
// eight, because a ninth label would land on element 16, the total's caption.
void prepare_entry_page(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    const bool single = has_class(m, ModeClass::one_on_one);
    const int32_t n = entry_count(rdram);
    int32_t sum = 0;
    for (int32_t i = 0; i < n; i++) {
        const auto k = static_cast<uint32_t>(i);
        const uint32_t label = screen_element(rdram, 5, 2 * k);
        const uint32_t selector = screen_element(rdram, 5, 2 * k + 1);
        // The entry's index is added to the base type, so entry 3 gets 0x0C83 in single modes and
        // 0x0C03 in the others.
        set_type(rdram, label, static_cast<uint16_t>((single ? 0x0C80 : 0x0C00) + i));
        clear_flag(rdram, label, ElementFlags::invisible);
        set_kind(rdram, selector, single ? 0x0D00 : 0x0D01, has_class(m, ModeClass::two_on_two) ? 2 : 1);
        xlate::write(rdram, selector, ScreenElement::help, static_cast<uint16_t>(single ? 225 : 226));
        clear_flag(rdram, selector, ElementFlags::invisible);
        sum += reference(rdram, selector);
    }
    // Pairs past the count are hidden but keep their values, which are left out of the sum. A
    // negative count starts at 0 and hides all eight.
    for (auto k = static_cast<uint32_t>(n < 0 ? 0 : n); k < kEntrySelectors; k++) {
        set_flag(rdram, screen_element(rdram, 5, 2 * k), ElementFlags::invisible);
        set_flag(rdram, screen_element(rdram, 5, 2 * k + 1), ElementFlags::invisible);
    }
    // Element 1 is the first selector; element 0 is only its label.
    set_cursor(rdram, screen_record(5), 1);
    const uint32_t total = screen_element(rdram, 5, 18);
    set_selector(rdram, total, static_cast<uint8_t>(sum));
    // Must follow set_selector, which has just written sum * 128 into the same offset; the called
    // function's result replaces it.
    xlate::write(rdram, total, ScreenElement::slot_offset,
                 static_cast<int16_t>(call(func_80097F48, rdram, ctx, total, widened(sum))));
    set_type(rdram, screen_element(rdram, 5, 16), total_type(sum));
}

// Fills the first side before the second. One on one gives 1 and 0 for one controller, 1 and 1
// from two up. Two on two gives 1 and 0, 2 and 0, 2 and 1, then 2 and 2 for one to four. The
// remaining modes stop at 2 and 1, since their second side takes one at most.
void prepare_sides_page(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    const int32_t c = controllers(rdram);
    const uint32_t first = screen_element(rdram, 10, 0);
    const uint32_t second = screen_element(rdram, 10, 1);
    set_value(rdram, first, 1);
    set_value(rdram, second, 0);
    if (has_class(m, ModeClass::one_on_one)) {
        set_kind(rdram, first, 0x0D00, 1);
        set_kind(rdram, second, 0x0D00, 1);
        set_selector(rdram, first, 1);
        set_selector(rdram, second, c >= 2 ? 1 : 0);
    } else if (has_class(m, ModeClass::two_on_two)) {
        set_kind(rdram, first, 0x0D01, 2);
        set_kind(rdram, second, 0x0D01, 2);
        set_selector(rdram, first, c >= 2 ? 2 : 1);
        if (c == 4) {
            // The second side's reference keeps what it was.
            set_value(rdram, second, 2);
            // The applied value follows the old reference, not the new value: with a reference of
            // 1 the selector targets 2 while both applied and reference values are 1.
            xlate::write(rdram, second, ScreenElement::slot, reference(rdram, second));
        } else {
            set_selector(rdram, second, c == 3 ? 1 : 0);
        }
    } else {
        set_kind(rdram, first, 0x0D01, 2);
        set_kind(rdram, second, 0x0D00, 1);
        set_selector(rdram, first, c >= 2 ? 2 : 1);
        set_selector(rdram, second, c >= 3 ? 1 : 0);
    }
    const int32_t sum =
        xlate::read(rdram, first, ScreenElement::target_slot) + xlate::read(rdram, second, ScreenElement::target_slot);
    // With one or more controllers the cases above never hand out more than c. Only a count below
    // one gets here, because the first side is given at least 1.
    if (c < sum) {
        call(func_800ABAD0, rdram, ctx, first, second, widened(c));
    }
}

// The two selectors split four places, so three controllers show 3 and 1. The caption's type is
// read back from the first selector and therefore has to be set after it.
void prepare_players_page(uint8_t* rdram) {
    const int32_t c = controllers(rdram);
    set_selector(rdram, screen_element(rdram, 14, 0), static_cast<uint8_t>(c));
    set_selector(rdram, screen_element(rdram, 14, 1), static_cast<uint8_t>(4 - c));
    place(rdram, 14, screen_record(current_screen(rdram)), 1);
    set_type(rdram, screen_element(rdram, 14, 2), total_type(reference(rdram, screen_element(rdram, 14, 0))));
}

} // namespace

// Prepares the page of the given screen before it is shown. Screens without a case are left
// unchanged, and the screen number is returned in r2 either way.
extern "C" void func_800ABB44(uint8_t* rdram, xlate_context* ctx) {
    const auto screen = static_cast<int32_t>(arg(ctx, 0));
    switch (screen) {
        case 4:
            prepare_class_page(rdram);
            break;
        case 5:
            prepare_entry_page(rdram, ctx);
            break;
        case 8:
            // Never shows less than 1, even with no controller.
            set_selector(rdram, screen_element(rdram, 8, 0), controllers(rdram) >= 2 ? 2 : 1);
            break;
        case 10:
            prepare_sides_page(rdram, ctx);
            break;
        case 14:
            prepare_players_page(rdram);
            break;
        default:
            break;
    }
    ctx->r2 = xlate::n64_reg(widened(screen));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800ABB44, 0x7D8, func_800ABB44);

namespace {

void set_controller(uint8_t* rdram, uint32_t entry, uint8_t c) {
    xlate::write(rdram, setup_entry(entry), E::controller, c);
}

// The partner of a pair keeps its byte; past the last entry written, one
// more entry is cleared.
void store_entry_page(uint8_t* rdram) {
    // In pair modes each selector stands for two setup entries and only the first is written.
    // Three selectors write entries 0, 2 and 4 and clear 6; in other modes they write 0, 1 and 2
    // and clear 3.
    const uint32_t step = has_class(mode(rdram), ModeClass::two_on_two) ? 2 : 1;
    const int32_t n = entry_count(rdram);
    uint32_t entry = 0;
    for (int32_t i = 0; i < n; i++) {
        set_controller(rdram, entry, reference(rdram, screen_element(rdram, 5, 2 * static_cast<uint32_t>(i) + 1)));
        entry += step;
    }
    // With a count of zero or less the loop writes nothing and entry 0 is the one cleared. A full
    // set of eight selectors clears none.
    if (n < static_cast<int32_t>(kEntrySelectors)) {
        set_controller(rdram, entry, 0);
    }
}

void store_series_sides(uint8_t* rdram) {
    constexpr uint32_t kSideEntries = 5;
    for (uint32_t k = 0; k < 2 * kSideEntries; k++) {
        // Entries 0 to 4 take the first side's value and 5 to 9 the second's, so all five entries
        // of a side hold the same byte.
        set_controller(rdram, k, reference(rdram, screen_element(rdram, 11, k / kSideEntries)));
    }
}

} // namespace

// Copies reference values, not targets, so a value still being changed on the page counts only
// once it has reached the reference field.
extern "C" void func_800AC31C(uint8_t* rdram, xlate_context* ctx) {
    const auto screen = static_cast<int32_t>(arg(ctx, 0));
    if (screen == 5) {
        store_entry_page(rdram);
    } else if (screen == 11) {
        store_series_sides(rdram);
    }
    ctx->r2 = xlate::n64_reg(widened(screen));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AC31C, 0x104, func_800AC31C);
