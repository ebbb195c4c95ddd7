// Marks stamped from 1-bit masks in each image layout (8-bit, the small
// 4-bit one and the two large mirrored ones), the marks of an entity's three
// parts and their switch, and the alternate face copied over the face.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/hand_over_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::regs;

// The image area ends at 0x80143400, below the palette at 0x80144000, so an overrun into the
// palette and one past the texels are seen by separate comparisons.
constexpr uint32_t kRecord = 0x80140000;
constexpr uint32_t kImage = 0x80141000;
constexpr uint32_t kPalette = 0x80144000;
constexpr uint32_t kImageArea = 0x2400; // an image and bytes after it
// Differs from each filler entry, which run from 0x0100 to 0x01FF, so a stamped palette entry
// can't be mistaken for an untouched one.
constexpr uint16_t kRed = 0xF801;

using Bit = std::pair<uint32_t, uint32_t>; // mask word, texel of the word (0 = bit 31)

// A mask is 64 words, 256 bytes, and a cleared bit is what marks a texel. The words start as all
// ones, which marks nothing. Bit {3, 5} clears bit 26 of the fourth word.
void write_mask(xlate::test::Rdram& ram, uint32_t at, const std::vector<Bit>& zeros) {
    for (uint32_t w = 0; w < 64; w++) {
        ram.set_u32(at + 4 * w, 0xFFFFFFFF);
    }
    // Each zero is taken out of the word already in memory, so several zeros in one word add up.
    for (const auto& [word, x] : zeros) {
        ram.set_u32(at + 4 * word, ram.u32(at + 4 * word) & ~(1u << (31 - x)));
    }
}

// A model record whose image has texels 0x11 and palette entries 0x0100 + i.
void write_image(xlate::test::Rdram& ram, uint32_t record, uint32_t image, uint32_t palette, uint8_t width,
                 uint8_t height, uint16_t entries) {
    ram.fill(record, ModelRecord::size, 0);
    xlate::write(ram, record, ModelRecord::texels, image);
    xlate::write(ram, record, ModelRecord::palette, palette);
    // The fill also covers the 8-byte header, so it has to come before the width, height and entry
    // count are written.
    ram.fill(image, kImageArea, 0x11);
    xlate::write(ram, image, StampedImageHeader::width, width);
    xlate::write(ram, image, StampedImageHeader::height, height);
    xlate::write(ram, image, StampedImageHeader::palette_entries, entries);
    // All 256 entries are written even for a 16-colour image, so that a store past its sixteenth
    // entry shows up.
    for (uint32_t i = 0; i < 256; i++) {
        ram.set_u16(palette + 2 * i, static_cast<uint16_t>(0x0100 + i));
    }
}

// A marked texel takes the index of the last palette entry, 255 or 15, and only that entry takes
// the colour. Expected offsets count from the first texel, after the 8-byte header.
TEST(ImageMarks, EachLayoutMarksItsTexelsAndTheLastPaletteEntryOnly) {
    struct Case {
        const char* what;
        uint8_t width, height;
        uint16_t entries;
        std::vector<Bit> zeros;
        std::vector<std::pair<uint32_t, uint8_t>> changed; // texel byte, new value
    };
    // At 8 bits {3, 5} is byte 3 * 32 + 5 = 101. At 4 bits a row is 16 bytes, so it is byte 50,
    // and the odd texel is the low nibble: 0x1F. The 32 x 128 image repeats row 3 at row 124. The
    // 128 x 32 image has two mask words per row: word 6 is row 3, and texel 5 repeats at texel
    // 122, the high nibble of byte 61. For 16 x 16 the mask is one run of bits: bit 34 is inside
    // the 256 texels, while bits 256 and 2047 are past them.
    const Case cases[] = {
        {"8-bit 32 x 64", 32, 64, 256, {{3, 5}, {63, 31}}, {{101, 0xFF}, {2047, 0xFF}}},
        {"4-bit 32 x 64", 32, 64, 16, {{3, 5}, {63, 30}}, {{50, 0x1F}, {1023, 0xF1}}},
        {"4-bit 32 x 128 mirrored top to bottom",
         32,
         128,
         16,
         {{3, 5}, {0, 0}},
         {{50, 0x1F}, {124 * 16 + 2, 0x1F}, {0, 0xF1}, {127 * 16, 0xF1}}},
        {"4-bit 128 x 32 mirrored left to right",
         128,
         32,
         16,
         {{6, 5}, {7, 0}},
         {{3 * 64 + 2, 0x1F}, {3 * 64 + 61, 0xF1}, {3 * 64 + 16, 0xF1}, {3 * 64 + 47, 0x1F}}},
        {"all ones", 32, 64, 16, {}, {}},
        {"8-bit 16 x 16: nothing past its texels", 16, 16, 256, {{1, 2}, {8, 0}, {63, 31}}, {{34, 0xFF}}},
    };
    for (const Case& c : cases) {
        xlate::test::Rdram ram;
        write_image(ram, kRecord, kImage, kPalette, c.width, c.height, c.entries);
        write_mask(ram, rom::kMarkMasks.address, c.zeros);
        // The expected bytes start as a copy of the whole area, so the header and the bytes after
        // the texels must also stay as they were.
        auto texels = ram.bytes(kImage, kImageArea);
        for (const auto& [offset, value] : c.changed) {
            texels[8 + offset] = value;
        }
        call(func_8000C260, ram, regs(kRecord, rom::kMarkMasks.address, kRed));
        EXPECT_EQ(ram.bytes(kImage, kImageArea), texels) << c.what;
        // For 16 colours entry 15 changes and the other 240 entries written after it must not.
        const uint32_t last = c.entries == 256 ? 255 : 15;
        for (uint32_t i = 0; i < 256; i++) {
            EXPECT_EQ(ram.u16(kPalette + 2 * i), i == last ? kRed : 0x0100 + i) << c.what << " entry " << i;
        }
    }
}

