// The roster's look-ups over the six pages of selectable records, the field
// accessors the overlays read them through, and the variant table: four
// 56-byte variants per character number, built once from the records' names.
#include <cstdint>
#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/entity_hooks.h"
#include "game/engine/heap.h"
#include "game/engine/roster.h"
#include "game/engine/roster_records.h"
#include "game/system_library/memory.h"
#include "text_printer_walk.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;

namespace {

constexpr int32_t kAbsent = -1;
// Keeps the low twelve bits of an id. search_page compares ids whole, so marker bits above them
// have to be removed first.
constexpr uint32_t kIdMask = 0xFFF;
// The five bytes end at 0x1D, inside the 0x28-byte frame below.
constexpr uint32_t kParameterBuffer = 0x18; // five bytes in the default variant's frame
constexpr uint32_t kVariantFrame = 0x28;

uint32_t page_entry(uint32_t page) {
    return kRosterPages.address + RosterPage::size * page;
}

uint32_t record_of_page(const uint8_t* rdram, uint32_t page, uint32_t index) {
    // A page holds the address of a list of four-byte record addresses, so two reads lead to the
    // record. The index is not checked here; callers compare it with the page's count first.
    return xlate::rd_u32(rdram, xlate::read(rdram, page_entry(page), RosterPage::records) + 4 * index);
}

int32_t search_page(const uint8_t* rdram, uint32_t page, uint32_t id) {
    const uint32_t count = xlate::read(rdram, page_entry(page), RosterPage::count);
    for (uint32_t i = 0; i < count; i++) {
        if (xlate::read(rdram, record_of_page(rdram, page, i), RosterRecord::id) == id) {
            // A position packs the page above an eight-bit index: entry 5 on page 2 is 2 * 256 + 5
            // = 517. This only works while a page has at most 256 entries.
            return static_cast<int32_t>(page * 256 + i);
        }
    }
    return kAbsent;
}

// The record behind a look-up by id, page and index, or number, as the
// accessors below make it.
uint32_t by_id(uint8_t* rdram, xlate_context* ctx) {
    // An unknown id yields the default record, so the accessors built on this read valid fields
    // rather than fail. by_position below behaves the same way for a page or index out of range.
    return call(func_800293AC, rdram, ctx, arg(ctx, 0));
}
uint32_t by_position(uint8_t* rdram, xlate_context* ctx) {
    return call(func_80029484, rdram, ctx, arg(ctx, 0), arg(ctx, 1));
}

uint32_t image_number(const uint8_t* rdram, uint32_t record) {
    // The record holds an index into a table of 16-bit numbers, not the image number itself.
    return xlate::rd_u16(rdram, kRosterImageNumbers + 2 * xlate::read(rdram, record, RosterRecord::image_index));
}

uint32_t flag_bits(const uint8_t* rdram, uint32_t record, RosterFlags bits) {
    // The bits are masked but not shifted down, so callers should compare a single flag with zero
    // and not with one.
    return xlate::read(rdram, record, RosterRecord::flags) & static_cast<uint32_t>(bits);
}

void set_result(xlate_context* ctx, uint32_t v) {
    ctx->r2 = xlate::n64_reg(v);
}

uint32_t variant_table(const uint8_t* rdram) {
    // Zero until func_800298F0 has built the table, which makes this word the test for its
    // existence.
    return xlate::rd_u32(rdram, kRosterVariantTableWord);
}

// The game writes variants wherever the table word and the character number
// lead; a write goes only into a built table, at a number and variant that
// lie inside it.
bool writable_variant(const uint8_t* rdram, uint32_t id, uint32_t number, uint32_t variant, const char* routine) {
    // The number and variant are unsigned, so negative values fail as well. The id serves only the
    // message.
    if (variant_table(rdram) != 0 && number < kRosterCharacters && variant < kRosterVariants) {
        return true;
    }
    std::fprintf(stderr, "[brx] %s: variant %u of id %u (character %u) is outside the variant table; not written\n",
                 routine, variant, id, number);
    return false;
}

} // namespace

// ---- Look-ups ------------------------------------------------------------------------

