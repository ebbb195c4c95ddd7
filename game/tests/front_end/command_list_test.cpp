// A command-list page by its row codes: icon rows with their captions,
// centred headings and the page line, and a page past the page count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "drawer_fixture.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kMessageLoader = 0x80095718;
constexpr uint32_t kIconLoader = 0x800B80AC;
constexpr uint32_t kNumberLoader = 0x800B7E70;
constexpr uint32_t kBandLoader = 0x800B74F0;

class CommandList : public DrawerFixture {
protected:
    void draw(uint16_t type, uint16_t value, int16_t width, uint32_t image = kDrawerBox) {
        reset();
        box(width, 64, 12);
        answer({kMessageLoader, kIconLoader, kNumberLoader, kBandLoader}, image);
        write(ram, kInputWords.address, InputWords::connected, 2);
        ram.set_u16(rom::kGaugeKeys.address + 2 * 29, 777);
        ram.set_u16(rom::kCommandHeadings.address + 2 * 1, 40);
        ram.set_u16(rom::kCommandHeadings.address + 2 * 0, 41);
        ram.set_u16(rom::kGaugeKeys.address + 2 * 40, 888);
        ram.set_u16(rom::kGaugeKeys.address + 2 * 41, 999);
        for (const auto [j, code] : {std::pair{0u, 0x35}, {1u, 0x80}, {2u, 0xB7}}) {
            write(ram, kRowWords, TableRows::word[j], code);
        }
        element(type, value);
        run(0x800A0B60, regs(kDrawerCell, kDrawerElement));
    }
    // A call of the loader with a1, and a2 unless `any`.
    static constexpr uint32_t kAny = 0xFFFFFFFF;
    bool loaded(uint32_t loader, uint32_t a1, uint32_t a2) const {
        const auto l = loads();
        return std::any_of(l.begin(), l.end(), [&](const std::array<uint32_t, 3>& c) {
            return c[0] == loader && c[1] == a1 && (a2 == kAny || c[2] == a2);
        });
    }
};

TEST_F(CommandList, RowCodesGiveIconRowsHeadingsAndThePageLine) {
    draw(0x6400, 0x403, 64);
    // 0x35: icon 5 and caption entry 29; the other icon rows icon 0.
    EXPECT_TRUE(loaded(kIconLoader, 5, kAny));
    EXPECT_TRUE(loaded(kMessageLoader, 777, 8));
    // 0x80: heading entry 1, 64 texels across x -42..42 at row 1.
    EXPECT_TRUE(loaded(kMessageLoader, 888, 8));
    const std::vector<Vertex> heading = {{-42, 6, 0, 0, 0, 0xFFFFFFFF},
                                         {42, 6, 0, 2048, 0, 0xFFFFFFFF},
                                         {-42, 18, 0, 0, 384, 0xFFFFFFFF},
                                         {42, 18, 0, 2048, 384, 0xFFFFFFFF}};
    EXPECT_EQ(pool_vertices(), heading);
    // 0xB7: the page line with the number 8, its text entry 0 and the up
    // arrow of bit 0x400 only.
    EXPECT_TRUE(loaded(kNumberLoader, 8, 8));
    EXPECT_TRUE(loaded(kMessageLoader, 999, 24));
    EXPECT_TRUE(loaded(kBandLoader, 48, 16));
    EXPECT_FALSE(loaded(kBandLoader, 32, 16));
    const auto cmd = commands();
    EXPECT_TRUE(has(cmd, {0x040038DF, rom::kPageLineShape.address & 0x1FFFFFFF}));
    // The cursor bar over row 3's shape, fading out on slots 2 and 3.
    EXPECT_TRUE(has(cmd, {0x0400185F, (rom::kCommandRowShapes.address + 48 * 3) & 0x1FFFFFFF}));
    EXPECT_TRUE(has(cmd, {0xB2100004, 0xFFFFFF00}) && has(cmd, {0xB2100006, 0xFFFFFF00}));
    EXPECT_TRUE(has(cmd, {0xB1040A06, 0x00040600}));
    EXPECT_EQ(cmd[3], dl::primitive_colour(75));
}

// Without text images (the cache full) the icons and the page line stay;
// the captions' texture corners and triangles and the heading's vertices
// and quad, which need the image's sizes, are left out.
TEST_F(CommandList, RowsWithoutTextImagesKeepTheirIconsAndThePageLine) {
    const dl::CommandWords caption = dl::triangles({1, 4, 3}, {1, 3, 0});
    struct Case {
        uint32_t image;
        std::ptrdiff_t captions; // the page line's text and one a caption
        uint32_t pool;
    };
    for (const Case& c : {Case{kDrawerBox, 7, 4 * 16}, Case{0, 1, 0}}) {
        SCOPED_TRACE(c.image);
        draw(0x6400, 0x403, 64, c.image);
        const auto cmd = commands();
        EXPECT_EQ(std::count(cmd.begin(), cmd.end(), caption), c.captions);
        EXPECT_EQ(std::count(cmd.begin(), cmd.end(), dl::triangles({2, 5, 4}, {2, 4, 1})), 7);
        EXPECT_EQ(has(cmd, {0xB2140002, 64u << 21}), c.image != 0);
        EXPECT_EQ(has(cmd, {0xB1020604, 0x00020400}), c.image != 0);
        EXPECT_EQ(pool_used(), c.pool);
        EXPECT_TRUE(loaded(kIconLoader, 5, kAny) && loaded(kNumberLoader, 8, 8));
    }
}

TEST_F(CommandList, ANarrowCaptionStillGetsSixtyFourTexelsAndAPagePastTheCountOnlyItsFrame) {
    draw(0x6400, 0, 40);
    const auto cmd = commands();
    EXPECT_TRUE(has(cmd, {0xB2140002, 64u << 21}) && has(cmd, {0xB2140008, 64u << 21 | 448}));
    EXPECT_EQ(pool_vertices()[0], (Vertex{-26, 6, 0, 0, 0, 0xFFFFFFFF})); // 42 x 40 / 64

    draw(0x6420, 0, 40);
    EXPECT_EQ(commands(), (std::vector<dl::CommandWords>{{0xE7000000, 0},
                                                         {0xFC51FEA3, 0x44FE773B},
                                                         {0xE7000000, 0},
                                                         dl::primitive_colour(150 >> 2),
                                                         {0xB10E1210, 0x000E100C}}));
    EXPECT_EQ(pool_used(), 0u);
}

} // namespace
} // namespace brx::front_end::test
