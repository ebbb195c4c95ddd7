// Mode descriptors: choosing one sets the mode and its preset; its random
// entrants are a shuffled field of the eligible records; a series steps on
// to its next match; a descriptor match's positions are the player's entry
// against the descriptor's fixed characters or a placeholder.
#include "game/front_end/mode_descriptors.h"

#include <array>
#include <utility>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/roster.h"
#include "game/front_end/descriptor_pages.h"
#include "game/front_end/descriptor_records.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/match_rules.h"
#include "game/front_end/participant_control.h"
#include "game/front_end/player_slots.h"
#include "game/front_end/setup_return.h"
#include "game/system_library/memory.h"
#include "menu_words.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using E = brx::engine::SetupEntry;
using G = brx::engine::GameSetupRecord;
using P = brx::engine::PlayerSetup;
using engine::ModeBits;
using engine::ModeClass;

namespace {

// Turns a chosen descriptor into setup state, then fills entries and player slots from that state.
// func_800B13F8 stores the descriptor's address and the mode in the game setup; the entrant and
// line-up routines take neither as an argument but read them back from there, so both must be set
// before those run. func_800B1120 leaves its entrants in the win-loss records' total words and
// their number in the setup's entry count. func_800B1558 and func_800B16D8 write the player setup
// slots and both end in finish_line_up. A pair's entries lie side by side, at 2n and 2n + 1.
constexpr int32_t kDescriptorPageBits = 7;
constexpr int32_t kAllRecordsPage = 4;
constexpr int32_t kPageFive = 5;
constexpr uint32_t kPresetBase = 2;
constexpr uint32_t kCharacters = engine::kWinLoss.count; // character numbers 0..43
constexpr int32_t kParticipantScreen = 22;
constexpr int32_t kDefaultLevel = 5;

uint32_t descriptor(const uint8_t* rdram) {
    return setup_field(rdram, G::descriptor);
}
// The page comes from the descriptor's own code, not from the setup's page field, so it still
// names the descriptor's page after func_800B13F8 has put page 5 in that field.
uint32_t descriptor_page(const uint8_t* rdram) {
    return xlate::read(rdram, descriptor(rdram), ModeDescriptor::code) >> 4;
}
bool pairs(const uint8_t* rdram) {
    return has_class(mode(rdram), ModeClass::two_on_two);
}
// The page number and the address of its roster entry are stored together, so that the two fields
// agree.
void set_page(uint8_t* rdram, int32_t page) {
    set_setup_field(rdram, G::page, static_cast<int16_t>(page));
    set_setup_field(rdram, G::page_entry, roster_page_entry(page));
}

} // namespace

extern "C" void func_800B13F8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t code = arg(ctx, 0);
    // Read before anything is changed, because the routine returns the screen that was current on
    // entry.
    const int16_t screen = current_screen(rdram);
    // Bits 4 to 6 of the code are the page and the low four bits the descriptor's index on it:
    // 0x23 is descriptor 3 of page 2.
    const auto page = static_cast<int32_t>((code >> 4) & kDescriptorPageBits);
    set_page(rdram, page);
    const uint32_t d = xlate::read(rdram, roster_page_entry(page), engine::RosterPage::descriptors) +
                       ModeDescriptor::size * (code & 0xF);
    set_setup_field(rdram, G::descriptor, d);
    const uint16_t f = xlate::read(rdram, d, ModeDescriptor::flags);
    // Only the setup's page moves to page 5. The descriptor's address was worked out from the
    // code's page and stays as it is.
    if ((f & xlate::bits(DescriptorFlags::page_5)) != 0) {
        set_page(rdram, kPageFive);
    }
    // The descriptor's flags serve directly as mode bits, with from_descriptor added. They are
    // stored before the two calls below, which therefore run with the new mode in place.
    set_mode(rdram, static_cast<uint16_t>(f | xlate::bits(ModeBits::from_descriptor)));
    // The preset is the descriptor's page plus 2, so a descriptor whose code is 0x23 asks for
    // preset 4, whether or not page 5 was set above.
    call(func_800A3000, rdram, ctx, descriptor_page(rdram) + kPresetBase);
    call(func_800AED1C, rdram, ctx, 0u);
    ctx->r2 = xlate::n64_reg(widened(screen));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B13F8, 0xBC, func_800B13F8);

