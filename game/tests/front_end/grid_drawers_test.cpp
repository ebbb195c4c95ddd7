// The message labels stretched past 144 texels, the marker box by its slot
// and badges, the grid fill, and the pairing grid's two passes with the
// selected cells shown and hidden.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "drawer_fixture.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/pairing_grid_records.h"
#include "game/rom_data.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using engine::GameSetupRecord;
using engine::kGameSetup;
using xlate::read;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;
using Commands = std::vector<dl::CommandWords>;

constexpr uint32_t kMessageLoader = 0x80095718;
constexpr uint32_t kRowsLoader = 0x800B74F0;
constexpr uint32_t kRelation = 0x800A5660;

class GridDrawers : public DrawerFixture {
protected:
    // Sets n entries with the cell (e, f) selected; f = -1 selects row e as a whole.
    void pair(int16_t n, int32_t e, int32_t f) {
        write(ram, kGameSetup.address, GameSetupRecord::entry_count, n);
        write(ram, kGameSetup.address, GameSetupRecord::first_participant, e);
        write(ram, kGameSetup.address, GameSetupRecord::second_participant, f);
    }
    uint16_t value(uint32_t i, uint32_t j) const {
        return read(ram, kPairingGrid.address, PairingGrid::value, 8 * i + j);
    }
    void set_value(uint32_t i, uint32_t j, uint16_t v) {
        write(ram, kPairingGrid.address, PairingGrid::value, 8 * i + j, v);
    }
    // How often a command stands in the first pass (up to the textured
    // combine) or in the whole list.
    uint32_t count(const dl::CommandWords& w, bool first_pass = false) const {
        // One copy of the list, so that both iterators belong to it. Without a textured combine
        // the search gives the end and the whole list is counted.
        const Commands c = commands();
        auto end = c.end();
        if (first_pass) {
            end = std::find(c.begin(), c.end(), dl::CommandWords{0xFC5196A3, 0x112CFE7F});
        }
        return static_cast<uint32_t>(std::count(c.begin(), end, w));
    }
};

