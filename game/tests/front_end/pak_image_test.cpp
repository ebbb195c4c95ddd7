// The pak save image over a synthetic item table: the checksums and their
// verification with the defaults a failed region gets, the fresh image and
// what it resets live, and the packed forms of options, button assignments,
// pair entries, win-loss counts and value streams.
#include <gtest/gtest.h>

#include <cstdint>

#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/pak_saves.h"
#include "game/rom_data.h"
#include "overlay_fixture.h"
#include "pak_items_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using engine::OptionBytes;
using engine::PortAssignment;
using engine::SetupPairEntry;
using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;

// Both addresses are picked by the tests. Packed data lives in the image at kImage and unpacked
// entries are built at kScratch, so the two areas must stay apart for a round trip to prove
// anything.
constexpr uint32_t kImage = 0x80300000;
constexpr uint32_t kScratch = 0x80320000;

// Runs the pak routines on a bare image. SetUp plants defaults whose bytes are mostly distinct,
// maps them, and points the overlay's image word at kImage directly, so no allocation or front-end
// entry takes part. The image holds nothing useful until a test calls fresh() or writes its own
// bytes.
class PakImage : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        reset_trace();
        // All words are planted before map(), because the tests afterwards read these same table
        // addresses through ram.
        brx::test::plant_pak_items([this](uint32_t at, uint32_t word) { plant_word(at, word); });
        // Default option rows 0 and 1, the general options and the buttons.
        plant_word(rom::kOptionPageRows.address, 0x01020100);
        // A default row is 12 bytes long and its first ten are options. Row 0 reads 1, 2, 1, 0, 1,
        // 0, 2, 1, 1, 0 and row 1 starts at offset 12 with 2, 1, 0, 1, 0, 1, 3, 0, 0, 1. The rows
        // differ at each position, so a test can tell which one was applied.
        plant_word(rom::kOptionPageRows.address + 4, 0x01000201);
        plant_word(rom::kOptionPageRows.address + 8, 0x01000000);
        plant_word(rom::kOptionPageRows.address + 12, 0x02010001);
        plant_word(rom::kOptionPageRows.address + 16, 0x00010300);
        plant_word(rom::kOptionPageRows.address + 20, 0x00010000);
        plant_word(rom::kGeneralOptionDefaults.address, 0x02010100);
        plant_word(rom::kGeneralOptionDefaults.address + 4, 0x01060500);
        // Seven buttons with different values, then a zero in byte 7. A reset puts 0x0A in that
        // byte, so the zero also shows that the value does not come from this table.
        plant_word(rom::kButtonDefaults.address, 0x01020304);
        plant_word(rom::kButtonDefaults.address + 4, 0x05070800);
        map();
        write(ram, kPakSaveWords.address, PakSaveWords::image, kImage);
    }
    uint8_t option(uint32_t k) const { return read(ram, engine::kOptions.address, OptionBytes::match, k); }
    // Sums the region as it stands now, with the length taken from the item table in ram, so
    // set_checked changes its answer. It does not touch the stored checksum.
    uint32_t region_sum(uint32_t k) { return call(func_800B92C0, ram, regs(k)).v0_u32(); }
    // The four checksum bytes directly follow the checked span. The row comes from the synthetic
    // table itself and not from ram, so a length changed with set_checked is not seen here.
    uint32_t stored_sum(uint32_t k) const {
        const auto row = brx::test::synthetic_pak_items()[k];
        const uint32_t at = kImage + row.offset + row.checked;
        return static_cast<uint32_t>(ram.u8(at)) << 24 | ram.u8(at + 1) << 16 | ram.u8(at + 2) << 8 | ram.u8(at + 3);
    }
    // Gives 0 when the stored checksums match. It is more than a query: a region that fails is
    // overwritten with its defaults, and the live options can change with it.
    int32_t verify() { return call(func_800B93A8, ram, regs()).v0_s32(); }
    void fresh() { call(func_800B925C, ram, regs()); }
    void set_checked(uint32_t k, uint16_t length) {
        write(ram, rom::kPakItems.address + rom::kPakItems.element_size * k, PakItemEntry::checked, length);
    }
};

