// The participant positions of the next match, filled from the set-up's
// entries by mode, numbered by controller, and handed back after it.
#include "game/front_end/player_slots.h"

#include <initializer_list>
#include <utility>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/match_rules.h"
#include "game/front_end/setup_return.h"
#include "game/system_library/memory.h"
#include "menu_words.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using E = brx::engine::SetupEntry;
using G = brx::engine::GameSetupRecord;
using P = brx::engine::PlayerSetup;
using engine::ModeClass;
using engine::ModeType;

namespace {

// Marks a field nothing has filled. In the source field it makes func_800B094C pass the position
// over.
constexpr int32_t kNone = -1;
constexpr int32_t kDefaultLevel = 5;
constexpr uint32_t kPositions = engine::kPositions;

void set_slot(uint8_t* rdram, auto field, uint32_t p, int32_t v) {
    xlate::write(rdram, engine::kPlayerSetup.address, field, p, v);
}
int32_t slot(const uint8_t* rdram, auto field, uint32_t p) {
    return xlate::read(rdram, engine::kPlayerSetup.address, field, p);
}
// Address of the position's own parameter block, separate from the parameters in the set-up entry
// it was filled from.
uint32_t block_of(uint32_t p) {
    return P::slots.at(engine::kPlayerSetup.address, p);
}
void clear_blocks(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t p = 0; p < kPositions; p++) {
        call(func_800A3790, rdram, ctx, block_of(p));
    }
}

} // namespace

// Puts all positions back to unfilled, so that those a mode does not use keep -1 and not values
// from the match before. The damage level gets a usable default instead of -1.
extern "C" void func_800AE658(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t p = 0; p < kPositions; p++) {
        set_slot(rdram, P::source, p, kNone);
        set_slot(rdram, P::record, p, kNone);
        set_slot(rdram, P::variant, p, kNone);
        set_slot(rdram, P::controller, p, kNone);
        set_slot(rdram, P::damage_level, p, kDefaultLevel);
    }
    clear_blocks(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AE658, 0xC8, func_800AE658);