extern "C" void func_800292E0(uint8_t* rdram, xlate_context* ctx) {
    // Searches the pages from first to last and stops at the first hit. If an id stands on several
    // pages, the lowest page wins. The result is a packed position, or -1 when there is none.
    int32_t position = kAbsent;
    for (uint32_t p = 0; p < kRosterPageCount && position == kAbsent; p++) {
        position = search_page(rdram, p, arg(ctx, 0));
    }
    set_result(ctx, static_cast<uint32_t>(position));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800292E0, 0x68, func_800292E0);

extern "C" void func_80029348(uint8_t* rdram, xlate_context* ctx) {
    int32_t position = kAbsent;
    // The same search from the last page backwards, which gives a different answer only for ids
    // found on more than one page. The counter is lowered inside the condition, so the body starts
    // at the last page and still reaches page 0.
    for (uint32_t p = kRosterPageCount; p-- > 0 && position == kAbsent;) {
        position = search_page(rdram, p, arg(ctx, 0));
    }
    set_result(ctx, static_cast<uint32_t>(position));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029348, 0x64, func_80029348);

extern "C" void func_800293AC(uint8_t* rdram, xlate_context* ctx) {
    const int32_t position = static_cast<int32_t>(call(func_800292E0, rdram, ctx, arg(ctx, 0)));
    // The -1 must be caught before the position is split into page and index.
    if (position == kAbsent) {
        set_result(ctx, kDefaultRosterRecord);
        return;
    }
    set_result(ctx, call(func_80029484, rdram, ctx, static_cast<uint32_t>(position >> 8),
                         static_cast<uint32_t>(position & 0xFF)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800293AC, 0x58, func_800293AC);

extern "C" void func_80029404(uint8_t* rdram, xlate_context* ctx) {
    const int32_t number = static_cast<int32_t>(arg(ctx, 0));
    // Maps a character number to the first record that carries it, in page order. A number out of
    // range skips the search and ends at the default record, just like a number that no record
    // has.
    if (number >= 0 && number < static_cast<int32_t>(kRosterCharacters)) {
        for (uint32_t p = 0; p < kRosterPageCount; p++) {
            const uint32_t count = xlate::read(rdram, page_entry(p), RosterPage::count);
            for (uint32_t i = 0; i < count; i++) {
                const uint32_t record = record_of_page(rdram, p, i);
                if (xlate::read(rdram, record, RosterRecord::character) == static_cast<uint32_t>(number)) {
                    set_result(ctx, record);
                    return;
                }
            }
        }
    }
    set_result(ctx, kDefaultRosterRecord);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029404, 0x80, func_80029404);

extern "C" void func_80029484(uint8_t* rdram, xlate_context* ctx) {
    const int32_t page = static_cast<int32_t>(arg(ctx, 0));
    const uint32_t index = arg(ctx, 1);
    // The index is unsigned, so a negative one is rejected by the comparison with the count. The
    // page is checked first because the count is read from that page.
    if (page < 0 || page >= static_cast<int32_t>(kRosterPageCount) ||
        index >= xlate::read(rdram, page_entry(static_cast<uint32_t>(page)), RosterPage::count)) {
        set_result(ctx, kDefaultRosterRecord);
        return;
    }
    set_result(ctx, record_of_page(rdram, static_cast<uint32_t>(page), index));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029484, 0x5C, func_80029484);

namespace {

int32_t position_from_either_end(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t id = arg(ctx, 0);
    // A marker bit in the id asks for the search from the last page. The marker is masked off for
    // that search; an id without it is passed on unchanged.
    if ((id & kLastPageIdBit) != 0) {
        return static_cast<int32_t>(call(func_80029348, rdram, ctx, id & kIdMask));
    }
    return static_cast<int32_t>(call(func_800292E0, rdram, ctx, id));
}

} // namespace

extern "C" void func_80029670(uint8_t* rdram, xlate_context* ctx) {
    // The index half of the position. An id that is not found gives -1, which appears here as 255.
    set_result(ctx, static_cast<uint32_t>(position_from_either_end(rdram, ctx)) & 0xFF);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029670, 0x44, func_80029670);

extern "C" void func_800296B4(uint8_t* rdram, xlate_context* ctx) {
    // The page half of the position. An id that is not found appears as 15, which is beyond the
    // six pages.
    set_result(ctx, static_cast<uint32_t>(position_from_either_end(rdram, ctx) >> 8) & 0xF);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800296B4, 0x48, func_800296B4);

extern "C" void func_8002989C(uint8_t* rdram, xlate_context* ctx) {
    uint32_t position = 0;
    // Walks a list of 16-bit ids that ends with a zero and returns the one-based place of the id,
    // or 0 if it is missing. The end is tested before the comparison, so looking for id 0 also
    // gives 0.
    for (uint32_t at = kRosterIdList;; at += 2) {
        const uint32_t value = xlate::rd_u16(rdram, at);
        if (value == 0) {
            position = 0;
            break;
        }
        position++;
        if (value == arg(ctx, 0)) {
            break;
        }
    }
    set_result(ctx, position);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002989C, 0x44, func_8002989C);

// ---- Fields --------------------------------------------------------------------------

extern "C" void func_800294E0(uint8_t* rdram, xlate_context* ctx) {
    // The accessors from here on differ in two ways only: the field they return, and whether the
    // record is found by id or by page and index.
    set_result(ctx, image_number(rdram, by_id(rdram, ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800294E0, 0x30, func_800294E0);

extern "C" void func_80029510(uint8_t* rdram, xlate_context* ctx) {
    // Returns the number following the record's own image number.
    set_result(ctx, image_number(rdram, by_id(rdram, ctx)) + 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029510, 0x34, func_80029510);

extern "C" void func_80029708(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, image_number(rdram, by_position(rdram, ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029708, 0x30, func_80029708);

extern "C" void func_80029738(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, image_number(rdram, by_position(rdram, ctx)) + 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029738, 0x34, func_80029738);

extern "C" void func_80029544(uint8_t* rdram, xlate_context* ctx) {
    // Returns the address of the name text, not a copy. The text is in the form that
    // marked_text_copy reads when the variants are built.
    set_result(ctx, xlate::read(rdram, by_id(rdram, ctx), RosterRecord::name));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029544, 0x24, func_80029544);

extern "C" void func_80029568(uint8_t* rdram, xlate_context* ctx) {
    // Gives the same result as func_80029544 under a second address.
    set_result(ctx, xlate::read(rdram, by_id(rdram, ctx), RosterRecord::name));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029568, 0x24, func_80029568);

extern "C" void func_8002958C(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, xlate::read(rdram, by_id(rdram, ctx), RosterRecord::second_text));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002958C, 0x24, func_8002958C);

extern "C" void func_8002976C(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, xlate::read(rdram, by_position(rdram, ctx), RosterRecord::second_text));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002976C, 0x24, func_8002976C);

extern "C" void func_800295B0(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, xlate::read(rdram, by_id(rdram, ctx), RosterRecord::word_10));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800295B0, 0x24, func_800295B0);

extern "C" void func_800295D4(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, xlate::read(rdram, by_id(rdram, ctx), RosterRecord::word_14));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800295D4, 0x24, func_800295D4);

extern "C" void func_800295F8(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, flag_bits(rdram, by_id(rdram, ctx), RosterFlags::two_bit_value));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800295F8, 0x28, func_800295F8);

extern "C" void func_80029790(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, flag_bits(rdram, by_position(rdram, ctx), RosterFlags::two_bit_value));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029790, 0x28, func_80029790);

extern "C" void func_80029620(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, flag_bits(rdram, by_id(rdram, ctx), RosterFlags::bit_2));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029620, 0x28, func_80029620);

extern "C" void func_80029648(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, flag_bits(rdram, by_id(rdram, ctx), RosterFlags::bit_3));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029648, 0x28, func_80029648);

