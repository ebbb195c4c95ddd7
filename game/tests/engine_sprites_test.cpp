// Sprites, tiled texture rectangles and screen fills: the rectangles and
// loads of each block, clipping at the frame's right and bottom edges, the
// sizes that load nothing, rebuilds in place, the fill's bands, and an image
// too large for its list cut at the last whole block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "file_rom_fixture.h"
#include "game/engine/heap.h"
#include "game/engine/heap_records.h"
#include "game/engine/model_records.h"
#include "game/engine/sprites.h"
#include "game/rom_data.h"
#include "scene_fixture.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/files.h"
#include "testsupport/png_writer.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

constexpr uint32_t kSpritePool = 0x80500000;
// Two words: the address of the texel data, then that of the palette.
constexpr uint32_t kPair = 0x80110000;
// One word holding the address of the current 16-bit image. The direct sprite reads it, and
// replaces it when it loads a file.
constexpr uint32_t kHolder = 0x80110010;
// One word holding the place where the block loop writes next. The loop moves it on, so its
// advance gives the bytes written.
constexpr uint32_t kCursor = 0x80110020;
constexpr uint32_t kTexels = 0x80600000; // texel file data, header first
constexpr uint32_t kPalette = 0x80640000;
constexpr uint32_t kLooseList = 0x80680000;
constexpr uint32_t kWrapper = 0x80690000;

// A rectangle in whole pixels. The low corner is its first pixel and the high corner lies one past
// its last, so 100 to 132 is 32 pixels wide. The texture coordinates keep five fraction bits: 32
// is one texel.
struct Rectangle {
    int32_t xl, yl, xh, yh;
    int32_t s, t; // 10.5
};

struct Sprite {
    std::vector<Rectangle> rectangles;
    std::vector<uint32_t> load_tiles; // G_LOADTILE word 0 of each block
    // Length of the list from its start through its end command.
    uint32_t bytes = 0;
    uint32_t ends = 0;
};

// Walks the list as a frame calls it, after the colour image is set.
Sprite read_sprite(xlate::test::Rdram& rdram, uint32_t list) {
    // The wrapper sets a colour image, calls the list under test and ends. The walk therefore sees
    // that list at depth 1, which the loop below uses to pass over the wrapper's own commands.
    rdram.set_words(kWrapper, {0xFF1001DF, 0x00400000, 0x06000000, list & 0x7FFFFFFF, 0xB8000000, 0});
    const xlate::test::DisplayListWalk walk = xlate::test::walk_display_list(rdram, kWrapper);
    EXPECT_TRUE(walk.ok()) << walk.error;
    Sprite out;
    for (std::size_t i = 0; i < walk.commands.size(); i++) {
        const auto& c = walk.commands[i];
        if (c.depth != 1) {
            continue;
        }
        switch (c.w0 >> 24) {
            case 0xE4: {
                // The command stores corners with two fraction bits. Shifting by 14 or 2 drops
                // them: 0xE40A80D0 gives a high corner of 42, 52, and its second word 0x00028050 a
                // low corner of 10, 20.
                Rectangle r{static_cast<int32_t>((c.w1 >> 14) & 0x3FF),
                            static_cast<int32_t>((c.w1 >> 2) & 0x3FF),
                            static_cast<int32_t>((c.w0 >> 14) & 0x3FF),
                            static_cast<int32_t>((c.w0 >> 2) & 0x3FF),
                            0,
                            0};
                // The command right after the rectangle carries its texture start, s in the upper
                // half and t in the lower. Both are signed, since a block at the image's edge
                // starts at -16.
                if (i + 1 < walk.commands.size()) {
                    r.s = static_cast<int16_t>(walk.commands[i + 1].w1 >> 16);
                    r.t = static_cast<int16_t>(walk.commands[i + 1].w1 & 0xFFFF);
                }
                out.rectangles.push_back(r);
                break;
            }
            case 0xF4:
                out.load_tiles.push_back(c.w0);
                break;
            case 0xB8:
                out.ends++;
                // The end command's address plus its own 8 bytes, less the list's start, both
                // without the top address bit.
                out.bytes = c.address + 8 - (list & 0x7FFFFFFF);
                break;
        }
    }
    return out;
}

