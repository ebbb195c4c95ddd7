// Table rows by their shade and place in the table, numbers widened from
// their minimum, the summary's ratio and the scroll bar's two layouts.
#include <gtest/gtest.h>

#include <vector>

#include "drawer_fixture.h"
#include "game/front_end/menu_flow_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::write;
using xlate::test::regs;
using xlate::test::with_stack;

// The loaders are answered by hooks, and their calls in the trace tell which numbers were asked
// for. In the number loader's calls a1 is the number and a2 its format word.
constexpr uint32_t kNumberLoader = 0x800B7E70;
constexpr uint32_t kMessageLoader = 0x80095718;

// A test sets the table's length and offset, the element's type and value and the data words, then
// runs one drawer. What it asked the loaders for is read from the trace and what it drew from the
// command list. Both collect over runs, so each case begins with reset().
class TableRowDrawers : public DrawerFixture {
protected:
    // The length is the count that the statistics fills leave, which for the pair rows and the
    // short scroll bar is the number of rows less 6.
    void table(int32_t count, int32_t first) {
        write(ram, kMenuInputWords.address, MenuInputWords::list_length, count);
        write(ram, kMenuInputWords.address, MenuInputWords::list_offset, first);
    }
    // The numbers come in the order in which the drawer asked for them, so an index here is a
    // position in that order.
    std::vector<std::array<uint32_t, 2>> numbers() const {
        std::vector<std::array<uint32_t, 2>> n;
        for (const TracedCall& t : trace()) {
            if (t.address == kNumberLoader) {
                n.push_back({t.a1, t.a2});
            }
        }
        return n;
    }
};

