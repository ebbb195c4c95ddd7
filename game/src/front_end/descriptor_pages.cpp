// The descriptor pages: screen 6 offers the series groups, screen 7 one
// roster page's descriptors as a row of buttons with the won ones marked;
// and the roster record tests of the random entrants and line-ups.
#include "game/front_end/descriptor_pages.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/roster.h"
#include "game/front_end/descriptor_records.h"
#include "game/rom_data.h"
#include "menu_words.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using E = brx::engine::SetupEntry;
using G = brx::engine::GameSetupRecord;
using engine::ModeBits;

namespace {

constexpr int32_t kGroupPage = 6;
constexpr int32_t kDescriptorPage = 7;
constexpr int32_t kSpecialRosterPage = 4;
// Sits just above the 8-bit code, so one value word carries both: code 0x12 becomes 0x112 once
// won.
constexpr uint16_t kCompletedMark = 0x100;

void set_result(xlate_context* ctx, int32_t v) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(v));
}
// Entry 0 is the sideways shift of the group page; entries 1 and 2 are the distances between
// descriptor buttons.
double step(const uint8_t* rdram, uint32_t k) {
    return xlate::rd_f64(rdram, rom::kDescriptorSteps.address + rom::kDescriptorSteps.element_size * k);
}
uint32_t completed(const uint8_t* rdram) {
    return setup_field(rdram, G::completed);
}
bool complete(uint32_t word, uint32_t group) {
    // Every bit of the group must be set. For a group of bits 0x0F, say, a word of 0x07 does not
    // count as complete.
    return (word & group) == group;
}
// 0 none, 1 only group A, 2 only group B, 3 both.
int32_t groups(const uint8_t* rdram) {
    const uint32_t w = completed(rdram);
    return (complete(w, kGroupA) ? 1 : 0) + (complete(w, kGroupB) ? 2 : 0);
}
uint32_t descriptor(const uint8_t* rdram) {
    return setup_field(rdram, G::descriptor);
}

} // namespace

