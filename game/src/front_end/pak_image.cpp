// The Controller Pak save image: the item table's ranges, the four
// checksummed regions, the default content of every item (which also resets
// the live options and button assignments it stands for) and the packed
// forms of the fields the menus store in it.
#include "game/front_end/pak_saves.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/setup_return.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using brx::front_end::pak::clear_bytes;
using brx::front_end::pak::copy_bytes;
using engine::OptionBytes;
using engine::PortAssignment;
using engine::SetupPairEntry;
using engine::WinLossRecord;

namespace {

// Also the number of bytes take_default_options copies, so each row of the page rows must begin
// with that many option bytes.
constexpr uint32_t kMatchOptions = OptionBytes::match.count;
// The width of one win-loss count in its packed form; larger counts lose their upper bits.
constexpr uint32_t kTwentyBits = 0xFFFFF;
// A pair entry's participant field of all ones reads back as none.
constexpr uint8_t kFourBitsSet = 15;
// The live value for no participant. Packing keeps its low four bits, which are 15, so real
// participants must be 0 to 14.
constexpr uint8_t kNoParticipant = 0xFF;
constexpr uint32_t kSecondsPerMinute = 60;

// The row number is not checked, so it has to be a valid item. The first rows describe the
// checksummed regions as well: the same number is used as region and as item.
uint32_t item_row(uint32_t n) {
    return rom::kPakItems.address + rom::kPakItems.element_size * n;
}
uint32_t region_length(const uint8_t* rdram, uint32_t k) {
    return xlate::read(rdram, item_row(k), PakItemEntry::checked);
}
// The four checksum bytes come directly after the checked bytes and are not counted in
// region_length.
uint32_t checksum_at(const uint8_t* rdram, uint32_t k) {
    return pak::image(rdram) + pak::item_offset(rdram, k) + region_length(rdram, k);
}

// Each byte is shifted by its position modulo 16 before it is added, so the order of bytes counts
// and not just their values: 1, 2, 3 give 1 + 4 + 12 = 17, while 2, 1, 3 give 16. The sum wraps at
// 32 bits.
uint32_t region_checksum(const uint8_t* rdram, uint32_t k) {
    const uint32_t start = pak::image(rdram) + pak::item_offset(rdram, k);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < region_length(rdram, k); i++) {
        sum += static_cast<uint32_t>(xlate::rd_u8(rdram, start + i)) << (i & 15);
    }
    return sum;
}

uint8_t option(const uint8_t* rdram, uint32_t k) {
    return xlate::read(rdram, engine::kOptions.address, OptionBytes::match, k);
}
void set_option(uint8_t* rdram, uint32_t k, uint32_t value) {
    xlate::write(rdram, engine::kOptions.address, OptionBytes::match, k, static_cast<uint8_t>(value));
}
template <typename F>
uint8_t general(const uint8_t* rdram, F field) {
    return xlate::read(rdram, engine::kOptions.address, field);
}
template <typename F>
void set_general(uint8_t* rdram, F field, uint32_t value) {
    xlate::write(rdram, engine::kOptions.address, field, static_cast<uint8_t>(value));
}

// Option row r of the page rows: its first ten bytes are default options.
void take_default_options(uint8_t* rdram, uint32_t row) {
    // Writes straight into the live options. The default functions rely on this: they set the live
    // values first and then pack them into the image.
    copy_bytes(rdram, rom::kOptionPageRows.address + rom::kOptionPageRows.element_size * row, engine::kOptions.address,
               kMatchOptions);
}