TEST_F(PakImage, ChecksumsShiftEachByteByItsPlaceInARunOfSixteen) {
    ram.set_u8(kImage, 'a');
    ram.set_u8(kImage + 1, 'b');
    ram.set_u8(kImage + 2, 'c');
    // With three bytes the shifts are 0, 1 and 2: 97 + 98 * 2 + 99 * 4 = 97 + 196 + 396 = 689.
    set_checked(0, 3);
    EXPECT_EQ(region_sum(0), 689u);
    // Sixteen bytes of 0xFF give 0xFF * 0xFFFF, and the seventeenth starts again at shift 0 and
    // adds 0xFF, which makes 0xFF * 0x10000 = 0xFF0000. Had the shift gone on to 16, the sum would
    // be far larger.
    for (uint32_t i = 0; i < 17; i++) {
        ram.set_u8(kImage + i, 0xFF);
    }
    set_checked(0, 17);
    EXPECT_EQ(region_sum(0), 0xFF0000u);
    set_checked(0, 0);
    EXPECT_EQ(region_sum(0), 0u);
}

TEST_F(PakImage, AFreshImageVerifiesAndResetsTheLiveOptionsAndButtons) {
    // Byte 7 of each port starts at 0x33, a value that neither the button table nor the reset
    // holds, so the 0x0A found later must have been written by the reset.
    for (uint32_t p = 0; p < 4; p++) {
        ram.set_u8(engine::kPortAssignments.at(p) + 7, 0x33);
    }
    // The pattern marks bytes that the build does not write. A zero found later was put there, and
    // an 0xA5 was left alone.
    ram.fill(kImage, PakSaveImage::size, 0xA5);
    fresh();
    EXPECT_EQ(verify(), 0);
    for (uint32_t k = 0; k < kChecksumRegions; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(stored_sum(k), region_sum(k)); // most significant byte first at O + L
    }
    // Blocks 2 and 3 ran after block 0: the second default set is live.
    const uint8_t second_set[10] = {2, 1, 0, 1, 0, 1, 3, 0, 0, 1};
    for (uint32_t k = 0; k < 10; k++) {
        EXPECT_EQ(option(k), ram.u8(rom::kOptionPageRows.address + 12 + k)) << k;
        EXPECT_EQ(option(k), second_set[k]) << k;
    }
    EXPECT_EQ(read(ram, engine::kOptions.address, OptionBytes::music_level), 6);
    EXPECT_EQ(read(ram, engine::kOptions.address, OptionBytes::effects_level), 5);
    for (uint32_t p = 0; p < 4; p++) {
        EXPECT_EQ(ram.u32(engine::kPortAssignments.at(p)), 0x01020304u) << p;
        EXPECT_EQ(ram.u32(engine::kPortAssignments.at(p) + 4), 0x0507080Au) << p;
    }
    const uint32_t block_0 = PakSaveImage::block_0.at(kImage);
    // Each button takes four bits, the first one lowest: 1, 2, 3, 4 become 0x4321 and 5, 7, 8
    // become 0x0875. The top four bits of the second word stay zero.
    for (uint32_t s = 0; s < PakBlock0::slots.count; s++) {
        EXPECT_EQ(read(ram, PakBlock0::slots.at(block_0, s), AssignmentSlot::first), 0x4321) << s;
        EXPECT_EQ(read(ram, PakBlock0::slots.at(block_0, s), AssignmentSlot::second), 0x0875) << s;
    }
    // The fields are 3, 3, 1, 1, 1, 1, 3, 1, 1 and 1 bits wide, lowest first. The set adds up to 1
    // + (2 << 3) + (1 << 6) + (1 << 8) + (2 << 10) + (1 << 13) + (1 << 14) = 0x6951. Block 0
    // therefore keeps row 0 although row 1 ends up live.
    EXPECT_EQ(read(ram, block_0, PakBlock0::options_a), 0x6951); // the first set: 1, 2, 1, 0, 1, 0, 2, 1, 1, 0
    EXPECT_EQ(read(ram, PakSaveImage::block_2.at(kImage), PakSeriesBlock::head), 0u);
    for (uint32_t i = 0; i < PakSaveImage::records.count; i++) {
        const uint32_t r = PakSaveImage::records.at(kImage, i);
        EXPECT_EQ(read(ram, r, PakRecord::kind), 0) << i;
        EXPECT_EQ(ram.u8(r + 0x34), 0xA5) << "bytes no field names stay";
        EXPECT_EQ(ram.u8(r + PakRecord::stream_2 + PakRecord::stream_size - 1), 0) << i;
    }
    EXPECT_EQ(ram.u8(kImage + PakSaveImage::reserved_end), 0xA5) << "the area past item 4 is not the image's";
    EXPECT_EQ(ram.u8(kImage + PakSaveImage::owner_name + 16), 0);
}

