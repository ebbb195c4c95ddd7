// The game-setup blocks of the save image: block 0 with the global setup
// words, the options and the button assignments, and the three stored
// setups (tied to the current mode descriptor, a league, a bracket) moved
// between the live game setup and the image, with the pak writes of their
// items.
#include "game/front_end/pak_saves.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/roster.h"
#include "game/front_end/pak_save_image_records.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using E = brx::engine::SetupEntry;
using G = brx::engine::GameSetupRecord;
using engine::ModeType;

namespace {

// Returned by load and status when a block's head word is zero, meaning nothing is stored there.
constexpr int32_t kEmpty = -1;
// Set in every block 1 head, so that a descriptor whose first byte is 0 still gives a nonzero
// head; a zero head means empty.
constexpr uint32_t kDescriptorHead = 0x8000;
constexpr uint16_t kTwoOnTwo = 0x20;
constexpr uint16_t kOneOnOne = 0x10;
// In the heads of blocks 2 and 3 this bit sits just above the four count bits, so the entry count
// must stay below 16 or it would run into the team flag.
constexpr uint32_t kHeadTeams = 16;
constexpr uint32_t kHeadCount = 15;
constexpr uint32_t kRestoredSlots = 8; // slots 8..11 go to ports 0..3
constexpr uint32_t kSelectBlock0 = 11;
constexpr uint32_t kSelectBlock2 = 9;
constexpr uint32_t kSelectBlock3 = 10;

uint32_t setup() {
    return engine::kGameSetup.address;
}
uint16_t mode(const uint8_t* rdram) {
    return xlate::read(rdram, setup(), G::mode);
}
uint32_t entry(uint32_t k) {
    return G::entries.at(setup(), k);
}
uint32_t pair(uint32_t j) {
    return G::pairs.at(setup(), j);
}
int32_t result_word(const uint8_t* rdram) {
    return xlate::read(rdram, kPakSaveWords.address, PakSaveWords::result);
}
uint32_t image_at(const uint8_t* rdram, uint32_t offset) {
    return pak::image(rdram) + offset;
}

// What differs between the three stored setups.
struct SetupBlock {
    // An offset into the image, not an address. The image address is read again on each access,
    // and entries and pairs are counted from this base.
    uint32_t base;
    // The item number handed to func_800B9D74 once the block has been filled.
    uint32_t item;
    uint32_t entries; // image offset from the base
    uint32_t pairs;
    // The number of pairs differs between blocks, so store and load take it from here and not from
    // the live setup record.
    uint32_t pair_count;
    ModeType type; // none for block 1
};
constexpr SetupBlock kBlock1{PakSaveImage::block_1.offset,       1,
                             PakDescriptorBlock::entries.offset, PakDescriptorBlock::pairs.offset,
                             PakDescriptorBlock::pairs.count,    ModeType::none};
constexpr SetupBlock kBlock2{PakSaveImage::block_2.offset,   2,
                             PakSeriesBlock::entries.offset, PakSeriesBlock::pairs.offset,
                             PakSeriesBlock::pairs.count,    ModeType::league};
constexpr SetupBlock kBlock3{PakSaveImage::block_3.offset,    3,
                             PakBracketBlock::entries.offset, PakBracketBlock::pairs.offset,
                             PakBracketBlock::pairs.count,    ModeType::bracket};
// options_a_at serves blocks 2 and 3 with the one offset taken from PakSeriesBlock, which is right
// only while both layouts keep the word in the same place.
static_assert(PakSeriesBlock::options_a.offset == PakBracketBlock::options_a.offset);

// Every block's head is read through the PakDescriptorBlock field, so the head must stay at the
// same offset in all three layouts.
uint32_t head(const uint8_t* rdram, const SetupBlock& b) {
    return xlate::read(rdram, image_at(rdram, b.base), PakDescriptorBlock::head);
}
uint32_t options_a_at(const uint8_t* rdram, const SetupBlock& b) {
    return image_at(rdram, b.base + PakSeriesBlock::options_a.offset);
}

// Block 1 keeps the first byte of the current descriptor: a byte of 5 gives 0x8005, and load takes
// the 5 back with a mask of 0xFF. Blocks 2 and 3 keep the entry count and the team flag: eight
// entries in two-on-two give 16 | 8 = 0x18. With no entries and no team flag the head is 0 and the
// block reads as empty.
uint32_t stored_head(const uint8_t* rdram, const SetupBlock& b) {
    if (b.type == ModeType::none) {
        return xlate::rd_u8(rdram, xlate::read(rdram, setup(), G::descriptor)) | kDescriptorHead;
    }
    const uint32_t teams = (mode(rdram) & kTwoOnTwo) != 0 ? kHeadTeams : 0;
    return teams | static_cast<uint16_t>(xlate::read(rdram, setup(), G::entry_count));
}

// Copies the live setup into the image block and then has the item written to the pak, returning
// what that write returns. The live setup is left unchanged. The option word of blocks 2 and 3 is
// not packed here; func_800BB8B8 puts it in the image, so it has to run first if changed options
// are to go out with this write.
int32_t store(uint8_t* rdram, xlate_context* ctx, const SetupBlock& b) {
    xlate::write(rdram, image_at(rdram, b.base), PakDescriptorBlock::head, stored_head(rdram, b));
    // All entries are stored, whatever the entry count says, and load_entries restores just as
    // many.
    for (uint32_t k = 0; k < G::entries.count; k++) {
        const uint32_t e = entry(k);
        // The entry holds a record id, while the image keeps the one-byte number that
        // func_80029830 gives for it. load_entries turns that byte back into an id with
        // func_8002980C.
        const uint32_t number =
            call(func_80029830, rdram, ctx, static_cast<uint32_t>(xlate::read(rdram, e, E::record))) & 0xFF;
        // Bits 0-7 hold the number, 8-9 the variant, 10-12 the controller and 13-15 the damage
        // level. Number 0x25, variant 2, controller 3 and damage level 1 give 0x2E25. The damage
        // level has no mask of its own; the cast to 16 bits keeps its low three bits.
        const uint32_t w = number | (xlate::read(rdram, e, E::variant) & 3u) << 8 |
                           (xlate::read(rdram, e, E::controller) & 7u) << 10 |
                           static_cast<uint32_t>(xlate::read(rdram, e, E::damage_level)) << 13;
        xlate::wr_u16(rdram, image_at(rdram, b.base + b.entries + 2 * k), static_cast<uint16_t>(w));
    }
    for (uint32_t j = 0; j < b.pair_count; j++) {
        pak::pack_pair(rdram, pair(j), image_at(rdram, b.base + b.pairs + PackedPairEntry::size * j));
    }
    return static_cast<int32_t>(call(func_800B9D74, rdram, ctx, b.item));
}

// Undoes the entry packing in store. The page is not part of the packed word, so it is worked out
// again from the record id through func_800296B4.
void load_entries(uint8_t* rdram, xlate_context* ctx, const SetupBlock& b) {
    for (uint32_t k = 0; k < G::entries.count; k++) {
        const uint32_t w = xlate::rd_u16(rdram, image_at(rdram, b.base + b.entries + 2 * k));
        const uint32_t id = call(func_8002980C, rdram, ctx, w & 0xFF);
        const uint32_t group = call(func_800296B4, rdram, ctx, id);
        const uint32_t e = entry(k);
        xlate::write(rdram, e, E::page, static_cast<int16_t>(group));
        xlate::write(rdram, e, E::record, static_cast<int16_t>(id));
        xlate::write(rdram, e, E::variant, static_cast<uint8_t>((w >> 8) & 3));
        xlate::write(rdram, e, E::controller, static_cast<uint8_t>((w >> 10) & 7));
        xlate::write(rdram, e, E::damage_level, static_cast<uint8_t>(w >> 13));
    }
}

// Copies a stored block back into the live setup from the image alone, without reading the pak, so
// the image must already hold the item. An empty block returns before anything live is changed.
int32_t load(uint8_t* rdram, xlate_context* ctx, const SetupBlock& b) {
    const uint32_t h = head(rdram, b);
    if (h == 0) {
        // For an empty league block the caller gets the saved result word instead of kEmpty;
        // func_800BA22C is the call that tells whether that block is empty.
        return b.type == ModeType::league ? result_word(rdram) : kEmpty;
    }
    if (b.type != ModeType::none) {
        // This replaces the whole mode word, so it has to come before the one-on-one or two-on-two
        // bit is added below; the other way round that bit would be lost. Block 1 leaves the mode
        // and the entry count as they are.
        xlate::write(rdram, setup(), G::mode, static_cast<uint16_t>(b.type));
        xlate::write(rdram, setup(), G::entry_count, static_cast<int16_t>(h & kHeadCount));
        // A head of 0x18 gives 8 entries and two-on-two; a head of 0x08 gives 8 entries and
        // one-on-one.
        const uint16_t cls = (h & kHeadTeams) != 0 ? kTwoOnTwo : kOneOnOne;
        xlate::write(rdram, setup(), G::mode, static_cast<uint16_t>(mode(rdram) | cls));
    }
    load_entries(rdram, ctx, b);
    for (uint32_t j = 0; j < b.pair_count; j++) {
        pak::unpack_pair(rdram, image_at(rdram, b.base + b.pairs + PackedPairEntry::size * j), pair(j));
    }
    // Block 1 restores the page number from the low byte of its head and has no option word in
    // this path. Blocks 2 and 3 unpack theirs over the live match options.
    if (b.type == ModeType::none) {
        xlate::write(rdram, setup(), G::page, static_cast<int16_t>(h & 0xFF));
    } else {
        pak::unpack_options_a(rdram, xlate::rd_u16(rdram, options_a_at(rdram, b)));
    }
    return 0;
}

// Mind the sense of the result: 0 means a setup is stored and -1 means the block is empty. Callers
// such as func_800BB62C compare with 0.
int32_t status(const uint8_t* rdram, const SetupBlock& b) {
    return head(rdram, b) != 0 ? 0 : kEmpty;
}

uint32_t block_0(const uint8_t* rdram) {
    return PakSaveImage::block_0.at(pak::image(rdram));
}

// r2 is the MIPS register that carries a function's return value.
void result(xlate_context* ctx, int32_t v) {
    ctx->r2 = xlate::n64_reg(v);
}

} // namespace