// Resets the live options and the port assignments along with the block, because the packed words
// are made from the live values. Each live reset therefore has to come before its packing step.
void default_block_0(uint8_t* rdram, xlate_context* ctx, uint32_t image) {
    const uint32_t block = PakSaveImage::block_0.at(image);
    xlate::write(rdram, block, PakBlock0::availability, 0u);
    xlate::write(rdram, block, PakBlock0::completed, 0u);
    take_default_options(rdram, 0);
    xlate::write(rdram, block, PakBlock0::options_a, pak::pack_options_a(rdram));
    // One copy fills the general options from cpu_level on, so they must lie together in memory in
    // the order of the default table.
    copy_bytes(rdram, rom::kGeneralOptionDefaults.address, engine::kOptions.address + OptionBytes::cpu_level.offset,
               rom::kGeneralOptionDefaults.count);
    xlate::write(rdram, block, PakBlock0::options_b, pak::pack_options_b(rdram));
    for (uint32_t port = 0; port < engine::kPortAssignments.count; port++) {
        call(func_800A3170, rdram, ctx, engine::kPortAssignments.at(port));
    }
    // Every slot receives the assignment of port 0, which the loop above has just reset.
    for (uint32_t s = 0; s < PakBlock0::slots.count; s++) {
        pak::pack_slot(rdram, engine::kPortAssignments.at(0), PakBlock0::slots.at(block, s));
    }
}

// Blocks 2 and 3 keep the second default set as their option word A.
template <typename B>
void default_setup_block(uint8_t* rdram, uint32_t block) {
    // A zero head marks the block as empty, so its entries and pairs can keep old bytes: load
    // stops at the head before reading them. The live match options are left holding row 1 of the
    // page rows.
    xlate::write(rdram, block, B::head, 0u);
    take_default_options(rdram, 1);
    xlate::write(rdram, block, B::options_a, pak::pack_options_a(rdram));
}

// Clears the owner name and then eight entries of 24 bytes, each with a text at its start and a
// word at 0x14. Bytes of an entry outside those two fields are left alone.
void default_owner_area(uint8_t* rdram, uint32_t image) {
    constexpr uint32_t kEntries = 8;
    constexpr uint32_t kEntrySize = 24;
    constexpr uint32_t kEntryWord = 0x14;
    clear_bytes(rdram, image + PakSaveImage::owner_name, PakRecord::text_size);
    for (uint32_t j = 0; j < kEntries; j++) {
        const uint32_t entry = image + PakSaveImage::owner_entries + kEntrySize * j;
        clear_bytes(rdram, entry, PakRecord::text_size);
        xlate::wr_u32(rdram, entry + kEntryWord, 0);
    }
}

// Takes the address of a record, not its number. Clearing the streams also matters to
// or_stream_value, which can only set bits.
void clear_record(uint8_t* rdram, uint32_t record) {
    clear_bytes(rdram, record + PakRecord::first_text, PakRecord::text_size);
    clear_bytes(rdram, record + PakRecord::second_text, PakRecord::text_size);
    clear_bytes(rdram, record + PakRecord::third_text, PakRecord::text_size);
    for (uint32_t h = 0; h < PakRecord::win_loss.count; h++) {
        xlate::write(rdram, record, PakRecord::win_loss, h, uint16_t{0});
    }
    clear_bytes(rdram, record + PakRecord::stream_1, PakRecord::stream_size);
    clear_bytes(rdram, record + PakRecord::stream_2, PakRecord::stream_size);
    xlate::write(rdram, record, PakRecord::kind, uint8_t{0});
}

// Puts item n back to its default content in the image. A number that no branch names, such as one
// past kLastItem, changes nothing. Checksums are not brought up to date here; func_800B931C does
// that.
void default_item(uint8_t* rdram, xlate_context* ctx, uint32_t n) {
    const uint32_t image = pak::image(rdram);
    if (n == 0) {
        default_block_0(rdram, ctx, image);
    } else if (n == 1) {
        // Clearing the head is enough to make block 1 empty, as load and status look at the head
        // first.
        xlate::write(rdram, PakSaveImage::block_1.at(image), PakDescriptorBlock::head, 0u);
    } else if (n == 2) {
        default_setup_block<PakSeriesBlock>(rdram, PakSaveImage::block_2.at(image));
    } else if (n == 3) {
        default_setup_block<PakBracketBlock>(rdram, PakSaveImage::block_3.at(image));
    } else if (n == 4) {
        clear_bytes(rdram, image + PakSaveImage::reserved, PakSaveImage::reserved_end - PakSaveImage::reserved);
    } else if (n == 6) {
        default_owner_area(rdram, image);
    } else if (n >= kRecordFirstItem && n <= kLastItem) {
        clear_record(rdram, PakSaveImage::records.at(image, n - kRecordFirstItem));
    }
}

} // namespace