namespace {

struct Candidates {
    std::array<uint32_t, kCharacters> id{};
    uint32_t count = 0;

    void offer(uint8_t* rdram, xlate_context* ctx, uint32_t record) {
        // The room is tested first, so a full list neither grows nor asks about further records. A
        // record for which func_800B0F10 gives 0 is left out, and the list has no gaps.
        if (count < id.size() && call(func_800B0F10, rdram, ctx, record) != 0) {
            id[count++] = record;
        }
    }
};

Candidates candidates(uint8_t* rdram, xlate_context* ctx) {
    Candidates c;
    const auto p = static_cast<int32_t>(descriptor_page(rdram));
    // Page 4 draws on all the characters by number instead of on a page's own list. Number 0 is
    // passed over, so at most 43 records are offered.
    if (p == kAllRecordsPage) {
        for (uint32_t number = 1; number < kCharacters; number++) {
            c.offer(rdram, ctx, call(func_8002980C, rdram, ctx, number));
        }
        return c;
    }
    const uint32_t count = xlate::read(rdram, roster_page_entry(p), engine::RosterPage::count);
    // Any other page offers its own records, by index from 0 to its count less one.
    for (uint32_t k = 0; k < count; k++) {
        c.offer(rdram, ctx, call(func_80029854, rdram, ctx, static_cast<uint32_t>(p), k));
    }
    return c;
}

// m swaps, each between two places drawn one after the other.
void shuffle(uint8_t* rdram, xlate_context* ctx, Candidates& c) {
    // An empty list never enters the loop, which also keeps the remainders below from dividing by
    // zero.
    for (uint32_t k = 0; k < c.count; k++) {
        // The two draws are separate statements so that their order is fixed; as arguments of one
        // call they could be evaluated either way round. A list of n takes 2n draws, and equal
        // places leave it as it was.
        const uint32_t i = call(func_80011BF0, rdram, ctx) % c.count;
        const uint32_t j = call(func_80011BF0, rdram, ctx) % c.count;
        std::swap(c.id[i], c.id[j]);
    }
}

} // namespace

// The list goes into the per-character records' first words, from entry 1.
extern "C" void func_800B1120(uint8_t* rdram, xlate_context* ctx) {
    // All the totals are cleared first, entry 0 included, so the words after the end of a shorter
    // list read 0 and nothing of an earlier list remains.
    for (uint32_t k = 0; k < kCharacters; k++) {
        xlate::write(rdram, engine::kWinLoss.at(k), engine::WinLossRecord::total, 0u);
    }
    Candidates c = candidates(rdram, ctx);
    shuffle(rdram, ctx, c);
    for (uint32_t k = 0; k < c.count; k++) {
        xlate::write(rdram, engine::kWinLoss.at(k + 1), engine::WinLossRecord::total, c.id[k]);
    }
    const auto m = static_cast<int32_t>(c.count);
    // In pairs the count is of teams, and an odd record at the end is not counted: 7 records make
    // 3 entries, while singly they make 7.
    set_setup_field(rdram, G::entry_count, static_cast<int16_t>(pairs(rdram) ? m / 2 : m));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B1120, 0x2D8, func_800B1120);