class Sprites : public SceneTest {
protected:
    Sprites() { ram.set_u32(kDrawRecordPoolWord, kSpritePool); }

    // Writes the 8-byte header and the pair. Byte 0 is the column count but byte 1 is the row
    // count less one, so 40 and 9 describe an image of 40 by 10. No texels are written, because
    // the tests look at the commands and not at a picture.
    void write_indexed_image(uint8_t b0, uint8_t b1, bool eight_bit) {
        ram.fill(kTexels, 8, 0);
        ram.set_u8(kTexels + 0, b0);
        ram.set_u8(kTexels + 1, b1);
        ram.set_u8(kTexels + 2, eight_bit ? 1 : 0);
        ram.set_u32(kPair, kTexels);
        ram.set_u32(kPair + 4, kPalette);
    }
    // Builds or rebuilds the sprite on `node` and returns the list the node then holds. A pair of
    // 0 leaves a list that only ends.
    uint32_t indexed(uint32_t node, uint32_t pair, float x, float y) {
        call(func_80007B58, ram, xlate::test::regs(sx(node), sx(pair), sx(float_word(x)), sx(float_word(y))));
        return xlate::read(ram, node, SceneNode::display_list);
    }
    // The same for a 16-bit image from kHolder. An id of 0 draws the image already held; another
    // id loads that file first. The y coordinate is the fifth argument and goes on the stack.
    uint32_t direct(uint32_t node, int16_t id, float x, float y) {
        CallArgs args = xlate::test::regs(sx(node), sx(kHolder), static_cast<uint16_t>(id), sx(float_word(x)));
        args.stack = {float_word(y)};
        call(func_80007EEC, ram, args);
        return xlate::read(ram, node, SceneNode::display_list);
    }
    // The block loop called as the game calls it, from a cursor at kLooseList.
    uint32_t block_loop(uint32_t siz, uint32_t width, uint32_t bw, uint32_t bh, uint32_t s_end, uint32_t t_end, float x,
                        float y) {
        // Each call starts again at kLooseList, so a list from an earlier call is overwritten. The
        // loop writes no end command; a caller that walks the list has to add one.
        ram.set_u32(kCursor, kLooseList);
        CallArgs args = xlate::test::regs(sx(kCursor), kTexels & 0x7FFFFFFF, 2, siz);
        // After the texels a line come the block's size, the s and t starts (zero here), their
        // ends, and the screen position.
        args.stack = {width, 0, bw, bh, 0, 0, s_end, t_end, float_word(x), float_word(y)};
        call(func_800073D0, ram, args);
        return ram.u32(kCursor) - kLooseList;
    }
};

} // namespace

// An image 40 wide splits into blocks of 32 and 8 columns. The second must begin on the pixel
// where the first stops.
TEST_F(Sprites, IndexedSpriteBlocksMeetAtTheirEdges) {
    write_indexed_image(40, 9, true);
    const uint32_t node = make_node(0);
    const uint32_t list = indexed(node, kPair, 100.0f, 50.0f);
    ASSERT_NE(list, 0u);
    const Sprite sprite = read_sprite(ram, list);
    ASSERT_EQ(sprite.rectangles.size(), 2u);
    const Rectangle& a = sprite.rectangles[0];
    const Rectangle& b = sprite.rectangles[1];
    EXPECT_EQ(a.xl, 100);
    EXPECT_EQ(a.xh, 132);
    EXPECT_EQ(b.xl, 132);
    EXPECT_EQ(b.xh, 140);
    for (const Rectangle& r : sprite.rectangles) {
        EXPECT_EQ(r.yl, 50);
        EXPECT_EQ(r.yh, 60);
        EXPECT_EQ(r.t, -16) << "half a texel back in 10.5";
    }
    EXPECT_EQ(a.s, -16);
    // Column 32 with half a texel taken off, 1008 in units of 1/32.
    EXPECT_EQ(b.s, 32 * 32 - 16);
    // The first block has no left margin, the second loads from column 31.
    ASSERT_EQ(sprite.load_tiles.size(), 2u);
    // The load's left edge is in bits 12 to 23 with two fraction bits. The second block samples
    // from column 31.5 on, so column 31 has to be loaded as well.
    EXPECT_EQ((sprite.load_tiles[0] >> 12 & 0xFFF) >> 2, 0u);
    EXPECT_EQ((sprite.load_tiles[1] >> 12 & 0xFFF) >> 2, 31u);
    // The list has 112 bytes besides its blocks and 80 bytes for each block, 272 in all.
    EXPECT_EQ(sprite.bytes, 112u + 2 * 80u);
    EXPECT_EQ(sprite.ends, 1u);

    // The node is set up once: fixed, registered, its record drawing the list.
    EXPECT_EQ(xlate::read(ram, node, SceneNode::fixed), 1);
    EXPECT_EQ(list_count(), 1);
    const uint32_t d = xlate::read(ram, node, SceneNode::first_record);
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::display_list), list);
    EXPECT_EQ(indexed(node, 0, 0.0f, 0.0f), list) << "a rebuild reuses the list";
    EXPECT_EQ(ram.u32(list), 0xB8000000u) << "no pair: one G_ENDDL";
    // The rebuild took no second draw record.
    EXPECT_EQ(pool_count(), 1);
}