// Until a group is complete, element 2 is hidden and elements 0 to 4 all stand shifted by step 0.
extern "C" void func_800B0A24(uint8_t* rdram, xlate_context*) {
    const bool offered = groups(rdram) != 0;
    set_shown(rdram, screen_element(rdram, kGroupPage, 2), offered);
    const double shift = step(rdram, 0);
    for (uint32_t k = 0; k <= 4; k++) {
        const uint32_t e = screen_element(rdram, kGroupPage, k);
        // The position starts from the definition and not from the element's current x, so
        // repeated calls do not add up the shift.
        const int16_t home = xlate::read(rdram, xlate::read(rdram, e, ScreenElement::definition), ElementDefinition::x);
        xlate::write(rdram, e, ScreenElement::x, offered ? static_cast<float>(home) : static_cast<float>(home + shift));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B0A24, 0x170, func_800B0A24);

namespace {

void fill_button(uint8_t* rdram, uint32_t e, uint32_t d, float x) {
    set_shown(rdram, e, true);
    xlate::write(rdram, e, ScreenElement::x, x);
    xlate::write(rdram, e, ScreenElement::type, xlate::read(rdram, d, ModeDescriptor::button_type));
    const uint8_t code = xlate::read(rdram, d, ModeDescriptor::code);
    // The high nibble selects a group of four bits and the low nibble a bit within it: code 0x21
    // is bit 4 * 2 + 1 = 9. Low nibbles must stay within 0 to 3 to keep codes of different groups
    // apart.
    const uint32_t bit = 4u * (code >> 4) + (code & 0xF);
    const bool won = ((completed(rdram) >> (bit & 31)) & 1) != 0;
    xlate::write(rdram, e, ScreenElement::value, static_cast<uint16_t>(code | (won ? kCompletedMark : 0)));
    xlate::write(rdram, e, ScreenElement::help, xlate::read(rdram, d, ModeDescriptor::button_text));
}

} // namespace

// Records the page and its roster entry in the setup record, lays the buttons out from left to
// right, then hides what the page does not offer.
extern "C" void func_800B0B94(uint8_t* rdram, xlate_context* ctx) {
    const auto p = static_cast<int32_t>(arg(ctx, 0));
    set_setup_field(rdram, G::page, static_cast<int16_t>(p));
    const uint32_t page = roster_page_entry(p);
    set_setup_field(rdram, G::page_entry, page);
    const auto n = static_cast<int32_t>(xlate::read(rdram, page, engine::RosterPage::descriptor_count));
    const uint32_t descriptors = xlate::read(rdram, page, engine::RosterPage::descriptors);
    // Each button beyond the first moves the start 39 units left: one button starts at 0, two at
    // -39, three at -78.
    double x = static_cast<double>(n - 1) * -0.75 * 52.0;
    // Completed groups matter only on the special page; elsewhere g is 0 and every descriptor
    // keeps its button.
    const int32_t g = p == kSpecialRosterPage ? groups(rdram) : 0;
    if (g == 1) {
        x = 0.0;
    } else if (g == 2) {
        // Button 0 will be hidden, so the row starts further left and the visible button 1 stands
        // one step on from -78.
        x = -78.0;
    }
    for (int32_t k = 0; k < n; k++) {
        const auto i = static_cast<uint32_t>(k);
        fill_button(rdram, screen_element(rdram, kDescriptorPage, i), descriptors + ModeDescriptor::size * i,
                    static_cast<float>(x));
        // With an odd count the first gap uses step 1 and later gaps step 2; with an even count
        // every gap uses step 2.
        x += step(rdram, k == 0 && n % 2 != 0 ? 1 : 2);
    }
    for (int32_t k = n < 0 ? 0 : n; k < 3; k++) {
        set_shown(rdram, screen_element(rdram, kDescriptorPage, static_cast<uint32_t>(k)), false);
    }
    const uint32_t record = screen_record(kDescriptorPage);
    set_cursor(rdram, record, 0);
    // This has to come after the loop, because fill_button shows every button it fills. With only
    // group B complete the cursor also moves to button 1, as button 0 is no longer there.
    if (g == 2) {
        set_shown(rdram, screen_element(rdram, kDescriptorPage, 0), false);
        set_cursor(rdram, record, 1);
    } else if (g == 1) {
        set_shown(rdram, screen_element(rdram, kDescriptorPage, 1), false);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B0B94, 0x2F8, func_800B0B94);

// ---- Record tests -----------------------------------------------------------------------

extern "C" void func_800B0E8C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t id = arg(ctx, 0);
    // Other modes exclude nobody, and the descriptor is not read for them. Here -1 means the
    // record may be used and 0 that it is excluded.
    if (!has_mode_bit(mode(rdram), ModeBits::from_descriptor)) {
        set_result(ctx, -1);
        return;
    }
    const auto c = static_cast<int32_t>(call(func_800295F8, rdram, ctx, id));
    const uint16_t f = xlate::read(rdram, descriptor(rdram), ModeDescriptor::flags);
    bool excluded = false;
    // The first flag wins: when both are set, only class 1 is excluded and class 2 passes.
    if ((f & xlate::bits(DescriptorFlags::page_5)) != 0) {
        excluded = c == 1;
    } else if ((f & xlate::bits(DescriptorFlags::no_class_2)) != 0) {
        excluded = c == 2;
    }
    set_result(ctx, excluded ? 0 : -1);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B0E8C, 0x84, func_800B0E8C);

namespace {

bool in_an_entry(const uint8_t* rdram, uint16_t id) {
    for (uint32_t i = 0; i < G::entries.count; i++) {
        // Both sides are compared as 16 bits, so a record stored as a negative number still
        // matches its id.
        if (static_cast<uint16_t>(xlate::read(rdram, setup_entry(i), E::record)) == id) {
            return true;
        }
    }
    return false;
}

// The descriptor stores character numbers, which are turned into record ids before comparing. It
// is read without a mode check, so the setup record must hold a descriptor whenever eligible gets
// this far.
bool fixed_character(uint8_t* rdram, xlate_context* ctx, uint16_t id) {
    const uint32_t d = descriptor(rdram);
    const auto id_of = [&](uint8_t number) { return static_cast<uint16_t>(call(func_8002980C, rdram, ctx, number)); };
    return id_of(xlate::read(rdram, d, ModeDescriptor::first_character)) == id ||
           id_of(xlate::read(rdram, d, ModeDescriptor::second_character)) == id;
}

// A record passes when the first two calls return nonzero, no setup entry holds it, it is neither
// of the descriptor's characters, and the last call returns zero. Tests stop at the first failure,
// so later calls may not run.
bool eligible(uint8_t* rdram, xlate_context* ctx, uint32_t id) {
    const auto id16 = static_cast<uint16_t>(id);
    if (call(func_80029830, rdram, ctx, id) == 0 || call(func_800B0E8C, rdram, ctx, id) == 0 ||
        in_an_entry(rdram, id16) || fixed_character(rdram, ctx, id16)) {
        return false;
    }
    return call(func_8002989C, rdram, ctx, id) == 0;
}

} // namespace

extern "C" void func_800B0F10(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, eligible(rdram, ctx, arg(ctx, 0)) ? -1 : 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B0F10, 0xD4, func_800B0F10);

// Looks up the record of the given setup entry and hands it on; it sets no result of its own.
extern "C" void func_800B0FE4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t e = setup_entry(arg(ctx, 0));
    call(func_800297C0, rdram, ctx, widened(xlate::read(rdram, e, E::record)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B0FE4, 0x2C, func_800B0FE4);