extern "C" void func_800B14B4(uint8_t* rdram, xlate_context* ctx) {
    set_setup_field(rdram, G::first_participant, 0);
    // The next opponent is the series item held in the menu globals; the player's side is
    // participant 0.
    set_setup_field(rdram, G::second_participant, menu_global(rdram, MenuGlobals::series_item));
    call(func_800AED1C, rdram, ctx, 0u);
    call(func_800B0478, rdram, ctx, 0u);
    const uint32_t record = screen_record(kParticipantScreen);
    // Screen 22 gets its cursor and its placement, made from the current screen's record, before
    // the routines after them run.
    set_cursor(rdram, record, 6);
    place(rdram, kParticipantScreen, screen_record(current_screen(rdram)), 1);
    func_800AF4A0(rdram, ctx);
    for (uint32_t k = 0; k < NoticeWords::word.count; k++) {
        // Every notice word is set to -1 before func_800AFADC is called.
        xlate::write(rdram, kScratchWords, NoticeWords::word, k, -1);
    }
    func_800AFADC(rdram, ctx);
    ctx->r2 = xlate::n64_reg(widened(kParticipantScreen));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B14B4, 0xA4, func_800B14B4);

namespace {

int32_t slot(const uint8_t* rdram, auto field, uint32_t p) {
    return xlate::read(rdram, engine::kPlayerSetup.address, field, p);
}
void set_slot(uint8_t* rdram, auto field, uint32_t p, int32_t v) {
    xlate::write(rdram, engine::kPlayerSetup.address, field, p, v);
}
void load(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t entry) {
    call(func_800AE720, rdram, ctx, p, entry, 0u);
}
void computer(uint8_t* rdram, xlate_context* ctx, uint32_t p, uint32_t id) {
    call(func_800AE7D4, rdram, ctx, p, id);
}
// The descriptor holds character numbers, and this turns one into a record id through the same
// lookup that candidates() uses for page 4.
uint32_t fixed_id(uint8_t* rdram, xlate_context* ctx, auto field) {
    return call(func_8002980C, rdram, ctx, xlate::read(rdram, descriptor(rdram), field));
}
// The controllers numbered, the rules built and the screen remembered.
void finish_line_up(uint8_t* rdram, xlate_context* ctx, bool numbered) {
    if (numbered) {
        func_800AEA98(rdram, ctx);
    }
    func_800AFF34(rdram, ctx);
    func_800A3E8C_s2(rdram, ctx);
}

// Against one fixed character; the same record twice plays in the other
// variant.
void single_line_up(uint8_t* rdram, xlate_context* ctx, int32_t n, uint32_t a, uint32_t b) {
    // Slot 0 must be filled before the opponent is chosen, since its record decides between a and
    // b. With a negative n it keeps what it already holds.
    if (n >= 0) {
        load(rdram, ctx, 0, static_cast<uint32_t>(n));
    }
    // The first fixed character is the opponent unless the player has that record, and then the
    // second steps in. The records can still match if a and b are the same, which is the case
    // handled next.
    computer(rdram, ctx, 1, static_cast<int32_t>(a) == slot(rdram, P::record, 0) ? b : a);
    if (slot(rdram, P::record, 0) == slot(rdram, P::record, 1)) {
        // Variant 0 in slot 0 gives 1 in slot 1, and any other variant gives 0.
        set_slot(rdram, P::variant, 1, slot(rdram, P::variant, 0) == 0 ? 1 : 0);
    }
    set_slot(rdram, P::record, 2, -1);
    set_slot(rdram, P::controller, 2, -1);
}

} // namespace