TEST_F(Sprites, RectanglesClipAtTheRightAndBottomEdgesOnly) {
    struct Case {
        float x, y;
        int32_t xh, yh;
    };
    const Case cases[] = {
        {440.0f, 200.0f, 472, 232}, // inside
        {450.0f, 210.0f, 480, 240}, // past 479 and 239
        {447.0f, 207.0f, 479, 239}, // exactly at the last pixel: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        // The image is exactly one block, and its 80 bytes are the same whether or not the
        // rectangle is clipped. In the second case 450 + 32 = 482 becomes 480 and 210 + 32 = 242
        // becomes 240.
        EXPECT_EQ(block_loop(1, 33, 32, 32, 32, 32, c.x, c.y), 80u);
        // Adds the end command that the block loop leaves to its caller, since the walk in
        // read_sprite needs one.
        ram.set_u32(kLooseList + 80, 0xB8000000);
        ram.set_u32(kLooseList + 84, 0);
        const Sprite sprite = read_sprite(ram, kLooseList);
        ASSERT_EQ(sprite.rectangles.size(), 1u);
        // The left and top edges stay where they were asked for.
        EXPECT_EQ(sprite.rectangles[0].xl, static_cast<int32_t>(c.x));
        EXPECT_EQ(sprite.rectangles[0].yl, static_cast<int32_t>(c.y));
        EXPECT_EQ(sprite.rectangles[0].xh, c.xh);
        EXPECT_EQ(sprite.rectangles[0].yh, c.yh);
    }
}