namespace brx::front_end::pak {

// Copies upwards one byte at a time. If the ranges overlap and the target starts inside the
// source, bytes already overwritten would be copied again.
void copy_bytes(uint8_t* rdram, uint32_t from, uint32_t to, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        xlate::wr_u8(rdram, to + i, xlate::rd_u8(rdram, from + i));
    }
}
void clear_bytes(uint8_t* rdram, uint32_t at, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        xlate::wr_u8(rdram, at + i, 0);
    }
}

// The image is reached through a pointer kept in the save words, so that pointer must be set
// before any function here touches an item.
uint32_t image(const uint8_t* rdram) {
    return xlate::read(rdram, kPakSaveWords.address, PakSaveWords::image);
}
uint32_t item_offset(const uint8_t* rdram, uint32_t n) {
    return xlate::read(rdram, item_row(n), PakItemEntry::offset);
}
uint32_t item_length(const uint8_t* rdram, uint32_t n) {
    return xlate::read(rdram, item_row(n), PakItemEntry::length);
}

// Checks the regions that lie completely between start and end, checksum included, and returns how
// many failed. A failed region is replaced by the default content of the item with the same
// number; for region 0 that also resets the live options and port assignments.
int32_t verify_regions(uint8_t* rdram, xlate_context* ctx, uint32_t start, uint32_t end) {
    int32_t failed = 0;
    for (uint32_t k = 0; k < kChecksumRegions; k++) {
        const uint32_t offset = item_offset(rdram, k);
        // The 4 is for the checksum bytes. A region at 0x100 with 0x50 checked bytes needs end to
        // be at least 0x154. Regions partly outside the range are skipped and not counted as
        // failed.
        if (offset < start || offset + region_length(rdram, k) + 4 > end) {
            continue;
        }
        const uint32_t sum = call(func_800B92C0, rdram, ctx, k);
        const uint32_t at = checksum_at(rdram, k);
        uint32_t stored = 0;
        for (uint32_t i = 0; i < 4; i++) {
            // The checksum is stored with its highest byte first, as func_800B931C writes it.
            // Going byte by byte means it needs no alignment.
            stored = stored << 8 | xlate::rd_u8(rdram, at + i);
        }
        if (sum != stored) {
            call(func_800B8B84, rdram, ctx, k);
            failed++;
        }
    }
    return failed;
}

// Ten options in 16 bits: options 0, 1 and 6 take three bits each, at 0, 3 and 10, and the others
// one bit each. Options 0, 1 and 6 set to 2, 3 and 4 with the rest 0 give 0x101A. Option 9 lands
// in bit 15, and the cast drops all but its lowest bit.
uint16_t pack_options_a(const uint8_t* rdram) {
    const uint32_t w = (option(rdram, 0) & 7u) | (option(rdram, 1) & 7u) << 3 | (option(rdram, 2) & 1u) << 6 |
                       (option(rdram, 3) & 1u) << 7 | (option(rdram, 4) & 1u) << 8 | (option(rdram, 5) & 1u) << 9 |
                       (option(rdram, 6) & 7u) << 10 | (option(rdram, 7) & 1u) << 13 | (option(rdram, 8) & 1u) << 14 |
                       static_cast<uint32_t>(option(rdram, 9)) << 15;
    return static_cast<uint16_t>(w);
}
// Shifts and masks must match pack_options_a exactly. All ten live options are overwritten.
void unpack_options_a(uint8_t* rdram, uint16_t word) {
    const uint32_t w = word;
    set_option(rdram, 0, w & 7);
    set_option(rdram, 1, (w >> 3) & 7);
    set_option(rdram, 2, (w >> 6) & 1);
    set_option(rdram, 3, (w >> 7) & 1);
    set_option(rdram, 4, (w >> 8) & 1);
    set_option(rdram, 5, (w >> 9) & 1);
    set_option(rdram, 6, (w >> 10) & 7);
    set_option(rdram, 7, (w >> 13) & 1);
    set_option(rdram, 8, (w >> 14) & 1);
    set_option(rdram, 9, w >> 15);
}