TEST_F(PakImage, AFailedRegionAloneGetsItsDefaultsAndTheLiveOptionsFollowIt) {
    fresh();
    const uint32_t block_2 = PakSaveImage::block_2.at(kImage);
    write(ram, block_2, PakSeriesBlock::head, 0x13u);
    // Zero differs from the packed defaults, so finding the defaults here later proves that the
    // block was rewritten.
    write(ram, block_2, PakSeriesBlock::options_a, uint16_t{0});
    // Region 1 edited and its checksum stored; regions 0 and 3 as they were.
    write(ram, PakSaveImage::block_1.at(kImage), PakDescriptorBlock::head, 0x8021u);
    // Stores checksums over the edits above, which makes them valid content. The byte changed next
    // is then the one reason for region 2 to fail.
    call(func_800B931C, ram, regs());
    ram.set_u8(block_2 + 0x50, 0x77);
    // Sevens appear in neither default row. If the live options still held them after verify(),
    // the repair would not have reached them.
    for (uint32_t k = 0; k < 10; k++) {
        write(ram, engine::kOptions.address, OptionBytes::match, k, uint8_t{7});
    }
    const uint32_t sum_3 = stored_sum(3);
    EXPECT_EQ(verify(), 1);
    EXPECT_EQ(read(ram, block_2, PakSeriesBlock::head), 0u);
    EXPECT_EQ(read(ram, block_2, PakSeriesBlock::options_a), pak::pack_options_a(ram));
    // Position 6 holds 3 in row 1 and 2 in row 0, so this tells that the second default set was
    // loaded.
    EXPECT_EQ(option(6), 3);
    // A region whose checksum matches keeps its edited content; the repair does not rebuild the
    // whole image.
    EXPECT_EQ(read(ram, PakSaveImage::block_1.at(kImage), PakDescriptorBlock::head), 0x8021u);
    EXPECT_EQ(stored_sum(3), sum_3);
    // The stored checksums stay stale until the caller stores them again.
    EXPECT_EQ(verify(), 1);
    call(func_800B931C, ram, regs());
    EXPECT_EQ(verify(), 0);
}