// Compares one inner block word for word in each texel size. Window edges carry two fraction bits:
// 31 is 0x07C and 64 is 0x100. A 4-bit image loaded as 8-bit halves only the horizontal ones, so
// its load starts at 0x03E, which is 15.5.
TEST_F(Sprites, EachSizeLoadsItsBlockWithItsOwnWords) {
    // The block at s = t = 32 of a 100 x 100 image (101 texels a line) in
    // 32 x 32 blocks, at (10, 20): window 31..64 both ways, margins included.
    struct Case {
        const char* name;
        uint32_t fmt, siz;
        std::vector<uint32_t> load; // the seven load commands
    };
    // The loop is given the address without its top bit, yet the expected load commands carry
    // kTexels with it.
    const uint32_t image = kTexels & 0x7FFFFFFF;
    // The line lengths follow from the 34 texels of the window, rounded up to 8-byte words: 34
    // bytes take 5 words, the 17 bytes of the 4-bit image take 3, and the 68 bytes of the 16-bit
    // image take 9.
    const Case cases[] = {
        {"8-bit",
         2,
         1,
         {0xFD480064, kTexels, 0xF5480A00, 0x07080200, 0xE6000000, 0, 0xF407C07C, 0x07100100, 0xE7000000, 0, 0xF5480A00,
          0x00080200, 0xF207C07C, 0x00100100}},
        {"4-bit loaded as 8-bit",
         2,
         0,
         {0xFD480031, kTexels, 0xF5480600, 0x07080200, 0xE6000000, 0, 0xF403E07C, 0x07080100, 0xE7000000, 0, 0xF5400600,
          0x00080200, 0xF207C07C, 0x00100100}},
        {"16-bit",
         0,
         2,
         {0xFD100064, kTexels, 0xF5101200, 0x07080200, 0xE6000000, 0, 0xF407C07C, 0x07100100, 0xE7000000, 0, 0xF5101200,
          0x00080200, 0xF207C07C, 0x00100100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ram.set_u32(kCursor, kLooseList);
        CallArgs args = xlate::test::regs(sx(kCursor), image, c.fmt, c.siz);
        args.stack = {101, 0, 32, 32, 32, 32, 100, 100, float_word(10.0f), float_word(20.0f)};
        call(func_800073D0, ram, args);
        // From 32 to 100 in steps of 32 there are starts at 32, 64 and 96 on each axis.
        EXPECT_EQ(ram.u32(kCursor), kLooseList + 9 * 80) << "three by three blocks";
        std::vector<uint32_t> want = c.load;
        // The part common to all sizes: the rectangle from 10, 20 to 42, 52, the start at 0x03F0 =
        // 31.5 texels both ways, and a step of 0x0400, one texel a pixel. With the fourteen load
        // words this makes 20 words, the 80 bytes of a block.
        want.insert(want.end(), {0xE40A80D0, 0x00028050, 0xB4000000, 0x03F003F0, 0xB3000000, 0x04000400});
        std::vector<uint32_t> got;
        for (uint32_t k = 0; k < want.size(); k++) {
            got.push_back(ram.u32(kLooseList + 4 * k));
        }
        EXPECT_EQ(got, want);
    }
}

TEST_F(Sprites, SizesOutsideTheLoadsGiveOnlyTheRectangles) {
    // Two by two blocks of siz 3: a G_TEXRECT and its two halves each.
    EXPECT_EQ(block_loop(3, 64, 16, 16, 32, 32, 0.0f, 0.0f), 4 * 24u);
    // Three commands of 8 bytes make 24 bytes a block, so each block here starts directly with its
    // rectangle and has no load before it.
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_EQ(ram.u32(kLooseList + 24 * k) >> 24, 0xE4u);
        EXPECT_EQ(ram.u32(kLooseList + 24 * k + 8) >> 24, 0xB4u);
        EXPECT_EQ(ram.u32(kLooseList + 24 * k + 16) >> 24, 0xB3u);
        EXPECT_EQ(ram.u32(kLooseList + 24 * k + 20), 0x04000400u);
    }
    // With a start equal to its end on either axis the loop writes nothing and leaves the cursor
    // where it was.
    EXPECT_EQ(block_loop(1, 64, 16, 16, 32, 0, 0.0f, 0.0f), 0u) << "t start not below t end";
    EXPECT_EQ(block_loop(1, 64, 16, 16, 0, 32, 0.0f, 0.0f), 0u) << "s start not below s end";
}

TEST_F(Sprites, DirectSpriteRebuildsFromTheHeldImage) {
    constexpr uint32_t kImage = 0x80620000;
    // The 16-bit image starts with its width and height as two u16 values, here 100 by 30. The
    // height is stored as it is, not less one as in the indexed header.
    ram.set_u16(kImage, 100);
    ram.set_u16(kImage + 2, 30);
    ram.set_u32(kHolder, kImage);
    const uint32_t node = make_node(0);
    const uint32_t list = direct(node, 0, 10.0f, 20.0f);
    Sprite sprite = read_sprite(ram, list);
    ASSERT_EQ(sprite.rectangles.size(), 4u) << "two columns of two rows of 64 x 24";
    // Blocks run along a row first: index 1 is the right-hand block of the top row and ends at 10
    // + 100, index 3 the last block and ends at 20 + 30.
    EXPECT_EQ(sprite.rectangles[1].xh, 110);
    EXPECT_EQ(sprite.rectangles[3].yh, 50);
    EXPECT_EQ(ram.u32(list + 16), 0xBA000E02u) << "no texture LUT";
    EXPECT_EQ(ram.u32(kHolder), kImage);

    // At 50 wide one column of 64 is enough, so the rebuild has two blocks, one for each row. This
    // list has 56 bytes besides its blocks, against 112 for the indexed kind.
    ram.set_u16(kImage, 50);
    EXPECT_EQ(direct(node, 0, 10.0f, 20.0f), list);
    sprite = read_sprite(ram, list);
    EXPECT_EQ(sprite.rectangles.size(), 2u);
    EXPECT_EQ(sprite.bytes, 56u + 2 * 80u);
}

TEST_F(Sprites, DirectSpriteWithAFileIdLoadsItInPlaceOfTheHeldImage) {
    Bytes image = {0, 70, 0, 10, 0, 0, 0, 0};
    // The header says 70 by 10, but the data has 71 by 11 texels of two bytes, one column and one
    // row more than is drawn.
    image.resize(8 + 71 * 11 * 2, 0x5A);
    load_file_rom(ram, FileTableWriter().compressed(21, image));
    // An ordinary heap block stands in as the held image, so that the load has something to free.
    // It is counted before the sprite is built.
    const uint32_t old = call(func_800007F4, ram, xlate::test::regs(64)).v0_u32();
    ram.set_u32(kHolder, old);
    const int32_t in_use = ram.s32(engine::kHeapBlocksInUse);
    const uint32_t node = make_node(0);
    const uint32_t list = direct(node, 21, 0.0f, 0.0f);
    const uint32_t held = ram.u32(kHolder);
    EXPECT_NE(held, old);
    EXPECT_EQ(ram.s32(engine::kHeapBlocksInUse), in_use + 1) << "old image freed; new image and list taken";
    EXPECT_EQ(ram.u16(held), 70);
    EXPECT_EQ(ram.u32(list + 32), 0xFD100000u | 70) << "16-bit RGBA, 71 texels a line";
    // The texels start behind the 8-byte header.
    EXPECT_EQ(ram.u32(list + 36), held + 8);
    // A width of 70 needs two columns of 64, a height of 10 a single row.
    EXPECT_EQ(read_sprite(ram, list).rectangles.size(), 2u);
}

// Builds a screen fill, rebuilds it with another colour and releases it. The first argument 0x110
// appears as 0x10 in the colour word, so only its low byte counts.
TEST_F(Sprites, FillDrawsEightBandsAndKeepsItsList) {
    ram.set_f32(rom::kFillDepthBias.address, 2.5f);
    const uint32_t node = make_node(0);
    CallArgs args = xlate::test::regs(sx(node), 0x110, 0x20, 0x30);
    args.stack = {0x40};
    call(func_800080EC, ram, args);
    const uint32_t list = xlate::read(ram, node, SceneNode::display_list);
    const uint32_t d = xlate::read(ram, node, SceneNode::first_record);
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::depth_bias), 2.5f);
    EXPECT_EQ(ram.u32(list + 12), 0x10203040u);
    for (uint32_t band = 0; band < 8; band++) {
        // Eight bands of 30 lines cover the 240 lines. Band 0 runs from 0 to 30 and band 7 from
        // 210 to 240, each with a right edge of 479. The shift by two makes room for the fraction
        // bits.
        EXPECT_EQ(ram.u32(list + 32 + 8 * band), 0xF677C000u | (30 * (band + 1)) << 2);
        EXPECT_EQ(ram.u32(list + 36 + 8 * band), (30 * band) << 2);
    }
    EXPECT_EQ(ram.u32(list + 104), 0xB8000000u);

    // Clears the bias by hand. If the second build set it again, 2.5 would be back at the check
    // below.
    xlate::write(ram, d, DrawRecord::depth_bias, 0.0f);
    args.a1 = 0;
    call(func_800080EC, ram, args);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::display_list), list);
    EXPECT_EQ(ram.u32(list + 12), 0x00203040u);
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::depth_bias), 0.0f) << "the bias is set by the first build only";

    // Released: both blocks go back.
    xlate::write(ram, node, SceneNode::vertices, call(func_800007F4, ram, xlate::test::regs(64)).v0_u32());
    // Counted after a heap block was hung on the node as its vertices, so the release has that
    // block and the list to give back.
    const int32_t in_use = ram.s32(engine::kHeapBlocksInUse);
    call(func_800082D0, ram, xlate::test::regs(sx(node)));
    EXPECT_EQ(ram.s32(engine::kHeapBlocksInUse), in_use - 2);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::vertices), 0u);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::display_list), 0u);
}

