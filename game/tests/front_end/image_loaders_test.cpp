// The loaders by key over images the cache loaded from a synthetic file
// table: where a paletted image's texels start by its stored palette count,
// the palette size by its depth, the band of rows, the two-file images and
// the pictures with their IA16 palette; and nothing written for an image
// that is not ready.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/front_end/image_records.h"
#include "image_fixture.h"
#include "testsupport/display_list_records.h"
#include "testsupport/rdp_model.h"

namespace brx::front_end::test {
namespace {

using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;
using xlate::test::with_stack;

constexpr uint32_t kWords = 0x80138800; // texel word, palette word
// A picture record: the texel file's key at +0, the width at +4 and the height at +6, each 16
// bits.
constexpr uint32_t kPicture = 0x80138900;

// The keys also index the fixture's file array, so they must stay below 128. kNeverLoaded has no
// file in the table and is not requested in SetUp.
enum : uint16_t { kSmall = 50, kLarge = 51, kTexels = 60, kPalette = 61, kPictureTexels = 70, kNeverLoaded = 80 };

// A paletted image file: header, `entries` colours and the texels.
Bytes paletted_file(uint16_t width, uint16_t height, uint8_t bits, uint16_t entries) {
    // For 40 by 6 at 8 bits with 64 entries this is 16 + 128 + 240 = 384 bytes. The texels start
    // at 0x10 + 2 * entries, the offset the loaders have to work out from the stored count.
    Bytes b(0x10 + 2 * entries + width * height * bits / 8);
    b[4] = static_cast<uint8_t>(width >> 8);
    b[5] = static_cast<uint8_t>(width);
    b[6] = static_cast<uint8_t>(height >> 8);
    b[7] = static_cast<uint8_t>(height);
    b[8] = bits;
    b[10] = static_cast<uint8_t>(entries >> 8);
    b[11] = static_cast<uint8_t>(entries);
    // Colours and texels share one running pattern, so a load from a wrong offset gives different
    // bytes.
    for (std::size_t i = 0x10; i < b.size(); i++) {
        b[i] = static_cast<uint8_t>(i * 13);
    }
    return b;
}

uint32_t phys(uint32_t address) {
    // Clears the top bit, turning a cached address such as 0x80138900 into the physical 0x00138900
    // that the commands carry.
    return address & 0x7FFFFFFF;
}
// The expected palette load into the upper half of texture memory. The count field holds colours -
// 1 in quarter units: 255 * 4 = 0x3FC for 256 colours, 15 * 4 = 0x3C for 16. A count other than
// 256 gets the 16-colour word.
std::vector<uint32_t> palette(uint32_t colours, uint32_t at) {
    return {0xFD100000, phys(at),   0xE8000000, 0,          0xF5000100,
            0x07000000, 0xE6000000, 0,          0xF0000000, colours == 256 ? 0x073FC000u : 0x0703C000u,
            0xE7000000, 0};
}
std::vector<uint32_t> join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The words a picture writes before its palette: a pipe sync, the look-up table mode set to IA16,
// and the colour combiner.
const std::vector<uint32_t> kPictureModes = {0xE7000000, 0, 0xBA000E02, 0x0000C000, 0xFC5196A3, 0x112CFE7F};

class ImageLoaders : public ImageFixture {
protected:
    void SetUp() override {
        ImageFixture::SetUp();
        start(FileTableWriter()
                  .plain(kSmall, paletted_file(16, 4, 4, 16))
                  .compressed(kLarge, paletted_file(40, 6, 8, 64))
                  .plain(kTexels, Bytes(64, 0x21))
                  .plain(kPalette, Bytes(512, 0x43))
                  .plain(kPictureTexels, Bytes(128, 0x65)));
        for (const uint16_t key : {kSmall, kLarge, kTexels, kPalette, kPictureTexels}) {
            // These first acquires only mark the files pending and return 0. One load call then
            // serves all five, and the second round of acquires collects the addresses.
            acquire(key);
        }
        call(func_800B6810, ram, {});
        for (const uint16_t key : {kSmall, kLarge, kTexels, kPalette, kPictureTexels}) {
            file[key] = acquire(key);
            ASSERT_NE(file[key], 0u) << key;
        }
        // The picture is 32 by 8, so its 4-bit texels fill the 128 bytes of file kPictureTexels
        // exactly.
        ram.set_u16(kPicture, kPictureTexels);
        ram.set_u16(kPicture + 4, 32);
        ram.set_u16(kPicture + 6, 8);
        open_list();
    }
    // Block addresses indexed by key; keys that were not loaded stay 0.
    uint32_t file[128] = {};
};

// The expected values are functions of the file addresses, which are known only once SetUp has
// loaded the files. The not-ready test leaves both functions empty and must not call them.
struct Case {
    std::string name;
    xlate_func_t* fn;
    CallArgs args;
    // The words and v0 from the files' addresses.
    std::function<std::vector<uint32_t>(const uint32_t* file)> words;
    std::function<uint32_t(const uint32_t* file)> result;
};

TEST_F(ImageLoaders, EachLoaderFindsTheTexelsAndPaletteOfItsImage) {
    const Case cases[] = {
        {"16 entries, depth 4: texels at +0x30, 16 colours", func_800B7344, regs(kCell, kSmall),
         [](const uint32_t* f) {
             // Texels follow 16 colours at 0x10 + 32 = 0x30. The 32 texel bytes load as 16
             // halfwords, giving the count 0x00F, and the tile's last corner is 15 * 4 = 0x3C by 3
             // * 4 = 0xC.
             return join(palette(16, f[kSmall] + 0x10),
                         {0xFD500000, phys(f[kSmall] + 0x30), 0xF5500000, 0x07000000, 0xE6000000, 0, 0xF3000000,
                          0x0700F800, 0xE7000000, 0, 0xF5400200, 0, 0xF2000000, 0x0003C00C});
         },
         [](const uint32_t* f) { return f[kSmall]; }},
        {"64 entries, depth 8: texels at +0x90, 256 colours", func_800B7344, regs(kCell, kLarge),
         [](const uint32_t* f) {
             // The stored 64 colours place the texels at 0x10 + 128 = 0x90, yet depth 8 alone
             // makes the palette load 256 colours. A row is five 64-bit words, so the load's row
             // step is 2048 / 5 rounded up, 410 or 0x19A.
             return join(palette(256, f[kLarge] + 0x10),
                         {0xFD500000, phys(f[kLarge] + 0x90), 0xF5500000, 0x07000000, 0xE6000000, 0, 0xF3000000,
                          0x0707719A, 0xE7000000, 0, 0xF5480A00, 0, 0xF2000000, 0x0009C014});
         },
         [](const uint32_t* f) { return f[kLarge]; }},
        {"rows 3..4 of 40 wide, 8-bit: 80 bytes from offset 120", func_800B74F0, regs(kCell, 3, 2, kLarge),
         [](const uint32_t* f) {
             // Row 3 starts at 3 * 40 = 120 and two rows are 80 bytes, or 40 halfwords, giving the
             // count 0x027. The tile's height field is 4, for two rows counted from 0 and not from
             // the image's row 3.
             return join(palette(256, f[kLarge] + 0x10),
                         {0xFD500000, phys(f[kLarge] + 0x90 + 120), 0xF5500000, 0x07000000, 0xE6000000, 0, 0xF3000000,
                          0x0702719A, 0xE7000000, 0, 0xF5480A00, 0, 0xF2000000, 0x0009C004});
         },
         [](const uint32_t* f) { return f[kLarge]; }},
        {"16-bit set-up from row 2 of a 4-bit image", func_800B75CC, regs(kCell, 2, kSmall),
         [](const uint32_t* f) {
             // Two rows of 16 texels at 4 bits are 2 * 8 = 16 bytes. The image width field is 3,
             // for four halfwords a row. The words end at the tile set-up, with no texel load.
             return join(palette(16, f[kSmall] + 0x10),
                         {0xFD500003, phys(f[kSmall] + 0x30 + 16), 0xF5500000, 0x07000000, 0xF5400200, 0});
         },
         [](const uint32_t* f) { return f[kSmall]; }},
        {"16-bit set-up of the whole image", func_800B73D4, regs(kCell, kLarge),
         [](const uint32_t* f) {
             // A 40-byte row is 20 halfwords, so the width field is 0x13. The tile line is three
             // words (0x600) here, against five (0xA00) in the whole-image load, so the two
             // expectations cannot be shared.
             return join(palette(256, f[kLarge] + 0x10),
                         {0xFD500013, phys(f[kLarge] + 0x90), 0xF5500000, 0x07000000, 0xF5480600, 0});
         },
         [](const uint32_t* f) { return f[kLarge]; }},
        {"static-list tiles with 20 line bytes", func_800B745C, regs(kCell, 20, kLarge),
         [](const uint32_t* f) {
             // Here the image is named as 8-bit, so the width field is 40 - 1 = 0x27. The 20 line
             // bytes round up to three 64-bit words, 0x600 in both tile commands.
             return join(palette(256, f[kLarge] + 0x10),
                         {0xFD480027, phys(f[kLarge] + 0x90), 0xF5480600, 0x07000000, 0xF5480600, 0});
         },
         [](const uint32_t* f) { return f[kLarge]; }},
        {"palette only: v0 = the texels", func_800B769C, regs(kCell, kLarge),
         [](const uint32_t* f) { return palette(256, f[kLarge] + 0x10); },
         [](const uint32_t* f) { return f[kLarge] + 0x90; }},
        {"two files, depth 1: CI8", func_800B7108, with_stack(regs(kCell, 1, 8, 8), {kTexels, kPalette}),
         [](const uint32_t* f) {
             // These files have no header: palette and texels both start at offset 0, and the size
             // comes from the arguments. 8 by 8 at 8 bits is 64 bytes, or 32 halfwords, giving the
             // count 0x01F.
             return join(palette(256, f[kPalette]),
                         {0xFD500000, phys(f[kTexels]), 0xF5500000, 0x07000000, 0xE6000000, 0, 0xF3000000, 0x0701F800,
                          0xE7000000, 0, 0xF5480200, 0, 0xF2000000, 0x0001C01C});
         },
         [](const uint32_t* f) { return f[kTexels]; }},
        {"two files, depth 3 is not 1: CI4", func_800B7108, with_stack(regs(kCell, 3, 8, 8), {kTexels, kPalette}),
         [](const uint32_t* f) {
             // Only depth 1 selects 8-bit texels in these cases; 3 gives the 4-bit form, with 16
             // colours and half the texel bytes, so the count drops to 0x00F.
             return join(palette(16, f[kPalette]),
                         {0xFD500000, phys(f[kTexels]), 0xF5500000, 0x07000000, 0xE6000000, 0, 0xF3000000, 0x0700F800,
                          0xE7000000, 0, 0xF5400200, 0, 0xF2000000, 0x0001C01C});
         },
         [](const uint32_t* f) { return f[kTexels]; }},
        {"two files, 16-bit set-up", func_800B71AC, with_stack(regs(kCell, 1, 64, kTexels), {kPalette}),
         [](const uint32_t* f) {
             return join(palette(256, f[kPalette]),
                         {0xFD50001F, phys(f[kTexels]), 0xF5500000, 0x07000000, 0xF5480800, 0});
         },
         [](const uint32_t* f) { return f[kTexels]; }},
        {"two files, static-list tiles", func_800B7244, with_stack(regs(kCell, 1, 80, 41), {kTexels, kPalette}),
         [](const uint32_t* f) {
             // The 41 line bytes round up to 48, six 64-bit words, which is 0xC00 in the tile
             // commands.
             return join(palette(256, f[kPalette]),
                         {0xFD48004F, phys(f[kTexels]), 0xF5480C00, 0x07000000, 0xF5480C00, 0});
         },
         [](const uint32_t* f) { return f[kTexels]; }},
        {"picture: IA16 look-up, the fixed palette", func_800B7848, regs(kCell, kPicture),
         [](const uint32_t* f) {
             // The palette comes from a fixed address and not from a file, so one ready file is
             // enough for a picture. Its 128 bytes are 64 halfwords, giving the count 0x03F, and
             // two words a row give the step 0x400.
             return join(join(kPictureModes, palette(16, 0x800D5B20)),
                         {0xFD500000, phys(f[kPictureTexels]), 0xF5500000, 0x07000000, 0xE6000000, 0, 0xF3000000,
                          0x0703F400, 0xE7000000, 0, 0xF5400400, 0, 0xF2000000, 0x0007C01C});
         },
         [](const uint32_t* f) { return f[kPictureTexels]; }},
        {"picture from row 2: v0 = the row", func_800B7924, regs(kCell, 2, kPicture),
         [](const uint32_t* f) {
             // Row 2 starts at 2 * 16 = 32 bytes. Unlike the paletted loader that starts from a
             // row, this one returns the row's address and not the file's.
             return join(join(kPictureModes, palette(16, 0x800D5B20)),
                         {0xFD500007, phys(f[kPictureTexels] + 32), 0xF5500000, 0x07000000, 0xF5400400, 0});
         },
         [](const uint32_t* f) { return f[kPictureTexels] + 32; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each case, so written() returns that case's words alone.
        open_list();
        EXPECT_EQ(call(c.fn, ram, c.args).v0_u32(), c.result(file));
        EXPECT_EQ(written(), c.words(file))
            << xlate::test::text(xlate::test::decode_commands(xlate::test::commands_of(written())));
        // Closing puts the end command at the cell's position without moving the cell. The walk
        // then checks that the words also form a valid list.
        const auto walk = close_and_walk();
        EXPECT_TRUE(walk.ok()) << walk.error;
    }
}

TEST_F(ImageLoaders, TheAddressLookUpWritesBothWordsOnlyForAReadyImage) {
    // Marker values, so that a store of 0 for the missing image would be noticed as well.
    ram.set_u32(kWords, 0x11111111);
    ram.set_u32(kWords + 4, 0x22222222);
    EXPECT_EQ(call(func_800B72E8, ram, regs(kNeverLoaded, kWords, kWords + 4)).v0_u32(), 0u);
    EXPECT_EQ(ram.u32(kWords), 0x11111111u);
    EXPECT_EQ(ram.u32(kWords + 4), 0x22222222u);
    // For a ready image the result is the file's start, while the two words receive the texels at
    // +0x30 and the palette at +0x10.
    EXPECT_EQ(call(func_800B72E8, ram, regs(kSmall, kWords, kWords + 4)).v0_u32(), file[kSmall]);
    EXPECT_EQ(ram.u32(kWords), file[kSmall] + 0x30);
    EXPECT_EQ(ram.u32(kWords + 4), file[kSmall] + 0x10);
}

TEST_F(ImageLoaders, AnImageNotReadyWritesNothing) {
    // Redirects the picture record to the missing file, so the two picture cases below fail on
    // their texels.
    ram.set_u16(kPicture, kNeverLoaded);
    // The two-file cases leave out one file at a time. Neither may write a palette load for the
    // half that is ready, so both look-ups have to succeed before the first command goes out.
    const Case cases[] = {
        {"whole image", func_800B7344, regs(kCell, kNeverLoaded), {}, {}},
        {"tiles", func_800B73D4, regs(kCell, kNeverLoaded), {}, {}},
        {"static-list tiles", func_800B745C, regs(kCell, 8, kNeverLoaded), {}, {}},
        {"band", func_800B74F0, regs(kCell, 1, 2, kNeverLoaded), {}, {}},
        {"from a row", func_800B75CC, regs(kCell, 1, kNeverLoaded), {}, {}},
        {"palette only", func_800B769C, regs(kCell, kNeverLoaded), {}, {}},
        {"texels ready, palette not", func_800B7108, with_stack(regs(kCell, 1, 8, 8), {kTexels, kNeverLoaded}), {}, {}},
        {"palette ready, texels not",
         func_800B7108,
         with_stack(regs(kCell, 1, 8, 8), {kNeverLoaded, kPalette}),
         {},
         {}},
        {"two files, tiles", func_800B71AC, with_stack(regs(kCell, 1, 8, kTexels), {kNeverLoaded}), {}, {}},
        {"two files, static-list tiles",
         func_800B7244,
         with_stack(regs(kCell, 1, 8, 8), {kTexels, kNeverLoaded}),
         {},
         {}},
        {"picture", func_800B7848, regs(kCell, kPicture), {}, {}},
        {"picture from a row", func_800B7924, regs(kCell, 1, kPicture), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_list();
        EXPECT_EQ(call(c.fn, ram, c.args).v0_u32(), 0u);
        // Checks the whole buffer as well as the cell, so words written without advancing the cell
        // are caught too.
        EXPECT_TRUE(untouched());
    }
}

// What the band load puts into texture memory: rows 3 and 4 of the image, the
// odd row with its 32-bit halves swapped as the hardware stores them.
TEST_F(ImageLoaders, TheBandLoadMovesRowsThreeAndFourIntoTextureMemory) {
    call(func_800B74F0, ram, regs(kCell, 3, 2, kLarge));
    const auto walk = close_and_walk();
    ASSERT_TRUE(walk.ok()) << walk.error;
    // The 256-colour palette load reads 512 bytes from +0x10 and so ends at +0x210, beyond the
    // file's own 0x180 bytes; the range given here has to cover that.
    xlate::test::RdpModel model(ram, {{file[kLarge], 0x400}});
    const auto run = model.run(walk.commands);
    ASSERT_TRUE(run.ok()) << run.error;
    const uint32_t texels = file[kLarge] + 0x90;
    for (uint32_t x = 0; x < 40; x++) {
        EXPECT_EQ(model.tmem(x), ram.u8(texels + 120 + x)) << x;
        // Row 4 begins at 4 * 40 = 160 in the image and at byte 40 of texture memory, five words
        // in. The x ^ 4 swaps the halves of each word: texel 0 lands at 44 and texel 4 at 40.
        EXPECT_EQ(model.tmem(40 + (x ^ 4)), ram.u8(texels + 160 + x)) << x;
    }
    // Colour 255 lies at +0x20E, far past the 64 stored colours that end at +0x90, which shows
    // that the load took 256 entries whatever the stored count.
    EXPECT_EQ(model.palette_colour(255), ram.u16(file[kLarge] + 0x10 + 2 * 255)) << "read from the texels";
}

} // namespace
} // namespace brx::front_end::test