// Fills position p from set-up entry e. The controller word is copied as the entry holds it, a
// choice and not yet a controller number; func_800AEA98 turns it into one later.
extern "C" void func_800AE720(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t p = arg(ctx, 0);
    const uint32_t e = arg(ctx, 1);
    const uint32_t copy = arg(ctx, 2);
    const uint32_t entry = setup_entry(e);
    set_slot(rdram, P::record, p, xlate::read(rdram, entry, E::record));
    set_slot(rdram, P::variant, p, xlate::read(rdram, entry, E::variant));
    set_slot(rdram, P::controller, p, xlate::read(rdram, entry, E::controller));
    set_slot(rdram, P::damage_level, p, xlate::read(rdram, entry, E::damage_level));
    // Remembered so that func_800B094C can hand the block back to the same entry after the match.
    set_slot(rdram, P::source, p, static_cast<int32_t>(e));
    if (copy != 0) {
        // Copies from the entry to the position's block; func_800B094C passes the same two
        // addresses the other way round.
        call(func_80012CA0, rdram, ctx, xlate::address_of(entry, E::parameters), block_of(p), E::parameters.count);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AE720, 0xB4, func_800AE720);

// A position set from a record id names entry 0 as its source.
extern "C" void func_800AE7D4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t p = arg(ctx, 0);
    set_slot(rdram, P::record, p, static_cast<int32_t>(arg(ctx, 1)));
    set_slot(rdram, P::variant, p, 0);
    // A zero word means the computer plays, and the numbering leaves it at 0.
    set_slot(rdram, P::controller, p, 0);
    set_slot(rdram, P::damage_level, p, kDefaultLevel);
    set_slot(rdram, P::source, p, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AE7D4, 0x48, func_800AE7D4);

// ---- Side selectors and numbering -----------------------------------------------------

namespace {

// In both classes the first side takes positions 0 and 1, so the second side begins at position 2.
bool pairs_or_threes(uint16_t m) {
    return has_class(m, ModeClass::two_on_two) || has_class(m, ModeClass::three);
}

void load_selector(uint8_t* rdram, uint32_t e, int32_t v) {
    xlate::write(rdram, e, ScreenElement::target_slot, static_cast<uint8_t>(v));
    // One value goes into three fields that have to agree. For v = 2 the target slot is 2, the
    // offset 256, and bits 8 to 11 of the flags hold 2; the low flag byte is kept and the top four
    // bits are cleared.
    xlate::write(rdram, e, ScreenElement::slot_offset, static_cast<int16_t>(v * 128));
    xlate::write(rdram, e, ScreenElement::flags,
                 static_cast<uint16_t>((flags_of(rdram, e) & 0xFF) | ((static_cast<uint32_t>(v) & 0xF) << 8)));
}

} // namespace

// Shows the two sides' controller choices in the selectors of screen 22. It needs the words as
// copied from the entries, so func_800B0478 calls it before the numbering replaces them.
extern "C" void func_800AF170(uint8_t* rdram, xlate_context*) {
    const uint32_t record = screen_record(22);
    const uint32_t other = pairs_or_threes(mode(rdram)) ? 2 : 1;
    load_selector(rdram, element_of(rdram, record, 19), slot(rdram, P::controller, 0));
    load_selector(rdram, element_of(rdram, record, 20), slot(rdram, P::controller, other));
    set_flag(rdram, element_of(rdram, record, 2), ElementFlags::invisible);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AF170, 0xB4, func_800AF170);

namespace {

// Hands out controller numbers in position order. n is the next free number, so n - 1 is how many
// have been given out.
struct Numbering {
    uint8_t* rdram;
    int32_t n = 1;

    // A word of one controller takes the next number; 0 stays computer.
    void single(uint32_t p) {
        if (slot(rdram, P::controller, p) != 0) {
            set_slot(rdram, P::controller, p, n++);
        } else {
            set_slot(rdram, P::controller, p, 0);
        }
    }
    // A side's word: 1 drives both positions with one controller, 2 with two.
    void side(uint32_t first) {
        // Only the first position's word is read; whatever the second held is overwritten. Sides
        // with words 2 and 1 come out as 1, 2 and 3, 3, leaving n at 4.
        const int32_t v = slot(rdram, P::controller, first);
        if (v == 1) {
            set_slot(rdram, P::controller, first, n);
            set_slot(rdram, P::controller, first + 1, n);
            n++;
        } else if (v == 2) {
            set_slot(rdram, P::controller, first, n++);
            set_slot(rdram, P::controller, first + 1, n++);
        } else {
            set_slot(rdram, P::controller, first, 0);
            set_slot(rdram, P::controller, first + 1, 0);
        }
    }
    void count() {
        // Read before the loop, because the first pass overwrites position 0. Here the word is a
        // number of players: 2 gives 1, 2, 0, 0.
        const int32_t d = slot(rdram, P::controller, 0);
        for (uint32_t p = 0; p < kPositions; p++) {
            const bool driven = static_cast<int32_t>(p) < d;
            set_slot(rdram, P::controller, p, driven ? n++ : 0);
        }
    }
};

} // namespace

// Turns the controller choices into controller numbers from 1 up and returns how many were given
// out. It must run once on freshly filled positions: on a second run a side already numbered 3
// would match neither 1 nor 2 and fall to the computer.
extern "C" void func_800AEA98(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    Numbering numbers{rdram};
    // Elimination is tested first and treated as two single positions whatever its class. A mode
    // that meets none of these tests keeps its words and returns 0.
    if (is_type(m, ModeType::elimination) || has_class(m, ModeClass::one_on_one)) {
        numbers.single(0);
        numbers.single(1);
    } else if (has_class(m, ModeClass::two_on_two)) {
        numbers.side(0);
        numbers.side(2);
    } else if (has_class(m, ModeClass::three)) {
        numbers.side(0);
        numbers.single(2);
    } else if (has_class(m, ModeClass::four)) {
        numbers.count();
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(numbers.n - 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AEA98, 0x284, func_800AEA98);

// Adds up the controller words of the positions the class uses: two, three, or four for all other
// classes. This is a sum of words and not a count of controllers, so numbers 1, 2, 3, 3 give 9,
// and positions all played by the computer give 0.
extern "C" void func_800AEA14(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    const uint32_t used = has_class(m, ModeClass::one_on_one) ? 2 : has_class(m, ModeClass::three) ? 3 : 4;
    int32_t sum = 0;
    for (uint32_t p = 0; p < used; p++) {
        sum += slot(rdram, P::controller, p);
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(sum));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AEA14, 0x84, func_800AEA14);

// ---- Slot filling ------------------------------------------------------------------------

namespace {

// The parameter block is left out unless copy is set; of the callers here, only elimination sets
// it.
void load(uint8_t* rdram, xlate_context* ctx, uint32_t p, int32_t e, uint32_t copy = 0) {
    call(func_800AE720, rdram, ctx, p, static_cast<uint32_t>(e), copy);
}
// The total field of entry k in the win-loss table is used here as an entrant's record id, not as
// a count.
uint32_t random_entrant(const uint8_t* rdram, int32_t k) {
    return xlate::read(rdram, engine::kWinLoss.at(static_cast<uint32_t>(k)), engine::WinLossRecord::total);
}

// The player's side comes from the first set-up entries and the opponents from the table. With k =
// 3, two on two reads table entries 6 and 7, and other classes read entry 3.
void fill_descriptor(uint8_t* rdram, xlate_context* ctx, uint16_t m, int32_t k) {
    load(rdram, ctx, 0, 0);
    if (has_class(m, ModeClass::two_on_two)) {
        load(rdram, ctx, 1, 1);
        call(func_800AE7D4, rdram, ctx, 2u, random_entrant(rdram, 2 * k));
        call(func_800AE7D4, rdram, ctx, 3u, random_entrant(rdram, 2 * k + 1));
    } else {
        call(func_800AE7D4, rdram, ctx, 1u, random_entrant(rdram, k));
    }
}

// Each position from the entry of the same number, in the order given.
void fill_same(uint8_t* rdram, xlate_context* ctx, std::initializer_list<int32_t> order) {
    // Each load writes only its own position, so the order changes the sequence of calls and not
    // the resulting positions.
    for (int32_t p : order) {
        load(rdram, ctx, static_cast<uint32_t>(p), p);
    }
}

// The first test that holds decides: the descriptor bit, then the mode types, then the classes. A
// league in two on two is therefore filled by its participants and not from entries 0 to 3. Here b
// is the first participant and a the second.
void fill_by_mode(uint8_t* rdram, xlate_context* ctx, uint16_t m, int32_t a, int32_t b) {
    if (has_mode_bit(m, engine::ModeBits::from_descriptor)) {
        fill_descriptor(rdram, ctx, m, a);
    } else if (is_type(m, ModeType::elimination)) {
        // The blocks are copied along, and func_800B0478 skips clearing them for this type.
        load(rdram, ctx, 0, b, 1);
        load(rdram, ctx, 1, a, 1);
    } else if (is_type(m, ModeType::bracket) || is_type(m, ModeType::league)) {
        if (has_class(m, ModeClass::two_on_two)) {
            // A pair with number n owns entries 2n and 2n + 1: b = 1 and a = 3 fill the positions
            // from entries 2, 3, 6 and 7.
            load(rdram, ctx, 0, 2 * b);
            load(rdram, ctx, 1, 2 * b + 1);
            load(rdram, ctx, 2, 2 * a);
            load(rdram, ctx, 3, 2 * a + 1);
        } else {
            load(rdram, ctx, 0, b);
            load(rdram, ctx, 1, a);
        }
    } else if (is_type(m, ModeType::dialog_match)) {
        load(rdram, ctx, 0, 0);
        load(rdram, ctx, 1, a);
    } else if (has_class(m, ModeClass::one_on_one)) {
        fill_same(rdram, ctx, {0, 1});
    } else if (has_class(m, ModeClass::two_on_two)) {
        fill_same(rdram, ctx, {3, 2, 1, 0});
    } else if (has_class(m, ModeClass::three)) {
        fill_same(rdram, ctx, {2, 1, 0});
    } else if (has_class(m, ModeClass::four)) {
        fill_same(rdram, ctx, {3, 2, 0, 1});
    }
}

} // namespace

// Builds the positions for the next match: reset, fill by mode, clear the blocks, load the
// selectors, then number the controllers. Each step uses what the one before left, so the order
// has to stay. Returns how many controllers the match needs, or 0 when the argument is nonzero.
extern "C" void func_800B0478(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t keep = arg(ctx, 0);
    const uint16_t m = mode(rdram);
    int32_t a = setup_field(rdram, G::second_participant);
    int32_t b = setup_field(rdram, G::first_participant);
    // In a league the lower number is made the first participant: a = 1 and b = 4 become a = 4 and
    // b = 1, so entrant 1 takes the first side.
    if (is_type(m, ModeType::league) && a < b) {
        std::swap(a, b);
    }
    func_800AE658(rdram, ctx);
    fill_by_mode(rdram, ctx, m, a, b);
    if (!is_type(m, ModeType::dialog_match)) {
        func_800A3E8C_s2(rdram, ctx);
    }
    // Elimination has just copied its blocks from the entries, and clearing them would lose what
    // was carried over.
    if (!is_type(m, ModeType::elimination)) {
        clear_blocks(rdram, ctx);
    }
    func_800AF170(rdram, ctx);
    int32_t needed = 0;
    // A nonzero argument skips the numbering and sets all four words to -1, after the selectors
    // have already been loaded from the old ones.
    if (keep != 0) {
        for (uint32_t p = 0; p < kPositions; p++) {
            set_slot(rdram, P::controller, p, kNone);
        }
    } else {
        needed = static_cast<int32_t>(call(func_800AEA98, rdram, ctx));
    }
    func_800AFF34(rdram, ctx);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(needed));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B0478, 0x434, func_800B0478);

// A returned block's first byte rounds up to 50 or 100; the cleared 255 stays.
extern "C" void func_800B094C(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint8_t kLow = 50;
    constexpr uint8_t kHigh = 100;
    for (uint32_t d = 0; d < kPositions; d++) {
        const int32_t e = slot(rdram, P::source, d);
        // Positions still at -1 were not filled for this match and have no entry to return a block
        // to.
        if (e < 0) {
            continue;
        }
        const uint32_t entry = setup_entry(static_cast<uint32_t>(e));
        const uint32_t first = xlate::address_of(entry, E::parameters);
        call(func_80012CA0, rdram, ctx, block_of(d), first, E::parameters.count);
        const uint8_t v = xlate::rd_u8(rdram, first);
        // The rounding is done on the entry's copy, after the whole block has arrived; the
        // position's block keeps its value. So 0 gives 50, 51 gives 100, and 101 or more passes
        // unchanged.
        if (v <= kLow) {
            xlate::wr_u8(rdram, first, kLow);
        } else if (v <= kHigh) {
            xlate::wr_u8(rdram, first, kHigh);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B094C, 0x50, func_800B094C);