TEST_F(Sprites, AnImageTooLargeForItsListIsCutAtTheLastWholeBlock) {
    struct Case {
        const char* name;
        bool direct;
        uint32_t list_bytes, most_blocks;
    };
    // The block limits follow from the list sizes: (2560 - 112) / 80 gives 30 whole blocks and
    // (8192 - 56) / 80 gives 101. The images ask for more: 192 by 192 in blocks of 32 by 32 is 36,
    // and 640 by 288 in blocks of 64 by 24 is 120.
    const Case cases[] = {{"colour-indexed, 36 blocks", false, 2560, 30}, {"16-bit, 120 blocks", true, 8192, 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t node = make_node(c.direct ? 1 : 0);
        constexpr uint32_t kImage = 0x80620000;
        ram.set_u32(kHolder, kImage);
        // Writes the image's size in the form its kind expects and builds the sprite on the same
        // node each time. The indexed header stores the rows less one in a byte.
        const auto build = [&](uint16_t columns, uint16_t rows) {
            if (c.direct) {
                ram.set_u16(kImage, columns);
                ram.set_u16(kImage + 2, rows);
                return direct(node, 0, 0.0f, 0.0f);
            }
            write_indexed_image(static_cast<uint8_t>(columns), static_cast<uint8_t>(rows - 1), true);
            return indexed(node, kPair, 0.0f, 0.0f);
        };
        // A small first build places the list; what lies behind it must stay.
        const uint32_t list = build(8, 8);
        // Because a rebuild reuses the list, these 256 bytes lie directly behind the large build's
        // list as well, and an overrun would change them.
        const std::vector<uint8_t> behind = ram.bytes(list + c.list_bytes, 256);
        // Capturing starts after the small build, so the log holds only what the large one prints.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.direct ? build(640, 288) : build(192, 192), list);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ram.bytes(list + c.list_bytes, 256), behind);
        const Sprite sprite = read_sprite(ram, list);
        EXPECT_EQ(sprite.rectangles.size(), c.most_blocks);
        EXPECT_LE(sprite.bytes, c.list_bytes);
        // Shows that the cut is not too early: one more block would not have fitted. The indexed
        // list ends at 2512 bytes, and 2592 is above 2528; the 16-bit one ends at 8136, and 8216
        // is above 8168.
        EXPECT_GT(sprite.bytes + 80, c.list_bytes - (c.direct ? 24 : 32));
        EXPECT_EQ(sprite.ends, 1u);
        EXPECT_NE(log.find("[brx][gfx] sprite list at "), std::string::npos) << log;
        // Searching from position 1 passes over the tag at the very start of the log, so a hit
        // would mean a second message.
        EXPECT_EQ(log.find("[brx][gfx]", 1), std::string::npos) << "one line per sprite: " << log;
    }
}

// Every argument has extra bits above the part that should be stored: 0x10012 becomes 0x0012 and
// 0x1FF becomes 0xFF. Bytes 4 to 7 are given no argument and must be cleared, which the 0xEE
// filled in before makes visible.
TEST_F(Sprites, ScreenVertexTakesTheLowBitsOfEachArgument) {
    constexpr uint32_t kVertex = 0x80630000;
    ram.fill(kVertex, 16, 0xEE);
    CallArgs args = xlate::test::regs(sx(kVertex), 0x10012, sx(0xFFFFFFF0), 0x20040);
    args.stack = {0x3FFFF, 0x1FF, 0x102, 0x203, 0x304};
    call(func_80008AC0, ram, args);
    EXPECT_EQ(ram.bytes(kVertex, 16), (std::vector<uint8_t>{0x00, 0x12, 0xFF, 0xF0, 0, 0, 0, 0, 0x00, 0x40, 0xFF, 0xFF,
                                                            0xFF, 0x02, 0x03, 0x04}));
}

// Builds whole sprites and checks all 480 by 240 pixels. Inside the clipped image a pixel is drawn
// exactly once, with the texel at its own distance from the corner; outside it is not drawn at
// all.
TEST_F(Sprites, EveryPixelOfASpriteIsCoveredOnceByItsOwnTexel) {
    struct Case {
        // Also the name of the image written at the end, so it has to be usable as a file name.
        const char* name;
        uint32_t format; // 1 8-bit, 0 4-bit, 2 16-bit
        uint32_t columns, rows;
        float x, y;
    };
    const Case cases[] = {
        {"8-bit_40x10", 1, 40, 10, 100.0f, 50.0f},
        {"4-bit_130x70", 0, 130, 70, 3.0f, 7.0f},
        {"8-bit_120x160_clipped", 1, 120, 160, 400.0f, 100.0f},
        {"16-bit_300x100_clipped", 2, 300, 100, 200.0f, 160.0f},
        {"16-bit_64x24", 2, 64, 24, 0.0f, 0.0f},
    };
    const std::filesystem::path dir = xlate::test::fresh_dir("sprite_coverage");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A node keeps its list from case to case, and the two kinds of sprite use lists of
        // different sizes, so each kind gets its own node.
        const uint32_t node = make_node(c.format == 2 ? 1 : 0);
        uint32_t list = 0;
        if (c.format == 2) {
            constexpr uint32_t kImage = 0x80620000;
            ram.set_u16(kImage, static_cast<uint16_t>(c.columns));
            ram.set_u16(kImage + 2, static_cast<uint16_t>(c.rows));
            ram.set_u32(kHolder, kImage);
            list = direct(node, 0, c.x, c.y);
        } else {
            write_indexed_image(static_cast<uint8_t>(c.columns), static_cast<uint8_t>(c.rows - 1), c.format == 1);
            list = indexed(node, kPair, c.x, c.y);
        }
        read_sprite(ram, list); // sets up the wrapper and checks the list
        const auto walk = xlate::test::walk_display_list(ram, kWrapper);
        ASSERT_TRUE(walk.ok()) << walk.error;
        const auto map = xlate::test::texture_rectangle_coverage(walk);
        const uint32_t x0 = static_cast<uint32_t>(c.x), y0 = static_cast<uint32_t>(c.y);
        // The same clipping the sprites apply. For the third case 400 + 120 stops at 480 and 100 +
        // 160 at 240.
        const uint32_t x1 = std::min(x0 + c.columns, 480u), y1 = std::min(y0 + c.rows, 240u);
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < 240; y++) {
            for (uint32_t x = 0; x < 480; x++) {
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                // Being drawn once rules out both gaps and overlaps between blocks; the texel test
                // rules out a block that shows the wrong part of the image.
                const bool right = inside ? map.count(x, y) == 1 && map.texel_s(x, y) == static_cast<int32_t>(x - x0) &&
                                                map.texel_t(x, y) == static_cast<int32_t>(y - y0)
                                          : map.count(x, y) == 0;
                // Every wrong pixel is counted, but only the first five are described, so a
                // shifted block does not flood the output.
                if (!right && wrong++ < 5) {
                    ADD_FAILURE() << "pixel " << x << ", " << y << ": count " << map.count(x, y) << ", texel "
                                  << map.texel_s(x, y) << ", " << map.texel_t(x, y);
                }
            }
        }
        EXPECT_EQ(wrong, 0u);
        const std::filesystem::path png = dir / (std::string(c.name) + ".png");
        // Leaves a picture of the coverage to look at when a case fails. Failing to write it also
        // fails the test.
        EXPECT_EQ(xlate::test::write_png(png, xlate::test::coverage_image(map)), xlate::test::PngError::None) << png;
    }
}

} // namespace brx::test
