// Texture loads and lists: the block-load values at their clamps, palette
// loads that keep the texel block, the translucent list's 4-bit form, the
// mirror's nibble swap, and the greyscale edit against a C reference run on
// the console's CPU.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "file_rom_fixture.h"
#include "game/engine/model_records.h"
#include "game/engine/textures.h"
#include "game/rom_data.h"
#include "testsupport/mips_reference.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using engine::ModelRecord;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kRecord = 0x80100000;
constexpr uint32_t kTexels = 0x80101000;
constexpr uint32_t kPalette = 0x80102000;
constexpr uint32_t kList = 0x80103000;
constexpr uint32_t kFaces = 0x80104000;

// Clears the record first, so a field that a test doesn't set reads as 0, then points it at the
// fixed blocks above. The blocks lie 0x1000 bytes apart, which leaves the texel file 4,096 bytes
// before it would run into the palette.
void write_record(xlate::test::Rdram& ram, const TexelFileFields& texels) {
    ram.fill(kRecord, ModelRecord::size, 0);
    ram.set_bytes(kTexels, texel_file(texels));
    xlate::write(ram.base(), kRecord, ModelRecord::texels, kTexels);
    xlate::write(ram.base(), kRecord, ModelRecord::palette, kPalette);
    xlate::write(ram.base(), kRecord, ModelRecord::display_list, kList);
    xlate::write(ram.base(), kRecord, ModelRecord::face_list, kFaces);
}

std::vector<uint32_t> words(const xlate::test::Rdram& ram, uint32_t at, std::size_t count) {
    std::vector<uint32_t> out;
    for (std::size_t i = 0; i < count; i++) {
        out.push_back(ram.u32(at + 4 * static_cast<uint32_t>(i)));
    }
    return out;
}