TEST_F(TableRowDrawers, PairRowsGrowBrighterDownTheTableAndRowsPastItShowOnlyTheirBacking) {
    struct Case {
        uint16_t row;
        uint32_t shade;
        bool drawn;
        uint32_t image = kDrawerBox; // what the loaders give
    };
    // The shade is 4 times the row, with 64 more for odd rows: 4 * 3 + 64 = 76, 4 * 4 = 16, 4 * 15
    // + 64 = 124 and 4 * 16 = 64. A length of 10 stands for 16 rows, so row 15 is the last one
    // drawn and row 16 the first past the table.
    for (const Case& c :
         {Case{3, 76, true}, Case{4, 16, true}, Case{15, 124, true}, Case{16, 64, false}, Case{3, 76, true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.row << " image " << c.image);
        reset();
        box(20);
        answer({kNumberLoader, kMessageLoader}, c.image);
        table(10, 0);
        element(0x7401, c.row);
        // A row owns the entries 2 * row and 2 * row + 1. For row 3 this writes 73 into entry 6
        // and 93 into entry 7, different values so that a mix-up of entry or column shows.
        write(ram, kRowWords, TableRows::word[2 * c.row], 70 + c.row);
        write(ram, kRowWords, TableRows::second_word[2 * c.row + 1], 90 + c.row);
        run(0x8009E5C8, regs(kDrawerCell, kDrawerElement));
        const auto cmd = commands();
        // The size is asserted first because the next lines index the commands without a check.
        ASSERT_GE(cmd.size(), 3u);
        EXPECT_EQ(cmd[0], dl::primitive_colour(dl::rgba(c.shade, c.shade, c.shade, 75)));
        EXPECT_EQ(cmd[1], (dl::CommandWords{0x06000000, 0x000D4EC8}));
        if (!c.drawn) {
            EXPECT_EQ(cmd.size(), 4u);
            EXPECT_EQ(cmd.back(), dl::end_list());
            continue;
        }
        const auto n = numbers();
        ASSERT_EQ(n.size(), 4u);
        EXPECT_EQ(n[1], (std::array<uint32_t, 2>{90u + c.row, 0x80000018}));
        EXPECT_EQ(n[2], (std::array<uint32_t, 2>{70u + c.row, 0x80002018}));
        // Without text images (the cache full) the caption's and the
        // widened numbers' quads are left out, the plain numbers' stay.
        EXPECT_EQ(has(cmd, {0xB1020604, 0x00020400}), c.image != 0);
        EXPECT_EQ(has(cmd, {0xB10A0E0C, 0x000A0C08}), c.image != 0);
        EXPECT_EQ(has(cmd, {0xB1121614, 0x00121410}), c.image != 0);
        EXPECT_TRUE(has(cmd, {0xB11A1E1C, 0x001A1C18}) && has(cmd, {0xB1222624, 0x00222420}));
    }
}

TEST_F(TableRowDrawers, ANumberWidensItsQuadFromItsMinimumWidth) {
    // One texel below the minimum of 38 and exactly on it. The widening has to start at the
    // minimum itself, not one above.
    for (const int16_t w : {37, 38}) {
        SCOPED_TRACE(w);
        reset();
        box(w);
        answer({kNumberLoader}, kDrawerBox);
        run(0x8009E4AC, with_stack(regs(kDrawerCell, 8, 38, 1234), {0x80000018}));
        EXPECT_EQ(loads(), (std::vector<std::array<uint32_t, 3>>{{kNumberLoader, 1234, 0x80000018}}));
        const auto cmd = commands();
        // Texture coordinates count in 1/32 texel with s in the upper half, so 45 texels become 45
        // * 32 << 16. The 448 in the lower half is 14 texels of t.
        const uint32_t s = 45u * 32 << 16; // 38 + 7 texels
        // The words change the texture coordinates of vertices 8 and 10, whose numbers are doubled
        // in the command to 0x10 and 0x14. The quad itself is drawn at both widths.
        EXPECT_EQ(has(cmd, {0xB2140010, s}) && has(cmd, {0xB2140014, s | 448}), w == 38);
        EXPECT_EQ(cmd.back(), (dl::CommandWords{0xB1121614, 0x00121410}));
    }
    // Without an image nothing reads its width.
    reset();
    answer({kNumberLoader}, 0);
    run(0x8009E4AC, with_stack(regs(kDrawerCell, 8, 38, 1), {0x18}));
    EXPECT_EQ(commands().size(), 1u);
}

TEST_F(TableRowDrawers, TheSummaryShowsTheRecordsCountsAndThePerMilleShareOfTheSecond) {
    struct Case {
        uint32_t a, x, y, b;
        uint16_t swapped;
        std::vector<uint32_t> shown;
    };
    // The last number is the second count's share: 3 * 1000 / 8 = 375. With a total of 0 it is 0,
    // although the counts are not. In the third case the element's value of 1 exchanges the first
    // two counts before the share is taken, so the result equals the second case.
    const Case cases[] = {
        {0, 5, 6, 7, 0, {0, 5, 6, 7, 0}}, {8, 1, 3, 4, 0, {8, 1, 3, 4, 375}}, {8, 3, 1, 4, 1, {8, 1, 3, 4, 375}}};
    const uint32_t w = RecordWorkArea::win_loss.at(kRecordWorkArea.address);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        reset();
        // No images are needed, since the numbers are read from the loader's calls. The record's
        // own share is not written either, so the 375 has to be worked out from the counts.
        answer({kNumberLoader, kMessageLoader}, 0);
        write(ram, w, engine::WinLossRecord::total, c.a);
        write(ram, w, engine::WinLossRecord::counts[0], c.x);
        write(ram, w, engine::WinLossRecord::counts[1], c.y);
        write(ram, w, engine::WinLossRecord::counts[2], c.b);
        element(0x7500, c.swapped);
        run(0x8009EF78, regs(kDrawerCell, kDrawerElement));
        std::vector<uint32_t> shown;
        for (const auto& n : numbers()) {
            shown.push_back(n[0]);
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(numbers()[0][1], 0x80003018u);
        EXPECT_EQ(commands().back(), (dl::CommandWords{0xB1323634, 0x00323430}));
    }
}

TEST_F(TableRowDrawers, TheScrollBarsThumbFollowsTheWindowInBothLayoutsAndAnEmptyTableShowsNone) {
    struct Case {
        uint16_t type;
        int32_t count, first;
        int32_t top, bottom, end; // the thumb's vertices, the track's end
        bool thumb;
    };
    // In the second case the window starts at 8 of 16, and the thumb runs from 44 to 77, just
    // inside the track's end of 78. Empty means a length of 0 in the long layout and -6 in the
    // short one. The thumb's bottom then lies at 5, above its top at 8, so its quad has to be left
    // out.
    const Case cases[] = {{0x7700, 4, 0, 8, 33, 54, true},
                          {0x7708, 16, 8, 44, 77, 78, true},
                          {0x7708, 0, 0, 8, 5, 78, false},
                          {0x7700, -6, 0, 8, 5, 54, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        reset();
        answer({0x800B74F0}, 0);
        table(c.count, c.first);
        element(c.type);
        run(0x8009D544, regs(kDrawerCell, kDrawerElement));
        const auto v = pool_vertices();
        ASSERT_EQ(v.size(), 8u);
        // Vertices 0 to 3 are the thumb's and 4 to 7 the track's. The thumb's are written even
        // when its quad is not drawn.
        EXPECT_EQ(v[0], (Vertex{208, static_cast<int16_t>(c.top), 0, 0, 0, 0xFFFFFFFF}));
        EXPECT_EQ(v[3], (Vertex{218, static_cast<int16_t>(c.bottom), 0, 0, 0, 0xFFFFFFFF}));
        EXPECT_EQ(v[7], (Vertex{220, static_cast<int16_t>(c.end), 0, 0, 0, 0xFFFFFFFF}));
        const auto cmd = commands();
        EXPECT_EQ(has(cmd, {0xB11A1E1C, 0x001A1C18}), c.thumb);
        EXPECT_EQ(cmd.back(), (dl::CommandWords{0xB1222624, 0x00222420}));
    }
    // The arrows' alphas by the type's flags: bit 0 the first, bit 2 the
    // long layout's second, bit 1 the short one's.
    reset();
    answer({0x800B74F0}, 0);
    table(4, 0);
    // 0x0D is bit 3 for the long layout with bits 0 and 2, so both arrows get the alpha 150.
    element(0x770D);
    run(0x8009D544, regs(kDrawerCell, kDrawerElement));
    const auto cmd = commands();
    EXPECT_EQ(cmd[3], dl::primitive_colour(150));
    EXPECT_EQ(cmd[5], dl::primitive_colour(150));
    EXPECT_EQ(cmd[6], (dl::CommandWords{0xB1121614, 0x00121410}));
}

TEST_F(TableRowDrawers, StatisticsRowsShadeByTheirCountAndShowTheRecordsNameAndNumbers) {
    struct Case {
        int32_t count;
        uint32_t k, shade;
        uint32_t image = kDrawerBox; // what the loaders give
    };
    // The shade fits 16 * k with 64 more for odd k: 80 for 1 and 32 for 2. A table with no entries
    // gives 0.
    for (const Case& c : {Case{4, 1, 80}, Case{4, 2, 32}, Case{0, 1, 0}, Case{4, 1, 80, 0}}) {
        SCOPED_TRACE(testing::Message() << c.count << " image " << c.image);
        reset();
        box(96);
        answer({kNumberLoader, 0x800B7A24}, c.image);
        for (const uint32_t a : {0x8002980Cu, 0x80029544u}) {
            // The result register is 64 bits wide, and the address has to be sign-extended into it
            // as a 32-bit load would do.
            on_call(a, [](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(0x80300000); });
        }
        table(c.count, 0);
        // Entry k names the character, here 3, and the name and the record are then found by that
        // number and not by k.
        write(ram, kRowWords, TableRows::second_word[c.k], 3);
        write(ram, engine::kWinLoss.at(3), engine::WinLossRecord::share, 777u);
        element(0x7502);
        run(0x8009ED7C, regs(kDrawerCell, kDrawerElement, c.k));
        const auto cmd = commands();
        EXPECT_EQ(cmd[0], dl::primitive_colour(dl::rgba(c.shade, c.shade, c.shade, 75)));
        // The name's stretch and quad need its text image; the record's
        // fifth number on quad 5 does not.
        EXPECT_EQ(has(cmd, {0xB2140002, 96u << 21}), c.image != 0);
        EXPECT_EQ(has(cmd, {0xB1020604, 0x00020400}), c.image != 0);
        EXPECT_EQ(cmd.back(), (dl::CommandWords{0xB12A2E2C, 0x002A2C28}));
        EXPECT_EQ(trace()[0].a0, 3u); // the record's id by its number
        EXPECT_EQ(numbers().back(), (std::array<uint32_t, 2>{777, 0x80002018}));
    }
}

} // namespace
} // namespace brx::front_end::test