extern "C" void func_800B1558(uint8_t* rdram, xlate_context* ctx) {
    const auto n = static_cast<int32_t>(arg(ctx, 0));
    func_800AE658(rdram, ctx);
    const uint32_t a = fixed_id(rdram, ctx, ModeDescriptor::first_character);
    const uint32_t b = fixed_id(rdram, ctx, ModeDescriptor::second_character);
    if (pairs(rdram)) {
        if (n >= 0) {
            // Entry n of a pairs mode is a team: n = 3 loads setup entries 6 and 7 into slots 0
            // and 1.
            const auto first = static_cast<uint32_t>(2 * n);
            load(rdram, ctx, 0, first);
            load(rdram, ctx, 1, first + 1);
            // Slot 1's source is set to the team's first entry, 6 in that example, after load() so
            // that this value is the one that stays.
            set_slot(rdram, P::source, 1, static_cast<int32_t>(first));
        }
        computer(rdram, ctx, 2, a);
        computer(rdram, ctx, 3, b);
    } else {
        single_line_up(rdram, ctx, n, a, b);
    }
    // With a negative n no player entry was loaded, and the controllers are not numbered.
    finish_line_up(rdram, ctx, n >= 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B1558, 0x180, func_800B1558);

namespace {

constexpr uint32_t kPlaceholder = 0x401;
constexpr uint32_t kSecondPlaceholder = 0x501;

} // namespace

extern "C" void func_800B16D8(uint8_t* rdram, xlate_context* ctx) {
    const auto n = static_cast<int32_t>(arg(ctx, 0));
    func_800AE658(rdram, ctx);
    const bool in_pairs = pairs(rdram);
    // The first slot of the opposing side: 2 when slots 0 and 1 are a team, otherwise 1. It is
    // also stored as slot 0's source.
    const uint32_t k = in_pairs ? 2 : 1;
    if (in_pairs) {
        load(rdram, ctx, 1, 1);
        set_slot(rdram, P::source, 1, 2);
    }
    load(rdram, ctx, 0, 0);
    set_slot(rdram, P::source, 0, static_cast<int32_t>(k));
    // The sign of n does no more than choose between the two placeholder ids; the player's entries
    // are 0 and 1 in either case.
    computer(rdram, ctx, k, n >= 0 ? kPlaceholder : kSecondPlaceholder);
    if (in_pairs) {
        computer(rdram, ctx, 3, fixed_id(rdram, ctx, ModeDescriptor::second_character));
    }
    finish_line_up(rdram, ctx, true);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B16D8, 0xDC, func_800B16D8);

namespace {

// The record of the same page whose index differs in its lowest bit.
uint32_t partner(uint8_t* rdram, xlate_context* ctx, uint32_t id) {
    // The lookup packs the page in bits 8 to 15 and the index in the low byte: 0x0204 leads to
    // page 2, index 5, and 0x0205 back to index 4.
    const uint32_t at = call(func_800292E0, rdram, ctx, id);
    return call(func_80029854, rdram, ctx, (at >> 8) & 0xFF, (at & 0xFF) ^ 1);
}

void put_entry(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t entry, uint32_t id) {
    const uint32_t page = call(func_800296B4, rdram, ctx, id);
    // The routine takes six arguments, four in registers, so the level and a zero must be on the
    // stack before the call.
    stack.set_argument(rdram, 0, kDefaultLevel);
    stack.set_argument(rdram, 1, 0);
    call(func_800A5AC4, rdram, ctx, entry, page, id, 0u);
}

} // namespace

extern "C" void func_800B1010(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint32_t kFrame = 0x28;
    const uint32_t s = arg(ctx, 0);
    uint32_t first = arg(ctx, 1);
    uint32_t second = partner(rdram, ctx, first);
    const StackFrame stack(ctx, kFrame);
    // The new team is held against entries 0 and 1, comparing the low 16 bits. If either of its
    // records is there already, both are replaced, so a pair is never half kept.
    for (uint32_t i : {0u, 1u}) {
        const auto taken = static_cast<uint16_t>(xlate::read(rdram, setup_entry(i), E::record));
        if (static_cast<uint16_t>(first) == taken || static_cast<uint16_t>(second) == taken) {
            first = call(func_800B0FE4, rdram, ctx, 0u);
            second = call(func_800B0FE4, rdram, ctx, 1u);
            // One match is enough; the replacements are not compared again.
            break;
        }
    }
    // Team s fills entries 2s and 2s + 1, so s = 1 writes entries 2 and 3.
    put_entry(rdram, ctx, stack, 2 * s, first);
    put_entry(rdram, ctx, stack, 2 * s + 1, second);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B1010, 0x110, func_800B1010);