extern "C" void func_80029830(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, xlate::read(rdram, by_id(rdram, ctx), RosterRecord::character));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029830, 0x24, func_80029830);

extern "C" void func_80029878(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, xlate::read(rdram, by_position(rdram, ctx), RosterRecord::character));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029878, 0x24, func_80029878);

extern "C" void func_80029854(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, xlate::read(rdram, by_position(rdram, ctx), RosterRecord::id));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029854, 0x24, func_80029854);

extern "C" void func_8002980C(uint8_t* rdram, xlate_context* ctx) {
    // The way back from a character number to an id. A number without a record gives the id of the
    // default record.
    set_result(ctx, xlate::read(rdram, call(func_80029404, rdram, ctx, arg(ctx, 0)), RosterRecord::id));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002980C, 0x24, func_8002980C);

extern "C" void func_800297C0(uint8_t* rdram, xlate_context* ctx) {
    const int32_t position = static_cast<int32_t>(call(func_800292E0, rdram, ctx, arg(ctx, 0)));
    const uint32_t index = static_cast<uint32_t>(position) & 0xFF;
    // Entries are paired within a page, even index with the following odd one: 4 leads to 5 and 5
    // to 4. If an even entry is the last on its page, the partner is out of range and the default
    // record's id is returned. The same happens for an unknown id, whose position of -1 gives page
    // -1.
    const uint32_t partner = (index & 1) != 0 ? index - 1 : index + 1;
    const uint32_t record = call(func_80029484, rdram, ctx, static_cast<uint32_t>(position >> 8), partner);
    set_result(ctx, xlate::read(rdram, record, RosterRecord::id));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800297C0, 0x4C, func_800297C0);