extern "C" void func_800BA22C(uint8_t* rdram, xlate_context* ctx) {
    result(ctx, status(rdram, kBlock2));
}
// The two numbers are the overlay address and the length in bytes: 0x800BA22C + 0x28 is
// 0x800BA254, where the next function starts.
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA22C, 0x28, func_800BA22C);

extern "C" void func_800BA254(uint8_t* rdram, xlate_context* ctx) {
    result(ctx, status(rdram, kBlock3));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA254, 0x28, func_800BA254);

extern "C" void func_800BA27C(uint8_t* rdram, xlate_context* ctx) {
    result(ctx, status(rdram, kBlock1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA27C, 0x28, func_800BA27C);

// Stores the live setup as the league block and writes item 2.
extern "C" void func_800BA2A4(uint8_t* rdram, xlate_context* ctx) {
    result(ctx, store(rdram, ctx, kBlock2));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA2A4, 0x2B8, func_800BA2A4);

extern "C" void func_800BA55C(uint8_t* rdram, xlate_context* ctx) {
    result(ctx, load(rdram, ctx, kBlock2));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA55C, 0x2DC, func_800BA55C);

// Stores the live setup as the bracket block and writes item 3.
extern "C" void func_800BA838(uint8_t* rdram, xlate_context* ctx) {
    result(ctx, store(rdram, ctx, kBlock3));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BA838, 0x2BC, func_800BA838);

extern "C" void func_800BAAF4(uint8_t* rdram, xlate_context* ctx) {
    result(ctx, load(rdram, ctx, kBlock3));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BAAF4, 0x2D8, func_800BAAF4);

// Stores the setup tied to the current descriptor and writes item 1. The descriptor pointer in the
// live setup must be valid, since its first byte is read for the head.
extern "C" void func_800BADCC(uint8_t* rdram, xlate_context* ctx) {
    result(ctx, store(rdram, ctx, kBlock1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BADCC, 0x2A0, func_800BADCC);

extern "C" void func_800BB06C(uint8_t* rdram, xlate_context* ctx) {
    result(ctx, load(rdram, ctx, kBlock1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BB06C, 0x1FC, func_800BB06C);

// Refreshes block 0 from the live setup and general options. With a nonzero argument only the
// image changes and the result is 0; with zero, item 0 is also written to the pak and that write's
// result is returned. Match options and button slots are not packed here; func_800BB8B8 and
// func_800BC384 do that.
extern "C" void func_800BB268(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t keep_local = arg(ctx, 0);
    const uint32_t b = block_0(rdram);
    // Two 16-bit masks share one word, page 8 in the upper half: 0x0001 for page 8 and 0x0003 for
    // the rest make 0x00010003. func_800BB358 splits them the same way.
    const uint32_t available = static_cast<uint32_t>(xlate::read(rdram, setup(), G::available_page_8)) << 16 |
                               xlate::read(rdram, setup(), G::available);
    xlate::write(rdram, b, PakBlock0::availability, available);
    xlate::write(rdram, b, PakBlock0::completed, xlate::read(rdram, setup(), G::completed));
    xlate::write(rdram, b, PakBlock0::options_b, pak::pack_options_b(rdram));
    result(ctx, keep_local != 0 ? 0 : static_cast<int32_t>(call(func_800B9D74, rdram, ctx, 0u)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BB268, 0xF0, func_800BB268);

// The reverse of func_800BB268, which also restores the button assignments of the ports. It reads
// the image only, so the pak read has to come first, as in func_800BD634. The match options stay
// untouched; func_800BB62C with selector 11 loads those.
extern "C" void func_800BB358(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t b = block_0(rdram);
    const uint32_t available = xlate::read(rdram, b, PakBlock0::availability);
    xlate::write(rdram, setup(), G::available, static_cast<uint16_t>(available));
    xlate::write(rdram, setup(), G::available_page_8, static_cast<uint16_t>(available >> 16));
    xlate::write(rdram, setup(), G::completed, xlate::read(rdram, b, PakBlock0::completed));
    pak::unpack_options_b(rdram, xlate::read(rdram, b, PakBlock0::options_b));
    for (uint32_t port = 0; port < engine::kPortAssignments.count; port++) {
        pak::unpack_slot(rdram, PakBlock0::slots.at(b, kRestoredSlots + port), engine::kPortAssignments.at(port));
    }
    result(ctx, result_word(rdram));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BB358, 0x100, func_800BB358);

// Answers 0 without looking at the image or at any argument, as do the three functions after it.
extern "C" void func_800BB604(uint8_t*, xlate_context* ctx) {
    result(ctx, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BB604, 0x8, func_800BB604);

extern "C" void func_800BB60C(uint8_t*, xlate_context* ctx) {
    result(ctx, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BB60C, 0x8, func_800BB60C);

extern "C" void func_800BB614(uint8_t*, xlate_context* ctx) {
    result(ctx, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BB614, 0x10, func_800BB614);

extern "C" void func_800BB624(uint8_t*, xlate_context* ctx) {
    result(ctx, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BB624, 0x8, func_800BB624);

// Loads the match options from the block that the selector names: 11 for block 0, 9 for the league
// and 10 for the bracket. An unknown selector or an empty league or bracket block gives -1 and
// leaves the live options alone.
extern "C" void func_800BB62C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t selector = arg(ctx, 0);
    uint32_t word = 0;
    // Block 0 has no head word to test, so its option word is taken without an emptiness check.
    if (selector == kSelectBlock0) {
        word = block_0(rdram) + PakBlock0::options_a.offset;
    } else if ((selector == kSelectBlock2 && status(rdram, kBlock2) == 0) ||
               (selector == kSelectBlock3 && status(rdram, kBlock3) == 0)) {
        word = options_a_at(rdram, selector == kSelectBlock2 ? kBlock2 : kBlock3);
    } else {
        result(ctx, kEmpty);
        return;
    }
    pak::unpack_options_a(rdram, xlate::rd_u16(rdram, word));
    result(ctx, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BB62C, 0x28C, func_800BB62C);

// Packs the live match options into the block that belongs to the current mode type, the reverse
// of func_800BB62C. It changes the image only; the pak is written when a store function or
// func_800BB268 with argument 0 runs later.
extern "C" void func_800BB8B8(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t a = pak::pack_options_a(rdram);
    const uint16_t type = engine::mode_type(mode(rdram));
    if (type == static_cast<uint16_t>(ModeType::bracket)) {
        xlate::wr_u16(rdram, options_a_at(rdram, kBlock3), a);
    } else if (type == static_cast<uint16_t>(ModeType::league)) {
        xlate::wr_u16(rdram, options_a_at(rdram, kBlock2), a);
    } else {
        xlate::write(rdram, block_0(rdram), PakBlock0::options_a, a);
        // The argument 1 keeps the refresh of block 0 in the image, with no pak write.
        call(func_800BB268, rdram, ctx, 1u);
    }
    result(ctx, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BB8B8, 0x24C, func_800BB8B8);

// Packs the assignment at the address in argument 0 into the slot numbered by argument 1 and
// returns the slot's address. The number is not checked, so it must be below the slot count of
// block 0. The pak is not written.
extern "C" void func_800BC384(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t slot = PakBlock0::slots.at(block_0(rdram), arg(ctx, 1));
    pak::pack_slot(rdram, arg(ctx, 0), slot);
    ctx->r2 = xlate::n64_reg(slot);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC384, 0x84, func_800BC384);

// The reverse of func_800BC384, with the same argument order: the assignment address first, then
// the slot number.
extern "C" void func_800BC408(uint8_t* rdram, xlate_context* ctx) {
    pak::unpack_slot(rdram, PakBlock0::slots.at(block_0(rdram), arg(ctx, 1)), arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BC408, 0x88, func_800BC408);