// Uses bits 0 to 13: two for cpu_level, four single flags, then four bits each for music and
// effects. Level 2, flags 0, music 10 and effects 7 give 0x1E82. Volume levels above 15 would lose
// their upper bits.
uint16_t pack_options_b(const uint8_t* rdram) {
    const uint32_t w =
        (general(rdram, OptionBytes::cpu_level) & 3u) | (general(rdram, OptionBytes::general_1) & 1u) << 2 |
        (general(rdram, OptionBytes::hud_hidden) & 1u) << 3 | (general(rdram, OptionBytes::marks_off) & 1u) << 4 |
        (general(rdram, OptionBytes::mono) & 1u) << 5 | (general(rdram, OptionBytes::music_level) & 15u) << 6 |
        (general(rdram, OptionBytes::effects_level) & 15u) << 10;
    return static_cast<uint16_t>(w);
}
// Reads the same layout back and ignores bits 14 and 15.
void unpack_options_b(uint8_t* rdram, uint16_t word) {
    const uint32_t w = word;
    set_general(rdram, OptionBytes::cpu_level, w & 3);
    set_general(rdram, OptionBytes::general_1, (w >> 2) & 1);
    set_general(rdram, OptionBytes::hud_hidden, (w >> 3) & 1);
    set_general(rdram, OptionBytes::marks_off, (w >> 4) & 1);
    set_general(rdram, OptionBytes::mono, (w >> 5) & 1);
    set_general(rdram, OptionBytes::music_level, (w >> 6) & 15);
    set_general(rdram, OptionBytes::effects_level, (w >> 10) & 15);
}

// Seven buttons of four bits each, four in the first word and three in the second. Buttons 1 to 7
// in order become 0x4321 and 0x0765, so button values must be 0 to 15.
void pack_slot(uint8_t* rdram, uint32_t assignment, uint32_t slot) {
    const auto b = [&](uint32_t f) {
        return static_cast<uint32_t>(xlate::read(rdram, assignment, PortAssignment::button, f));
    };
    xlate::write(rdram, slot, AssignmentSlot::first,
                 static_cast<uint16_t>((b(0) & 15) | (b(1) & 15) << 4 | (b(2) & 15) << 8 | b(3) << 12));
    xlate::write(rdram, slot, AssignmentSlot::second,
                 static_cast<uint16_t>((b(4) & 15) | (b(5) & 15) << 4 | (b(6) & 15) << 8));
}
void unpack_slot(uint8_t* rdram, uint32_t slot, uint32_t assignment) {
    const uint32_t w1 = xlate::read(rdram, slot, AssignmentSlot::first);
    const uint32_t w2 = xlate::read(rdram, slot, AssignmentSlot::second);
    // Holds exactly seven values, so the button count of PortAssignment must not grow past seven
    // without changing the packed form too.
    const uint32_t fields[7] = {w1 & 15, (w1 >> 4) & 15, (w1 >> 8) & 15, w1 >> 12,
                                w2 & 15, (w2 >> 4) & 15, (w2 >> 8) & 15};
    for (uint32_t f = 0; f < PortAssignment::button.count; f++) {
        xlate::write(rdram, assignment, PortAssignment::button, f, static_cast<uint8_t>(fields[f]));
    }
}