extern "C" void func_800296FC(uint8_t*, xlate_context* ctx) {
    set_result(ctx, kRosterVariants);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800296FC, 0xC, func_800296FC);

extern "C" void func_800297B8(uint8_t*, xlate_context* ctx) {
    set_result(ctx, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800297B8, 0x8, func_800297B8);

extern "C" void func_800298E0(uint8_t* rdram, xlate_context* ctx) {
    // The mode word holds an address, and the field is read relative to it, so that word must have
    // been set before this is called.
    set_result(ctx, xlate::rd_u32(rdram, xlate::rd_u32(rdram, kRosterModeWord) + kRosterModeField));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800298E0, 0x10, func_800298E0);

// ---- Variants ------------------------------------------------------------------------

extern "C" void func_800298F0(uint8_t* rdram, xlate_context* ctx) {
    // The table is built once. The result is 1 when this call built it and 0 when it already
    // existed, in which case its contents are left as they are.
    if (variant_table(rdram) != 0) {
        set_result(ctx, 0);
        return;
    }
    const uint32_t table = block_or_exit(call(func_800007F4, rdram, ctx, kRosterVariantTableBytes), "func_800298F0",
                                         kRosterVariantTableBytes);
    // Must be stored before the fill below, which finds the table through this word and refuses to
    // write while it is zero.
    xlate::wr_u32(rdram, kRosterVariantTableWord, table);
    func_80029A34(rdram, ctx);
    set_result(ctx, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800298F0, 0x44, func_800298F0);

extern "C" void func_80029A34(uint8_t* rdram, xlate_context* ctx) {
    // With zeros for number and variant, the only thing that can fail here is a missing table.
    if (!writable_variant(rdram, 0, 0, 0, "func_80029A34")) {
        return;
    }
    for (uint32_t n = 0; n < kRosterCharacters; n++) {
        // A character number without a record receives the id of the default record, so its four
        // entries are filled from that one and none stays uninitialised.
        const uint32_t id = call(func_8002980C, rdram, ctx, n);
        for (uint32_t v = 0; v < kRosterVariants; v++) {
            // Entries are ordered by character, then variant. Character 3, variant 2 is entry 4 *
            // 3 + 2 = 14 and starts 14 * 56 = 784 bytes into the table.
            const uint32_t at = variant_table(rdram) + (kRosterVariants * n + v) * RosterVariant::size;
            call(func_80029984, rdram, ctx, id, v, at);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029A34, 0x84, func_80029A34);

extern "C" void func_80029934(uint8_t* rdram, xlate_context* ctx) {
    // Pure address arithmetic: neither the table word nor the ranges are checked, so code that
    // writes through the result calls writable_variant beforehand.
    set_result(ctx, variant_table(rdram) + (kRosterVariants * arg(ctx, 0) + arg(ctx, 1)) * RosterVariant::size);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029934, 0x24, func_80029934);

extern "C" void func_80029958(uint8_t* rdram, xlate_context* ctx) {
    // Taken before the first call, because the calls below pass their own arguments through the
    // same context.
    const uint32_t variant = arg(ctx, 1);
    const uint32_t number = call(func_80029830, rdram, ctx, arg(ctx, 0));
    set_result(ctx, call(func_80029934, rdram, ctx, number, variant));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029958, 0x2C, func_80029958);

// The names are cut at their fields' lengths, so a long name text writes
// nothing past +32 or +49.
extern "C" void func_80029984(uint8_t* rdram, xlate_context* ctx) {
    // Builds one default variant at the given address: five parameter bytes, then the record's
    // name in two forms. The address is used as given, so the caller must supply room for a whole
    // variant.
    const uint32_t id = arg(ctx, 0);
    const uint32_t variant = arg(ctx, 1);
    const uint32_t d = arg(ctx, 2);
    const StackFrame stack(ctx, kVariantFrame);
    const uint32_t record = call(func_800293AC, rdram, ctx, id);
    const uint32_t buffer = stack.at(kParameterBuffer);
    call(func_8000B9E8, rdram, ctx, buffer, id & 0xFFFF, variant & 0xFFFF);
    // The first two bytes change places on the way into the variant, and the other three keep
    // their order.
    static constexpr uint32_t kOrder[5] = {1, 0, 2, 3, 4};
    for (uint32_t i = 0; i < 5; i++) {
        xlate::write(rdram, d, RosterVariant::parameters[i], xlate::rd_u8(rdram, buffer + kOrder[i]));
    }
    const uint32_t name = xlate::read(rdram, record, RosterRecord::name);
    call(func_800120C0, rdram, ctx, d + RosterVariant::display_name, RosterVariant::display_length + 1);
    // Both name fields are made from the same text and differ in the flag and the length limit
    // passed to the copy.
    marked_text_copy(rdram, d + RosterVariant::display_name, name, false, RosterVariant::display_length);
    call(func_800120C0, rdram, ctx, d + RosterVariant::marked_name, RosterVariant::marked_length + 1);
    marked_text_copy(rdram, d + RosterVariant::marked_name, name, true, RosterVariant::marked_length);
    // The closing zeros are written last, so both fields are terminated whatever the copies left
    // in those bytes.
    xlate::wr_u8(rdram, d + RosterVariant::marked_name + RosterVariant::marked_length, 0);
    xlate::wr_u8(rdram, d + RosterVariant::display_name + RosterVariant::display_length, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029984, 0xB0, func_80029984);

extern "C" void func_80029AB8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t id = arg(ctx, 0);
    const uint32_t variant = arg(ctx, 1);
    const uint32_t source = arg(ctx, 2);
    // The id is turned into a character number first, since the table is indexed by number. An
    // unknown id takes the number of the default record.
    const uint32_t number = call(func_80029830, rdram, ctx, id);
    if (!writable_variant(rdram, id, number, variant, "func_80029AB8")) {
        return;
    }
    // Only computed after the check, because func_80029934 returns an address even for values
    // outside the table. The copy then replaces the whole 56-byte variant, names and parameters
    // alike.
    const uint32_t target = call(func_80029934, rdram, ctx, number, variant);
    call(func_80012CA0, rdram, ctx, source, target, RosterVariant::size);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029AB8, 0x30, func_80029AB8);

extern "C" void func_80029AE8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t id = arg(ctx, 0);
    const uint32_t number = call(func_80029830, rdram, ctx, id);
    // Variant 0 is enough for the check, as the loop below never leaves the range of variants.
    if (!writable_variant(rdram, id, number, 0, "func_80029AE8")) {
        return;
    }
    const uint32_t first = call(func_80029958, rdram, ctx, id, 0);
    // Spreads the two names of variant 0 to variants 1 to 3, leaving their parameters as they are.
    for (uint32_t k = 1; k < kRosterVariants; k++) {
        const uint32_t target = call(func_80029958, rdram, ctx, id, k);
        // The length leaves out the closing byte, so each target keeps the zero that func_80029984
        // wrote there.
        call(func_80012CA0, rdram, ctx, first + RosterVariant::display_name, target + RosterVariant::display_name,
             RosterVariant::display_length);
        call(func_80012CA0, rdram, ctx, first + RosterVariant::marked_name, target + RosterVariant::marked_name,
             RosterVariant::marked_length);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80029AE8, 0x88, func_80029AE8);