TEST_F(PakImage, OptionWordsAndButtonSlotsPackTheirFieldsLowBitFirst) {
    const uint8_t options[10] = {2, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    for (uint32_t k = 0; k < 10; k++) {
        write(ram, engine::kOptions.address, OptionBytes::match, k, options[k]);
    }
    // 2 in the lowest three bits, 1 << 3 for the second option and 1 << 15 for the last: 2 + 8 +
    // 0x8000 = 0x800A.
    EXPECT_EQ(pak::pack_options_a(ram), 0x800A);
    write(ram, engine::kOptions.address, OptionBytes::music_level, uint8_t{8});
    write(ram, engine::kOptions.address, OptionBytes::effects_level, uint8_t{8});
    // An 8 has just one bit set, so each level shows where its top bit lies: 8 << 6 = 0x0200 and 8
    // << 10 = 0x2000.
    EXPECT_EQ(pak::pack_options_b(ram), 0x2200);
    // All ones unpack to the largest value of each field, which reveals the widths: three fields
    // of three bits and seven of one bit fill the sixteen.
    pak::unpack_options_a(ram, 0xFFFF);
    const uint8_t widths[10] = {7, 7, 1, 1, 1, 1, 7, 1, 1, 1};
    for (uint32_t k = 0; k < 10; k++) {
        EXPECT_EQ(option(k), widths[k]) << k;
    }
    pak::unpack_options_b(ram, 0xFFFF);
    EXPECT_EQ(read(ram, engine::kOptions.address, OptionBytes::cpu_level), 3);
    EXPECT_EQ(read(ram, engine::kOptions.address, OptionBytes::effects_level), 15);

    const uint32_t entry = kScratch;
    const uint8_t buttons[8] = {1, 2, 3, 4, 5, 7, 8, 0x5A};
    for (uint32_t f = 0; f < 8; f++) {
        ram.set_u8(entry + f, buttons[f]);
    }
    const uint32_t slot = PakBlock0::slots.at(PakSaveImage::block_0.at(kImage), 5);
    pak::pack_slot(ram, entry, slot);
    EXPECT_EQ(read(ram, slot, AssignmentSlot::first), 0x4321);
    EXPECT_EQ(read(ram, slot, AssignmentSlot::second), 0x0875);
    // The filler shows which destination bytes unpack_slot writes, and unpacking beside the source
    // keeps the original values from passing for the result.
    ram.fill(entry + 8, 8, 0xEE);
    pak::unpack_slot(ram, slot, entry + 8);
    for (uint32_t f = 0; f < 7; f++) {
        EXPECT_EQ(ram.u8(entry + 8 + f), buttons[f]) << f;
    }
    EXPECT_EQ(ram.u8(entry + 15), 0xEE) << "byte 7 is not stored";
}

// One round trip: the values packed, the clock word expected in the packed entry, and what
// unpacking gives back. The back values differ from the input where packing loses or normalises
// something.
struct PairCase {
    uint8_t first;
    uint16_t minutes, seconds;
    uint16_t clock;
    uint8_t first_back;
    uint16_t minutes_back, seconds_back;
};

TEST_F(PakImage, PairEntriesKeepFourBitsOfEachParticipantAndTheClockInSixteen) {
    // The clock is minutes * 60 + seconds in 16 bits: 3:75 is 255 and returns as 4:15, while
    // 1092:59 is 65579, wraps to 43 and returns as 0:43. Participant 15 and 0xFF both pack to 15
    // and return as 0xFF, and 16 loses its top bit and returns as 0.
    const PairCase cases[] = {
        {14, 3, 75, 255, 14, 4, 15},
        {15, 0, 0, 0, 0xFF, 0, 0},
        {0xFF, 1, 2, 62, 0xFF, 1, 2},
        {16, 1092, 59, 43, 0, 0, 43},
    };
    const uint32_t pair = kScratch;
    const uint32_t packed = PakSeriesBlock::pairs.at(PakSaveImage::block_2.at(kImage), 3);
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.first);
        // The result keeps two bits, so 6 comes back as 2, and the kind keeps six, so 0x45 comes
        // back as 5.
        write(ram, pair, SetupPairEntry::result, uint8_t{6});
        write(ram, pair, SetupPairEntry::result_kind, uint8_t{0x45});
        write(ram, pair, SetupPairEntry::first, c.first);
        write(ram, pair, SetupPairEntry::second, uint8_t{9});
        write(ram, pair, SetupPairEntry::minutes, c.minutes);
        write(ram, pair, SetupPairEntry::seconds, c.seconds);
        write(ram, pair, SetupPairEntry::value, static_cast<int16_t>(0xBEEF));
        pak::pack_pair(ram, pair, packed);
        EXPECT_EQ(read(ram, packed, PackedPairEntry::clock), c.clock);
        // Clearing the entry makes sure that what is read next came out of the packed form.
        ram.fill(pair, SetupPairEntry::size, 0);
        pak::unpack_pair(ram, packed, pair);
        EXPECT_EQ(read(ram, pair, SetupPairEntry::result), 2);
        EXPECT_EQ(read(ram, pair, SetupPairEntry::result_kind), 5) << "six bits survive";
        EXPECT_EQ(read(ram, pair, SetupPairEntry::first), c.first_back);
        EXPECT_EQ(read(ram, pair, SetupPairEntry::second), 9);
        EXPECT_EQ(read(ram, pair, SetupPairEntry::minutes), c.minutes_back);
        EXPECT_EQ(read(ram, pair, SetupPairEntry::seconds), c.seconds_back);
        EXPECT_EQ(read(ram, pair, SetupPairEntry::value), static_cast<int16_t>(0xBEEF));
    }
}