// Parts 3, 4 and 5 of one entity each get their own 32 x 64 image of 16 colours, and four masks
// lie one after the other at the mask address. Because each mask marks a different row, a changed
// byte tells which mask was used.
class EntityMarks : public testing::Test {
protected:
    static constexpr uint32_t kEntity = 2;
    void SetUp() override {
        for (uint32_t part : {3u, 4u, 5u}) {
            write_image(ram, part_record(part), image(part), palette(part), 32, 64, 16);
        }
        // Mask k marks texel k of row k.
        for (uint32_t k = 0; k < 4; k++) {
            write_mask(ram, rom::kMarkMasks.address + 256 * k, {{k, k}});
        }
    }
    static uint32_t part_record(uint32_t part) { return kEntityRecords.at(kEntity) + ModelRecord::size * part; }
    // Parts are 0x4000 apart: the image area takes 0x2400 bytes, and the palette at 0x3000 ends at
    // 0x3200, so no part reaches the next.
    static uint32_t image(uint32_t part) { return 0x80150000 + 0x4000 * part; }
    static uint32_t palette(uint32_t part) { return 0x80150000 + 0x4000 * part + 0x3000; }
    // Joins the images and palettes of all three parts, so one comparison notices a change in
    // either.
    std::vector<uint8_t> images() const {
        std::vector<uint8_t> all;
        for (uint32_t part : {3u, 4u, 5u}) {
            const auto t = ram.bytes(image(part), kImageArea);
            const auto p = ram.bytes(palette(part), 512);
            all.insert(all.end(), t.begin(), t.end());
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    }
    // The nibble of texel k in row k of a 32 x 64 4-bit image.
    uint8_t marked_byte(uint32_t part, uint32_t k) const { return ram.u8(image(part) + 8 + 16 * k + k / 2); }

    xlate::test::Rdram ram;
};

TEST_F(EntityMarks, TheSwitchKeepsEveryImageAsItIs) {
    xlate::write(ram, engine::kOptions.address, engine::OptionBytes::marks_off, uint8_t{1});
    const auto before = images();
    call(func_8000C6A0, ram, regs(kEntity));
    EXPECT_EQ(images(), before);
}

// Part 5 takes mask 0 and part 4 mask 1 in both runs. Part 3 takes mask 2 with bit 0x80 clear and
// mask 3 with it set.
TEST_F(EntityMarks, FaceHeadAndPartThreeTakeTheirMasksByTheBodyBit) {
    for (const uint8_t body : {uint8_t{0x00}, uint8_t{0x80}}) {
        // Marks stay in the image, so the second run needs fresh ones; otherwise row 2 of part 3
        // would still hold the first run's mark.
        SetUp();
        xlate::write(ram, kEntityCodes.address, EntityCodes::body_byte[kEntity], body);
        call(func_8000C6A0, ram, regs(kEntity));
        EXPECT_EQ(marked_byte(5, 0), 0xF1);
        EXPECT_EQ(marked_byte(4, 1), 0x1F);
        EXPECT_EQ(marked_byte(3, 2), body == 0 ? 0xF1 : 0x11);
        EXPECT_EQ(marked_byte(3, 3), body == 0 ? 0x11 : 0x1F);
        EXPECT_EQ(marked_byte(5, 1), 0x11);
        for (uint32_t part : {3u, 4u, 5u}) {
            // Byte 30 is entry 15, the last of the 16 two-byte entries.
            EXPECT_EQ(ram.u16(palette(part) + 30), kRed);
        }
    }
}

TEST_F(EntityMarks, TheAlternateFaceIsCopiedOverTheMarksWhenPresent) {
    constexpr uint32_t kTexels = 0x80170000, kFacePalette = 0x80172000;
    // The copy is 2056 bytes, the 8-byte header and 2048 more. The 16 source bytes after them
    // differ from the 0x11 filler in the image, so copying too much would be noticed.
    for (uint32_t i = 0; i < 2056 + 16; i++) {
        ram.set_u8(kTexels + i, static_cast<uint8_t>(i * 3));
    }
    for (uint32_t i = 0; i < 512; i++) {
        ram.set_u8(kFacePalette + i, static_cast<uint8_t>(i * 5 + 1));
    }
    xlate::write(ram, kAlternateFaces.at(kEntity), AlternateFace::texels, kTexels);
    xlate::write(ram, kAlternateFaces.at(kEntity), AlternateFace::palette, kFacePalette);
    call(func_8000C6A0, ram, regs(kEntity));

    const auto marked = images();
    call(func_8000BA20, ram, regs(kEntity)); // no alternate face
    EXPECT_EQ(images(), marked);

    // The texel and palette addresses were already set for the call above; this byte alone decides
    // whether the copy is made.
    xlate::write(ram, kEntityCodes.address, EntityCodes::alternate_face[kEntity], uint8_t{1});
    const auto after_face = ram.bytes(image(5) + 2056, 16);
    call(func_8000BA20, ram, regs(kEntity));
    EXPECT_EQ(ram.bytes(image(5), 2056), ram.bytes(kTexels, 2056));
    EXPECT_EQ(ram.bytes(palette(5), 512), ram.bytes(kFacePalette, 512));
    EXPECT_EQ(ram.bytes(image(5) + 2056, 16), after_face);
    EXPECT_EQ(marked_byte(4, 1), 0x1F); // the head keeps its marks
}

} // namespace

} // namespace brx::test