TEST(Textures, BlockLoadValuesAreClampedAsTheLoadNeeds) {
    struct Case {
        const char* name;
        uint8_t format, log2_w, log2_h;
        uint32_t lrs, dxt, line;
    };
    const Case cases[] = {
        {"8-bit 32 x 32", 1, 5, 5, 511, 0x200, 4},
        {"4-bit 64 x 32", 0, 6, 5, 511, 0x200, 4},
        {"4-bit 8 x 8", 2, 3, 3, 15, 2048, 1},
        {"8-bit 128 x 64, above 4,094 texels", 1, 7, 6, 0x7FF, 128, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xlate::test::Rdram ram;
        write_record(ram,
                     {.format = c.format, .clamp_s = 6, .clamp_t = 1, .log2_width = c.log2_w, .log2_height = c.log2_h});
        call(func_80006954, ram, regs(sx(kRecord), 0));
        const uint32_t w = 1u << c.log2_w, h = 1u << c.log2_h;
        EXPECT_EQ(xlate::read(ram.base(), kRecord, ModelRecord::texture_width), static_cast<int16_t>(w));
        EXPECT_EQ(xlate::read(ram.base(), kRecord, ModelRecord::texture_height), static_cast<int16_t>(h));
        // Only format 1 counts as 8-bit here; the case with format 2 expects the 4-bit values.
        const bool eight = c.format == 1;
        // The clamp fields are two bits wide, so clamp_s 6 arrives as 2 (6 & 3) at bit 8, while
        // clamp_t 1 sits at bit 18. For 32 x 32 the word is 0x40000 | 0x14000 | 0x200 | 0x50 =
        // 0x54250.
        const uint32_t tile = (1u << 18) | (c.log2_h << 14) | (2u << 8) | ((c.log2_w << 4) & 0xFF);
        // Commands of two words each: render settings, palette load, texel block load, render tile
        // and its size, then a branch to the face list. The palette load holds the last colour's
        // index at bit 14, 255 << 14 = 0x3FC000 or 15 << 14 = 0x3C000. Texels start 8 bytes into
        // their file, and addresses lose their top bit. The tile size is in quarter texels, so a
        // width of 32 gives 31 * 4 = 124 at bit 12.
        const std::vector<uint32_t> expected = {0xB900031D,
                                                0x0F0A7008,
                                                0xFC15FE2B,
                                                0xFFFFF3F9,
                                                0xFD100000,
                                                kPalette & 0x7FFFFFFF,
                                                0xE8000000,
                                                0,
                                                0xF5000100,
                                                0x07000000,
                                                0xE6000000,
                                                0,
                                                0xF0000000,
                                                eight ? 0x073FC000u : 0x0703C000u,
                                                0xE7000000,
                                                0,
                                                0xFD500000,
                                                (kTexels + 8) & 0x7FFFFFFF,
                                                0xF5500000,
                                                0x07000000 | tile,
                                                0xE6000000,
                                                0,
                                                0xF3000000,
                                                0x07000000 | (c.lrs << 12) | c.dxt,
                                                0xE7000000,
                                                0,
                                                (eight ? 0xF5480000u : 0xF5400000u) | (c.line << 9),
                                                tile,
                                                0xF2000000,
                                                (((w - 1) << 14) & 0xFFC000) | (((h - 1) << 2) & 0xFFC),
                                                0x06010000,
                                                kFaces & 0x7FFFFFFF};
        EXPECT_EQ(words(ram, kList, expected.size()), expected);
    }
}

TEST(Textures, TranslucentListAlwaysTakesTheFourBitFormAndPartListsCull) {
    xlate::test::Rdram ram;
    // Format 1 would give the 8-bit form in the ordinary list, so 4-bit values below can't come
    // from the record's format.
    write_record(ram, {.format = 1, .log2_width = 5, .log2_height = 5});
    xlate::write(ram.base(), kRecord, ModelRecord::vertices, 0x80105000u);
    xlate::write(ram.base(), kRecord, ModelRecord::vertex_count, 4);
    xlate::write(ram.base(), kRecord, ModelRecord::first_slot, 2);
    call(func_80006F6C, ram, regs(sx(kRecord)));
    // The cull command's words fit slots counted in twos: first slot 2 gives 4, and the end of the
    // four vertices, 2 + 4, gives 12.
    const std::vector<uint32_t> head = {0xBE000004, 12,   0xB900031D, 0x00504240,
                                        0xFA000000, 0xD0, 0xFCFFB3FF, 0xFF64FE7F};
    EXPECT_EQ(words(ram, kList, head.size()), head);
    // Four commands of 8 bytes come before the palette load sequence. Its fifth command is the
    // load itself, and the second word holds the 16-colour count, 15 << 14.
    EXPECT_EQ(ram.u32(kList + 8 * 4 + 8 * 4 + 4), 0x0703C000u) << "a 256-colour palette load";
    // The twelfth command after the head is the render tile. A row of 32 texels at 4 bits is 16
    // bytes, so its line is 2 words, not the 4 of the 8-bit form.
    EXPECT_EQ(ram.u32(kList + 8 * 4 + 8 * 11), 0xF5400000u | (2u << 9)) << "an 8-bit render tile";

    // Writes over the same list memory. With 1 as the second argument the cull command comes first
    // and the palette load follows at once, without the render settings that the call with 0 puts
    // there.
    call(func_80006954, ram, regs(sx(kRecord), 1));
    EXPECT_EQ(words(ram, kList, 3), (std::vector<uint32_t>{0xBE000004, 12, 0xFD100000}));
}

TEST(Textures, ATexelIdOfZeroLoadsOnlyThePalette) {
    xlate::test::Rdram ram;
    const Bytes palette = palette_file({0x1234, 0x5678, 0x9ABC, 0xDEF1});
    load_file_rom(ram, FileTableWriter().compressed(5, palette));
    ram.fill(kRecord, ModelRecord::size, 0);
    // A marker pointer in place of a real block: it must come through the call unchanged.
    xlate::write(ram.base(), kRecord, ModelRecord::texels, 0x80123450u);
    call(func_80006478, ram, regs(sx(kRecord), 0, 5));
    EXPECT_EQ(xlate::read(ram.base(), kRecord, ModelRecord::texels), 0x80123450u);
    const uint32_t block = xlate::read(ram.base(), kRecord, ModelRecord::palette);
    // Stops the test here when no block was stored, as the comparison below would otherwise read
    // from address 0.
    ASSERT_NE(block, 0u);
    EXPECT_EQ(ram.bytes(block, palette.size()), palette);
}

TEST(Textures, MirrorSwapsNibblesOfFourBitRowsAndLeavesWidthOne) {
    struct Case {
        const char* name;
        TexelFileFields file;
        Bytes mirrored;
    };
    // In the 4-bit 4 x 2 image the first row, 0x12 0x34, holds texels 1, 2, 3, 4. Reversed they
    // are 4, 3, 2, 1, packed as 0x43 0x21, so the bytes change places and the nibbles within them
    // do too. Rows are mirrored separately, and a row of one texel has nothing to swap.
    const Case cases[] = {
        {"4-bit 4 x 2",
         {.format = 0, .log2_width = 2, .log2_height = 1, .texels = {0x12, 0x34, 0x56, 0x78}},
         {0x43, 0x21, 0x87, 0x65}},
        {"4-bit width 1", {.format = 0, .log2_width = 0, .log2_height = 1, .texels = {0x12, 0x34}}, {0x12, 0x34}},
        {"8-bit 4 x 1", {.format = 1, .log2_width = 2, .log2_height = 0, .texels = {1, 2, 3, 4}}, {4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xlate::test::Rdram ram;
        write_record(ram, c.file);
        call(func_800065C8, ram, regs(sx(kRecord)));
        EXPECT_EQ(ram.bytes(kTexels + 8, c.mirrored.size()), c.mirrored);
    }
}

TEST(Textures, MirrorLeavesAnImageLargerThanRdramUntouched) {
    xlate::test::Rdram ram;
    // 2^20 x 2^20 texels cannot be in RDRAM; the rows must not be walked.
    write_record(ram, {.format = 1, .log2_width = 20, .log2_height = 20, .texels = {1, 2, 3, 4}});
    call(func_800065C8, ram, regs(sx(kRecord)));
    EXPECT_EQ(ram.bytes(kTexels + 8, 4), (Bytes{1, 2, 3, 4}));
}

TEST(Textures, GreyscaleAgreesWithTheReferenceAndKeepsBitZero) {
    // Copies unlike the first pair, so which pixels each part takes shows.
    const double weights[4] = {1.37, 0.61, 0.83, 1.91};
    // The reference's input is the four weights, then for each run its pixel count and its pixels,
    // one word apiece.
    std::vector<uint32_t> input;
    for (double w : weights) {
        xlate::test::append_double(input, w);
    }
    // A fixed seed gives the same pixels on each run of the test.
    std::mt19937 rng(11);
    std::vector<std::vector<uint16_t>> runs;
    // Lengths 0 to 9 take in the empty run and every remainder for groups of up to eight pixels.
    for (uint32_t count = 0; count <= 9; count++) {
        std::vector<uint16_t> run(count);
        for (uint16_t& p : run) {
            p = static_cast<uint16_t>(rng());
        }
        runs.push_back(run);
        input.push_back(count);
        input.insert(input.end(), run.begin(), run.end());
    }
    const std::vector<uint32_t> reference = xlate::test::run_mips_reference("greyscale", input);

    xlate::test::Rdram ram;
    // Must follow the order of the weights given to the reference: green, blue, then the copies of
    // both.
    const uint32_t addresses[4] = {rom::kGreyGreenWeight.address, rom::kGreyBlueWeight.address,
                                   rom::kGreyGreenWeightCopy.address, rom::kGreyBlueWeightCopy.address};
    for (int i = 0; i < 4; i++) {
        xlate::wr_f64(ram.base(), addresses[i], weights[i]);
    }
    // Runs on across all the runs, because the reference's output is one unbroken series of pixels
    // with no counts between.
    std::size_t at = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.size());
        constexpr uint32_t kPixels = 0x80106000;
        for (std::size_t i = 0; i < run.size(); i++) {
            ram.set_u16(kPixels + 2 * static_cast<uint32_t>(i), run[i]);
        }
        // A guard just past the run. For the empty run it lies at the first pixel, so a single
        // write there would show.
        ram.set_u16(kPixels + 2 * static_cast<uint32_t>(run.size()), 0xABCD);
        call(func_80006030, ram, regs(sx(kPixels), run.size()));
        for (std::size_t i = 0; i < run.size(); i++, at++) {
            ASSERT_LT(at, reference.size());
            const uint16_t got = ram.u16(kPixels + 2 * static_cast<uint32_t>(i));
            EXPECT_EQ(got, reference[at]) << "pixel " << i;
            EXPECT_EQ(got & 1, run[i] & 1);
        }
        EXPECT_EQ(ram.u16(kPixels + 2 * static_cast<uint32_t>(run.size())), 0xABCD);
    }
    // The runs hold 0 + 1 + ... + 9 = 45 pixels; a reference output with more than that fails
    // here.
    EXPECT_EQ(at, reference.size());
}

} // namespace

} // namespace brx::test