TEST_F(PakImage, StreamValuesSitAtTheirBitsAndOnlyAddBits) {
    const uint32_t stream = PakSaveImage::records.at(kImage, 2) + PakRecord::stream_1;
    // Four values share 80 bits, so value 4 starts at bit 80 and value 115, the fourth of group
    // 28, at 28 * 80 + 62 = 2302. Value 3 ends at bit 77, which leaves bits 78 and 79 unused
    // before the next group.
    const uint32_t starts[][2] = {{1, 18}, {3, 62}, {4, 80}, {115, 2302}};
    for (const auto& [k, bit] : starts) {
        SCOPED_TRACE(k);
        ram.fill(stream, PakRecord::stream_size, 0);
        // The pointer is already moved to the value's byte, yet k is passed as well, so both
        // arguments must belong to the same value.
        call(func_800BBD30, ram, regs(stream + pak::stream_byte(k), k, 0xFFFF));
        // Bits are counted from the lowest of each byte. The whole stream is checked, so a stray
        // bit outside the sixteen fails too.
        for (uint32_t n = 0; n < PakRecord::stream_size * 8; n++) {
            const bool set = ((ram.u8(stream + n / 8) >> (n % 8)) & 1) != 0;
            ASSERT_EQ(set, n >= bit && n < bit + 16) << n;
        }
        EXPECT_EQ(call(func_800BBB78, ram, regs(stream + pak::stream_byte(k), k)).v0_u32(), 0xFFFFu);
        // Storing 0 over 0xFFFF changes nothing, because the writer only sets bits. A stream must
        // therefore be cleared before new values go in.
        call(func_800BBD30, ram, regs(stream + pak::stream_byte(k), k, 0));
        EXPECT_EQ(call(func_800BBB78, ram, regs(stream + pak::stream_byte(k), k)).v0_u32(), 0xFFFFu);
    }
    ram.fill(stream, PakRecord::stream_size, 0);
    // All 116 values together show that neighbours do not overlap. From k = 14 the product passes
    // 16 bits: 69325 is stored as 3789.
    for (uint32_t k = 0; k < 116; k++) {
        call(func_800BBD30, ram, regs(stream + pak::stream_byte(k), k, 0x1357 * k + 11));
    }
    for (uint32_t k = 0; k < 116; k++) {
        EXPECT_EQ(pak::stream_value(ram, stream + pak::stream_byte(k), k), (0x1357 * k + 11) & 0xFFFF) << k;
    }
}

TEST_F(PakImage, WinLossCountsKeepTwentyBitsEach) {
    const uint32_t record = kScratch;
    const uint32_t packed = kScratch + 0x40;
    // 1048576 is 2 to the power of 20 and comes back as 0, while 0xFFFFF is the largest count that
    // survives.
    const uint32_t counts[][3] = {{1048576, 1, 2}, {0xFFFFF, 0x12345, 0xABCDE}};
    for (const auto& c : counts) {
        for (uint32_t i = 0; i < 3; i++) {
            write(ram, record, engine::WinLossRecord::counts, i, c[i]);
        }
        pak::pack_win_loss(ram, record, packed);
        // Three counts of 20 bits fill 60 of the 64 bits in the four halfwords, so the top four
        // bits of the last one stay zero.
        EXPECT_EQ(ram.u16(packed + 6) & 0xF000, 0);
        pak::unpack_win_loss(ram, packed, record + 0x20);
        for (uint32_t i = 0; i < 3; i++) {
            EXPECT_EQ(read(ram, record + 0x20, engine::WinLossRecord::counts, i), c[i] & 0xFFFFF) << i;
        }
    }
}

} // namespace
} // namespace brx::front_end::test