TEST_F(GridDrawers, LabelsWiderThan144TexelsShowTheirWholeWidthOnOneEdge) {
    ram.set_u16(rom::kGaugeKeys.address + 2 * 2, 640);
    struct Case {
        int32_t d;
        int16_t width;
        uint32_t flags;
        Commands stretch;
    };
    // 145 << 21 puts 145 * 32 in the upper half, the width with five fraction bits; 0x1C0 in the
    // lower half is 14 * 32. The low half of each first word is twice a vertex number, so d = -1
    // changes vertices 0 and 2, and d = 1 changes 1 and 3. At 144 nothing is changed.
    const Case cases[] = {
        {-1, 144, 24, {}},
        {-1, 145, 24, {{0xB2140000, 145u << 21}, {0xB2140004, (145u << 21) + 0x1C0}}},
        {1, 145, 8, {{0xB2140002, 145u << 21}, {0xB2140006, (145u << 21) + 0x1C0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        reset();
        box(c.width);
        answer({kMessageLoader}, kDrawerBox);
        element(0x6102);
        run(0x800A1800, regs(kDrawerCell, kDrawerElement, static_cast<uint32_t>(c.d)));
        ASSERT_EQ(trace().size(), 1u);
        EXPECT_EQ(trace()[0].a1, 640u);
        EXPECT_EQ(trace()[0].a2, c.flags);
        Commands want = {{0xE7000000, 0},          {0xFA000000, 0x6464644B},
                         {0xFC51FEA3, 0x44FE773B}, {0xB1020604, 0x00020400},
                         {0xE7000000, 0},          {0xFA000000, 0xC8C8C896},
                         {0xFC5196A3, 0x112CFE7F}, {dl::command(dl::kSpNoop), kMessageLoader}};
        // The changes stand between the loader and the triangles: they need the vertices loaded
        // and have to be made before the drawing.
        want.insert(want.end(), c.stretch.begin(), c.stretch.end());
        want.push_back({0xB1020604, 0x00020400});
        EXPECT_EQ(commands(), want);
    }
    // d = 0: a quad of its own at 42 over 127, anchor 0 on the stack.
    reset();
    record_only({0x80099C80});
    element(0x6302);
    run(0x800A1800, regs(kDrawerCell, kDrawerElement, 0));
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_EQ((std::array{trace()[0].a1, trace()[0].a2, trace()[0].a3}), (std::array<uint32_t, 3>{640, 42, 0}));
}

TEST_F(GridDrawers, MarkersBeyondTheConnectedPortsLoadTheFirstBadgeRowsAtHalfAlpha) {
    struct Case {
        uint8_t slot;
        uint16_t value;
        Commands tail; // after the textured combine, up to the picture
    };
    const dl::CommandWords rows = {dl::command(dl::kSpNoop), kRowsLoader};
    // Slots 0 and 1 are connected. Slot 1 with 0x0C01 loads and draws two badges at alpha 150;
    // with 0x0003 it has none. Slot 2 lies beyond the ports, so badge rows are loaded once, no
    // badge triangles follow, and the picture comes at alpha 75.
    const Case cases[] = {
        {1, 0x0C01, {{0xFA000000, 150}, rows, {0xB11A1E1C, 0x001A1C18}, rows, {0xB1222624, 0x00222420}}},
        {1, 0x0003, {{0xFA000000, 150}}},
        {2, 0x0C02, {rows, {0xFA000000, 75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        reset();
        write(ram, kInputWords.address, InputWords::connected, 2);
        answer({kRowsLoader, 0x800B7848}, 0);
        element(static_cast<uint16_t>(0x6500 | c.slot), c.value);
        run(0x800A1318, regs(kDrawerCell, kDrawerElement));
        const uint32_t colours[] = {0x808080FF, 0x0000FFFF, 0xFF0000FF};
        Commands want = {{0xE7000000, 0}, {0xFC51FEA3, 0x44FE773B}};
        // Value 3 in the low bits sets no environment colour; the table has three colours, so the
        // check also keeps the index inside it.
        if ((c.value & 3) != 3) {
            want.push_back(dl::environment_colour(colours[c.value & 3]));
        }
        want.insert(want.end(), {{0xFA000000, 0xFFFFFF00 | (150 >> 2)},
                                 {0xB10A0E0C, 0x000A0C08},
                                 {0xB1121614, 0x00121410},
                                 {0xE7000000, 0},
                                 {0xFC5196A3, 0x112CFE7F}});
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        want.insert(want.end(), {{dl::command(dl::kSpNoop), 0x800B7848}, {0xB1020604, 0x00020400}});
        EXPECT_EQ(commands(), want);
        EXPECT_EQ(trace().back().a1, rom::kPictureEntries.address + 8u * (c.slot + 38));
    }
}

TEST_F(GridDrawers, TheFillSetsTheSelectedCellOrRowAndEveryOtherCellOfTheEntriesTo255) {
    struct Case {
        int32_t e, f;
        std::vector<std::pair<uint32_t, uint32_t>> chosen;
    };
    for (const Case& c : {Case{1, 2, {{1, 2}}}, Case{2, -1, {{2, 0}, {2, 1}, {2, 2}}}}) {
        SCOPED_TRACE(c.f);
        for (uint32_t k = 0; k < 64; k++) {
            // All 64 values start at 7, so a write outside the 3 x 3 of the entries would show.
            write(ram, kPairingGrid.address, PairingGrid::value, k, uint16_t{7});
        }
        pair(3, c.e, c.f);
        // The value is cut to 16 bits: 0x10123 is stored as 0x0123.
        run(0x800A1E60, regs(0x10123));
        for (uint32_t i = 0; i < 8; i++) {
            for (uint32_t j = 0; j < 8; j++) {
                const bool chosen = std::ranges::find(c.chosen, std::pair{i, j}) != c.chosen.end();
                EXPECT_EQ(value(i, j), i < 3 && j < 3 ? (chosen ? 0x0123 : 255) : 7) << i << "," << j;
            }
        }
    }
    // Nine entries fill and draw the grid's 8 x 8 and leave the vertex table
    // behind the values alone.
    write(ram, kPairingGrid.address, PairingGrid::vertices, 0, 0x12345678u);
    // Cell (8, 8) would be number 72, past the 64 values, so both the entry count and the
    // selection have to be held to the grid.
    pair(9, 8, 8);
    run(0x800A1E60, regs(1));
    EXPECT_EQ(read(ram, kPairingGrid.address, PairingGrid::vertices, 0), 0x12345678u);
    write(ram, kScreens.at(15), FrontEndScreen::first_element, 0x80160000u);
    element(0x1000);
    run(0x800A1F0C, regs(kDrawerCell, kDrawerElement));
    EXPECT_EQ(pool_used(), 64 * 4 * 16u);
}

// Three entries with (e, f) = (0, 1): values 300 on the diagonal, 256 at
// (1, 0) and 5 elsewhere, every pair related by code 2.
class PairingGridDraw : public GridDrawers {
protected:
    void draw(bool hidden) {
        reset();
        pair(3, 0, 1);
        for (uint32_t i = 0; i < 3; i++) {
            for (uint32_t j = 0; j < 3; j++) {
                set_value(i, j, i == j ? 300 : (i == 1 && j == 0 ? 256 : 5));
            }
        }
        const uint32_t elements = 0x80160000;
        write(ram, kScreens.at(15), FrontEndScreen::first_element, elements);
        // Flag 0 on element 34 of screen 15 hides the selected pair's cells, 1 shows them.
        write(ram, elements + ScreenElement::size * 34, ScreenElement::flags, uint16_t{hidden ? 0 : 1});
        answer({kRowsLoader}, 0);
        // Every pair gets the same code, so the second pass should load its strip once for all
        // cells.
        on_call(kRelation, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(2); });
        element(0x1000);
        run(0x800A1F0C, regs(kDrawerCell, kDrawerElement));
    }
};

TEST_F(PairingGridDraw, NeighboursOfOneValueShareTheirColoursAndTheSelectedCellGetsItsOwn) {
    draw(false);
    // First pass, row by row: (0,0) 300 half; (0,1) selected 5 full; (0,2) 5
    // half again; (1,0) 256; (1,1) 300; (1,2) 5; (2,0) 5 shared; (2,1) 5
    // shared; (2,2) 300.
    EXPECT_EQ(count(dl::primitive_colour(dl::rgba(250, 250, 250, 150)), true), 1u) << "the selected cell";
    // A value v below 256 gives the grey 255 - v, so 5 gives 250; from 256 on it gives v - 256, so
    // 300 gives 44, with a white environment colour. Cell (0, 2) sets 250 again because the
    // selected cell before it had full alpha; (2, 0) and (2, 1) follow (1, 2) and set nothing.
    EXPECT_EQ(count(dl::primitive_colour(dl::rgba(250, 250, 250, 75))), 2u);
    EXPECT_EQ(count(dl::primitive_colour(dl::rgba(44, 44, 44, 75))), 3u);
    EXPECT_EQ(count(dl::primitive_colour(dl::rgba(0, 0, 0, 75))), 1u);
    // The environment colour goes out with each new value, so 256 at (1, 0) and 300 at (1, 1) each
    // send white: four with (0, 0) and (2, 2).
    EXPECT_EQ(count(dl::environment_colour(0xFFFFFFFF), true), 4u);
    EXPECT_EQ(pool_used(), 9 * 4 * 16u);
    const auto v = pool_vertices();
    // Cell (1, 2): the 6th drawn, odd, around (28, 14).
    EXPECT_EQ(v[20], (Vertex{21, 7, 0, 0, 0, 0x404040FF}));
    // Vertex 23 is the last of quad 5. Cells stand 14 apart, so (1, 2) has its centre at (28, 14)
    // and reaches 7 to each side; 31 * 32 is texel 31 with five fraction bits.
    EXPECT_EQ(v[23], (Vertex{35, 21, 0, 31 * 32, 31 * 32, 0x404040FF}));
    EXPECT_EQ(v[1].colour, 0x808080FFu);
    // The table is indexed by the place in the grid, 10, not by the drawing turn, 5; each quad
    // takes 64 bytes.
    EXPECT_EQ(read(ram, kPairingGrid.address, PairingGrid::vertices, 8 * 1 + 2), kPoolStart + 5 * 64);
    // Second pass: the strip of code 2 once, a colour per change at full alpha.
    uint32_t strips = 0;
    for (const TracedCall& t : trace()) {
        if (t.address == kRowsLoader) {
            strips++;
            EXPECT_EQ((std::array{t.a1, t.a2, t.a3}), (std::array<uint32_t, 3>{64, 32, 172}));
        }
    }
    EXPECT_EQ(strips, 1u);
    EXPECT_EQ(count(dl::primitive_colour(dl::rgba(44, 44, 44, 150))), 3u);
    // One is the selected cell of the first pass. The second pass adds two: (0, 1) and (0, 2) now
    // share one colour at full alpha, and (1, 2), (2, 0) and (2, 1) share the other.
    EXPECT_EQ(count(dl::primitive_colour(dl::rgba(250, 250, 250, 150))), 3u);
    // Both passes load the same quad; the second fills no new vertices, as the pool still holds
    // nine quads.
    EXPECT_EQ(count({dl::vertex_load(0, 4), (kPoolStart + 5 * 64) & 0x1FFFFFFF}), 2u);
    const auto walk = walked();
    EXPECT_TRUE(walk.ok()) << walk.error;
}

TEST_F(PairingGridDraw, TheHideFlagLeavesTheSelectedPairsCellsOut) {
    draw(true);
    // (0, 1) and its mirror (1, 0) are left out, so seven of the nine cells take vertices and ask
    // for their relation.
    EXPECT_EQ(pool_used(), 7 * 4 * 16u);
    EXPECT_EQ(count(dl::primitive_colour(dl::rgba(250, 250, 250, 150)), true), 0u);
    uint32_t relations = 0;
    for (const TracedCall& t : trace()) {
        relations += t.address == kRelation ? 1 : 0;
    }
    EXPECT_EQ(relations, 7u);
}

TEST_F(GridDrawers, OneCellOfThePairTakesItsValueAndTheStripsOfTheElementsValue) {
    pair(3, 0, 2);
    set_value(0, 2, 0x1FF);
    set_value(2, 0, 20);
    // Element 1 draws (0, 2): 0x1FF is 511, and 511 - 256 = 255 with white. Element 2 draws (2,
    // 0): 255 - 20 = 235 with black.
    for (const auto& [p, env, grey] : {std::tuple{1u, 0xFFFFFFFFu, 0xFFu}, std::tuple{2u, 0x000000FFu, 235u}}) {
        reset();
        answer({kRowsLoader}, 0);
        element(static_cast<uint16_t>(0x1000 | p), 0x21);
        run(0x800A1F0C, regs(kDrawerCell, kDrawerElement));
        const Commands c = commands();
        ASSERT_GE(c.size(), 4u);
        EXPECT_EQ(c[2], dl::environment_colour(env)) << p;
        EXPECT_EQ(c[3], dl::primitive_colour(dl::rgba(grey, grey, grey, 150))) << p;
        // The value 0x21 is read by its hex digits, the low one first: 1 loads the strip at 32,
        // then 2 the strip at 64.
        ASSERT_EQ(trace().size(), 2u);
        EXPECT_EQ(trace()[0].a1, 32u);
        EXPECT_EQ(trace()[1].a1, 64u);
    }
}

} // namespace
} // namespace brx::front_end::test
