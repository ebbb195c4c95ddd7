// The texture-load builders word for word over one table: block loads of
// both depths with their row steps and the 2,047-unit cap, the tiles for
// loads of the caller's own, the text images (palette or not, whole or by
// rows), the icon and the frame list's call; and the early returns that
// leave the list as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image_fixture.h"
#include "testsupport/display_list_records.h"

namespace brx::front_end::test {
namespace {

using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;
using xlate::test::with_stack;

constexpr uint32_t kTexels = 0x80150000;
constexpr uint32_t kPalette = 0x80160000;
constexpr uint32_t kBoxImage = 0x80170000;

// The six-command palette load of `colours` from the physical palette.
std::vector<uint32_t> palette(uint32_t colours, uint32_t at = 0x00160000) {
    return {0xFD100000, at,         0xE8000000, 0,          0xF5000100,
            0x07000000, 0xE6000000, 0,          0xF0000000, colours == 256 ? 0x073FC000u : 0x0703C000u,
            0xE7000000, 0};
}
// What the main segment's text palette routine appends.
const std::vector<uint32_t> kTextPalette = {0x06000000, 0x00034AD0, 0xFD100000, 0x80034B00, 0xE8000000,
                                            0,          0xF5000100, 0x07000000, 0xE6000000, 0,
                                            0xF0000000, 0x0703C000, 0xE7000000, 0};

std::vector<uint32_t> join(std::vector<uint32_t> a, const std::vector<uint32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    std::string name;
    xlate_func_t* fn;
    CallArgs args;
    std::vector<uint32_t> words; // empty: nothing written, v0 = 0
    bool text = false;           // a1 is the text's key
    uint32_t box_flags = 0;      // the flags the text's box is made with
    bool walks = true;
};

class TextureLoads : public ImageFixture {
protected:
    void SetUp() override {
        ImageFixture::SetUp();
        start(FileTableWriter());
        key = text(0, "II");
    }
    // The box the text renders into with these flags, given the sizes the
    // words below use.
    uint32_t sized_box(uint32_t flags) {
        const uint32_t box = acquire(key, flags);
        EXPECT_NE(box, 0u);
        xlate::write(ram, box, engine::TextBox::width, uint16_t{48});
        xlate::write(ram, box, engine::TextBox::height, uint16_t{20});
        xlate::write(ram, box, engine::TextBox::image, kBoxImage);
        return box;
    }
    uint32_t key = 0;
};

TEST_F(TextureLoads, EachBuilderWritesTheGamesWords) {
    const std::vector<uint32_t> text_block = {0xFD500000, 0x00170000, 0xF5500000, 0x07000000, 0xE6000000,
                                              0,          0xF3000000, 0x070EF2AB, 0xE7000000, 0,
                                              0xF5400600, 0,          0xF2000000, 0x000BC04C};
    const Case cases[] = {
        {"CI8 64 x 64: lrs capped at 2047, dxt 256", func_800B68DC,
         with_stack(regs(kCell, 1, 64, 64), {kTexels, kPalette}),
         join(palette(256), {0xFD500000, 0x00150000, 0xF5500000, 0x07000000, 0xE6000000, 0, 0xF3000000, 0x077FF100,
                             0xE7000000, 0, 0xF5481000, 0, 0xF2000000, 0x000FC0FC})},
        {"CI4 8 wide (flag 2 has bit 0 clear): dxt 2048", func_800B68DC,
         with_stack(regs(kCell, 2, 8, 8), {kTexels, kPalette}),
         join(palette(16), {0xFD500000, 0x00150000, 0xF5500000, 0x07000000, 0xE6000000, 0, 0xF3000000, 0x0700F800,
                            0xE7000000, 0, 0xF5400200, 0, 0xF2000000, 0x0001C01C})},
        {"CI4 16 wide: dxt 2048", func_800B68DC, with_stack(regs(kCell, 0, 16, 4), {kTexels, kPalette}),
         join(palette(16), {0xFD500000, 0x00150000, 0xF5500000, 0x07000000, 0xE6000000, 0, 0xF3000000, 0x0700F800,
                            0xE7000000, 0, 0xF5400200, 0, 0xF2000000, 0x0003C00C})},
        {"16-bit set-up, CI8 64 wide: line 4", func_800B6D08, with_stack(regs(kCell, 1, 64, kTexels), {kPalette}),
         join(palette(256), {0xFD50001F, 0x00150000, 0xF5500000, 0x07000000, 0xF5480800, 0})},
        {"16-bit set-up, CI4 64 wide: line 4 as well", func_800B6D08,
         with_stack(regs(kCell, 0, 64, kTexels), {kPalette}),
         join(palette(16), {0xFD50000F, 0x00150000, 0xF5500000, 0x07000000, 0xF5400800, 0})},
        {"static-list tiles, flag clear: line 0 in both tiles", func_800B6F18,
         with_stack(regs(kCell, 0, 40, 100), {kTexels, kPalette}),
         join(palette(16), {0xFD400027, 0x00150000, 0xF5400000, 0x07000000, 0xF5400000, 0})},
        {"static-list tiles, CI8: line from the line bytes", func_800B6F18,
         with_stack(regs(kCell, 1, 40, 20), {kTexels, kPalette}),
         join(palette(256), {0xFD480027, 0x00150000, 0xF5480600, 0x07000000, 0xF5480600, 0})},
        {"frame list call", func_800B7824, regs(kCell), {0x06000000, 0x000D5B40}},
        {"text block with the text palette", func_800B7A24, regs(kCell, 0, 0), join(kTextPalette, text_block), true},
        {"text block, flags -1: no palette", func_800B7A24, regs(kCell, 0, sx(0xFFFFFFFF)), text_block, true,
         0xFFFFFFFF},
        {"text block, key not negative", func_800B7A24, regs(kCell, 5, 0), {}},
        {"text palette only", func_800B7C64, regs(kCell, 0, 0, 0), kTextPalette, true},
        {"text palette only, key not negative", func_800B7C64, regs(kCell, 0x1234, 0, 0), {}},
        {"text rows 3..4",
         func_800B7CDC,
         regs(kCell, 0, 3, 2),
         {0xFD480017, kBoxImage, 0xF5480600, 0x07000000, 0xE6000000, 0, 0xF400000C, 0x0705E010, 0xE7000000, 0,
          0xF5400600, 0, 0xF200000C, 0x000BC010},
         true},
        {"text rows, key not negative", func_800B7CDC, regs(kCell, 1, 3, 2), {}},
        // The icons lie 4-aligned in the main segment, which the walk refuses.
        {"icon 3", func_800B80AC, regs(kCell, 3),
         join(kTextPalette, {0xFD500000, 0x00034E9C, 0xF5500000, 0x07000000, 0xE6000000, 0, 0xF3000000, 0x0707F400,
                             0xE7000000, 0, 0xF5400400, 0, 0xF2000000, 0x0007C03C}),
         false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_list();
        CallArgs args = c.args;
        const uint32_t box = c.text ? sized_box(c.box_flags) : 0;
        if (c.text) {
            args.a1 = sx(key);
        }
        const uint32_t v0 = call(c.fn, ram, args).v0_u32();
        if (c.words.empty()) {
            EXPECT_EQ(v0, 0u);
            EXPECT_TRUE(untouched());
            continue;
        }
        EXPECT_EQ(written(), c.words) << xlate::test::text(
            xlate::test::decode_commands(xlate::test::commands_of(written())));
        if (c.text) {
            EXPECT_EQ(v0, box);
        }
        if (c.walks) {
            const auto walk = close_and_walk();
            EXPECT_TRUE(walk.ok()) << walk.error;
        }
    }
}

// A number's text: the key of its low 20 bits with the number bits set.
TEST_F(TextureLoads, ANumbersTextIsKeyedByItsLowTwentyBits) {
    for (uint32_t i = 0; i < 16; i++) {
        ram.set_u8(rom::kDigitCharacters.address + i, 'I');
    }
    open_list();
    const uint32_t box = call(func_800B7E70, ram, regs(kCell, 0xFFF23456, 0)).v0_u32();
    ASSERT_NE(box, 0u);
    const std::vector<uint32_t> words = written();
    open_list();
    EXPECT_EQ(call(func_800B7A24, ram, regs(kCell, sx(0xC0023456), 0)).v0_u32(), box);
    EXPECT_EQ(written(), words);
}

// A text the cache cannot serve (every entry taken by files) writes nothing.
TEST_F(TextureLoads, ATextTheCacheCannotServeWritesNothing) {
    const uint32_t other = text(1, "I");
    for (uint32_t i = 0; i < kImageCacheEntries; i++) {
        xlate::write(ram, kImageCache.at(i), ImageCacheEntry::key, static_cast<int32_t>(100 + i));
    }
    open_list();
    EXPECT_EQ(call(func_800B7A24, ram, regs(kCell, sx(other), 0)).v0_u32(), 0u);
    EXPECT_TRUE(untouched());
}

} // namespace
} // namespace brx::front_end::test