// The first word holds the result in bits 0-1, the participants in 2-5 and 6-9, and the result
// kind from bit 10. Result 1, participants 3 and 12 and kind 2 give 0x0B0D. The kind has six bits
// left, so values above 63 are cut by the cast.
void pack_pair(uint8_t* rdram, uint32_t pair, uint32_t packed) {
    const uint32_t w1 = (xlate::read(rdram, pair, SetupPairEntry::result) & 3u) |
                        (xlate::read(rdram, pair, SetupPairEntry::first) & 15u) << 2 |
                        (xlate::read(rdram, pair, SetupPairEntry::second) & 15u) << 6 |
                        static_cast<uint32_t>(xlate::read(rdram, pair, SetupPairEntry::result_kind)) << 10;
    // The clock becomes seconds in 16 bits: 2 minutes 35 seconds are stored as 155. The largest
    // time that fits is 65535 seconds, or 1092 minutes 15 seconds.
    const uint32_t w2 = static_cast<uint32_t>(xlate::read(rdram, pair, SetupPairEntry::minutes)) * kSecondsPerMinute +
                        static_cast<uint32_t>(xlate::read(rdram, pair, SetupPairEntry::seconds));
    xlate::write(rdram, packed, PackedPairEntry::result, static_cast<uint16_t>(w1));
    xlate::write(rdram, packed, PackedPairEntry::clock, static_cast<uint16_t>(w2));
    xlate::write(rdram, packed, PackedPairEntry::value, xlate::read(rdram, pair, SetupPairEntry::value));
}
// The reverse of pack_pair: a clock of 155 gives back 2 minutes and 35 seconds, and a participant
// field of 15 becomes 0xFF.
void unpack_pair(uint8_t* rdram, uint32_t packed, uint32_t pair) {
    const uint32_t w1 = xlate::read(rdram, packed, PackedPairEntry::result);
    const uint32_t w2 = xlate::read(rdram, packed, PackedPairEntry::clock);
    const auto participant = [](uint32_t field) {
        return field == kFourBitsSet ? kNoParticipant : static_cast<uint8_t>(field);
    };
    xlate::write(rdram, pair, SetupPairEntry::result, static_cast<uint8_t>(w1 & 3));
    xlate::write(rdram, pair, SetupPairEntry::first, participant((w1 >> 2) & 15));
    xlate::write(rdram, pair, SetupPairEntry::second, participant((w1 >> 6) & 15));
    xlate::write(rdram, pair, SetupPairEntry::result_kind, static_cast<uint8_t>(w1 >> 10));
    xlate::write(rdram, pair, SetupPairEntry::minutes, static_cast<int16_t>(w2 / kSecondsPerMinute));
    xlate::write(rdram, pair, SetupPairEntry::seconds, static_cast<int16_t>(w2 % kSecondsPerMinute));
    xlate::write(rdram, pair, SetupPairEntry::value, xlate::read(rdram, packed, PackedPairEntry::value));
}

// Packs three 20-bit counts into four 16-bit words, lowest bits first, leaving the top four bits
// zero. 0x12345, 0x6789A and 0xBCDEF become 0x2345, 0x89A1, 0xEF67 and 0x0BCD. Counts above
// 0xFFFFF wrap.
void pack_win_loss(uint8_t* rdram, uint32_t record, uint32_t packed) {
    const uint32_t a = xlate::read(rdram, record, WinLossRecord::counts, 0) & kTwentyBits;
    const uint32_t b = xlate::read(rdram, record, WinLossRecord::counts, 1) & kTwentyBits;
    const uint32_t c = xlate::read(rdram, record, WinLossRecord::counts, 2) & kTwentyBits;
    // The second and third words can grow wider than 16 bits here; the cast on writing cuts them,
    // and the bits cut off are those the following word holds.
    const uint32_t h[4] = {a & 0xFFFF, (a >> 16) | b << 4, (b >> 12) | c << 8, c >> 8};
    for (uint32_t i = 0; i < 4; i++) {
        xlate::wr_u16(rdram, packed + 2 * i, static_cast<uint16_t>(h[i]));
    }
}
void unpack_win_loss(uint8_t* rdram, uint32_t packed, uint32_t record) {
    const auto h = [&](uint32_t i) { return static_cast<uint32_t>(xlate::rd_u16(rdram, packed + 2 * i)); };
    // With the words from the example in pack_win_loss, the second count is 0x89A | 0x67 << 12 =
    // 0x6789A.
    const uint32_t counts[3] = {h(0) | (h(1) & 15) << 16, h(1) >> 4 | (h(2) & 0xFF) << 12,
                                h(2) >> 8 | (h(3) & 0xFFF) << 8};
    for (uint32_t i = 0; i < 3; i++) {
        xlate::write(rdram, record, WinLossRecord::counts, i, counts[i]);
    }
}

// Reads value k of a stream of ten-bit values. The caller passes the byte holding its first bit;
// the bit within that byte is 10k modulo 8, which equals 2 * (k & 3). For k = 3 the value starts
// at bit 30, so byte 3 and shift 6. Sixteen bits are returned, so bits of the next value sit above
// the low ten and the caller has to mask them.
uint16_t stream_value(const uint8_t* rdram, uint32_t byte, uint32_t k) {
    const uint32_t shift = 2 * (k & 3);
    uint32_t bits = 0;
    // Two bytes are read when the shift is 0 and three otherwise.
    for (uint32_t i = 0; i * 8 < shift + 16; i++) {
        bits |= static_cast<uint32_t>(xlate::rd_u8(rdram, byte + i)) << (8 * i);
    }
    return static_cast<uint16_t>(bits >> shift);
}
// Writes by OR only, so the target bits must be zero beforehand, and a value wider than ten bits
// would spill into its neighbour. The shift is the same as in stream_value. For k = 3, a value of
// 0x3FF sets bytes 0xC0, 0xFF and 0x00.
void or_stream_value(uint8_t* rdram, uint32_t byte, uint32_t k, uint16_t value) {
    const uint32_t shift = (10 * k) & 6;
    const uint32_t bits = static_cast<uint32_t>(value) << shift;
    for (uint32_t i = 0; i * 8 < shift + 16; i++) {
        xlate::wr_u8(rdram, byte + i, static_cast<uint8_t>(xlate::rd_u8(rdram, byte + i) | (bits >> (8 * i))));
    }
}

} // namespace brx::front_end::pak

// Clears the owner area alone; the checksums are not updated.
extern "C" void func_800B8B10(uint8_t* rdram, xlate_context*) {
    default_owner_area(rdram, pak::image(rdram));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B8B10, 0x74, func_800B8B10);

extern "C" void func_800B8B84(uint8_t* rdram, xlate_context* ctx) {
    default_item(rdram, ctx, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B8B84, 0x6D8, func_800B8B84);

// Gives every item its default content, going through the registered function for each one. Since
// items 2 and 3 come after item 0, the live match options end up with row 1 of the page rows and
// not the row 0 set for block 0.
extern "C" void func_800B925C(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t n = 0; n <= 6; n++) {
        call(func_800B8B84, rdram, ctx, n);
    }
    for (uint32_t n = kRecordFirstItem; n <= kLastItem; n++) {
        call(func_800B8B84, rdram, ctx, n);
    }
    // Has to come last, as the checksums must cover the finished content.
    func_800B931C(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B925C, 0x64, func_800B925C);

// Returns the sum computed from the region's present bytes, without comparing it with the stored
// one. Checking and storing both go through this call, so they cannot use different formulas.
extern "C" void func_800B92C0(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(region_checksum(rdram, arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B92C0, 0x5C, func_800B92C0);

// Computes and stores the checksum of every region. It must run after the last change to the
// image, otherwise verify_regions would replace the changed region with defaults.
extern "C" void func_800B931C(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t k = 0; k < kChecksumRegions; k++) {
        const uint32_t sum = call(func_800B92C0, rdram, ctx, k);
        const uint32_t at = checksum_at(rdram, k);
        for (uint32_t i = 0; i < 4; i++) {
            // Highest byte first: a sum of 0x00012345 is stored as 00 01 23 45. These bytes lie
            // behind the checked range, so storing them does not alter the region's own sum.
            xlate::wr_u8(rdram, at + i, static_cast<uint8_t>(sum >> (24 - 8 * i)));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B931C, 0x8C, func_800B931C);

// Checks with the whole image as the range and returns the number of regions that failed and were
// reset.
extern "C" void func_800B93A8(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(pak::verify_regions(rdram, ctx, 0, PakSaveImage::size));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B93A8, 0xBC, func_800B93A8);

// The argument is the address of a record, unlike func_800B8B84, which takes an item number.
extern "C" void func_800B98C0(uint8_t* rdram, xlate_context* ctx) {
    clear_record(rdram, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B98C0, 0x70, func_800B98C0);
