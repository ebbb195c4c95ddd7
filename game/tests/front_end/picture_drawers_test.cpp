// The two-slot pictures by slot parity, the eight-segment gauge by its count,
// the name strips by width and the player panels with their bars.
#include <gtest/gtest.h>

#include <vector>

#include "drawer_fixture.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;
using Words = std::vector<uint32_t>;

// Runs the drawing routines for pictures, gauges, name strips and player panels on a prepared
// element, and compares the display list and the pool vertices they write with expected words. The
// expected lists are joined from short word runs, with the triangle commands generated per quad.
// Loader calls are answered by the fixture, so the tests check the arguments passed and the
// commands around them, not real textures. Each case starts from a reset, after which its answers
// and fields are set up again.
constexpr uint32_t kSlotLoader = 0x800B75CC;

// Two triangles per quad on vertices 4q to 4q + 3, whose indices the command holds doubled, hence
// 8 * q. Quad 0 gives 0xB1020604, 0x00020400, the triangles 1, 3, 2 and 1, 2, 0. An empty or
// reversed range gives no words.
Words quads(int32_t from, int32_t to) {
    Words w;
    for (int32_t q = from; q < to; q++) {
        const auto b = static_cast<uint32_t>(8 * q);
        w.insert(w.end(), {0xB1000000 | (b + 2) << 16 | (b + 6) << 8 | (b + 4), (b + 2) << 16 | (b + 4) << 8 | b});
    }
    return w;
}
Words operator+(Words a, const Words& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using PictureDrawers = DrawerFixture;

TEST_F(PictureDrawers, TwoSlotPicturesShowTheSecondSlotFirstWhenTheFirstIsOdd) {
    struct Case {
        int8_t a, b;
        uint32_t first, second;
    };
    // The commands expected after each loader call are the same for both slots; the slot shows
    // only in the loader's argument.
    const Words slot = {0xE6000000, 0, 0xF3000040, 0x073FF200, 0xE7000000, 0, 0xF5400800, 0, 0xF2000000, 0x000FC0FC};
    // The parity of the first slot decides the order: 2 is even and stays first, 3 is odd and lets
    // 6 go ahead. -1 counts as odd, so 4 comes first.
    for (const Case& c : {Case{2, 5, 2, 5}, Case{3, 6, 6, 3}, Case{-1, 4, 4, -1u}}) {
        SCOPED_TRACE(static_cast<int>(c.a));
        reset();
        answer({kSlotLoader}, 0);
        write(ram, kDrawerElement, ScreenElement::slot, static_cast<uint8_t>(c.a));
        write(ram, kDrawerElement, ScreenElement::clamped_slot, static_cast<uint8_t>(c.b));
        run(0x80099790, regs(kDrawerCell, kDrawerElement, 0x66));
        // The answered loader leaves a zero command with its own address in the list, which shows
        // where each load falls among the drawing commands.
        const Words mark = {0, kSlotLoader};
        EXPECT_EQ(
            written(),
            (Words{0xE7000000, 0, 0xB6000000, 0x3000, 0xB7000000, 0x1000, 0xFC5196A3, 0x112CFE7F, 0xBA000E02, 0x8000} +
             mark + slot + Words{0xB1020604, 0x00020400, 0xE7000000, 0} + mark + slot + Words{0xB1080C0E, 0x00080E0A}));
        ASSERT_EQ(trace().size(), 2u);
        EXPECT_EQ(trace()[0].a1, 64 * c.first);
        // For slot -1 the product wraps to 0xFFFFFFC0, which is -64 as the register holds it.
        EXPECT_EQ(trace()[1].a1, 64 * c.second);
        EXPECT_EQ(trace()[1].a2, 0x66u);
    }
}

TEST_F(PictureDrawers, TheGaugeLightsItsFirstNSegmentsAndDimsTheRest) {
    struct Case {
        int8_t n;
        int32_t lit, dimmed_from;
    };
    // Eight is no cap on the lit segments: 12 draws twelve quads, and the dimmed range from 12 to
    // 8 is empty. A negative count lights none and dims all eight.
    for (const Case& c : {Case{3, 3, 3}, Case{8, 8, 8}, Case{12, 12, 12}, Case{0, 0, 0}, Case{-2, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.n));
        reset();
        write(ram, kDrawerElement, ScreenElement::target_slot, static_cast<uint8_t>(c.n));
        run(0x8009B9D8, regs(kDrawerCell, kDrawerElement));
        // The lit colour has alpha 0x96, which is 150. The dimmed segments are black with a
        // quarter of that alpha, 150 >> 2 = 37.
        const Words want = Words{0xE7000000, 0, 0xFC51FEA3, 0x44FE773B, 0xFA000000, 0xC8C8C896} + quads(0, c.lit) +
                           Words{0xFA000000, 150 >> 2} + quads(c.dimmed_from, 8);
        EXPECT_EQ(written(), want);
    }
}

// A strip wider than 160 texels is split into bands, each with its own tile load. A width of 100
// is drawn at half size, from -25 to 25, while 260 is held to 64 units, from -32 to 32.
TEST_F(PictureDrawers, NameStripsSpreadBandsOf160TexelsAndAPendingNameDrawsNothing) {
    struct Case {
        int16_t width;
        std::vector<int16_t> x, s; // per pair, the closing pair last
        std::vector<std::pair<uint32_t, uint32_t>> bands;
    };
    const Case cases[] = {
        {100, {-25, 25}, {0, 99 * 32}, {{0, 99}}},
        {260, {-32, 8, 32}, {0, 159 * 32, 259 * 32}, {{0, 160}, {159, 259}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        reset();
        box(c.width, 320, 14);
        answer({0x800B65E4}, kDrawerBox);
        run(0x8009C6A0, regs(kDrawerCell, 0x80300000));
        EXPECT_EQ(trace()[0].a1, 264u);
        const auto v = pool_vertices();
        ASSERT_EQ(v.size(), 2 * c.x.size());
        for (std::size_t k = 0; k < c.x.size(); k++) {
            // Texture coordinates count 32 to a texel, so a width of 100 ends at 99 * 32 and the
            // 14 rows end at 13 * 32.
            EXPECT_EQ(v[2 * k], (Vertex{c.x[k], -6, 48, c.s[k], 0, 0xFFFFFFFF})) << k;
            EXPECT_EQ(v[2 * k + 1], (Vertex{c.x[k], 6, 48, c.s[k], 13 * 32, 0xFFFFFFFF})) << k;
        }
        const auto cmds = commands();
        const auto n = static_cast<int32_t>(v.size());
        EXPECT_TRUE(has(cmds, {dl::vertex_load(0, n), kPoolStart & 0x1FFFFFFF}));
        for (const auto& [first, last] : c.bands) {
            // Horizontal bounds are scaled by 2 and vertical ones by 4: the band from 159 to 259
            // loads from 318 to 518.
            EXPECT_TRUE(has(cmds, dl::load_tile(7, 2 * first, 0, 2 * last, 4 * 13))) << first;
        }
        const auto walk = walked();
        EXPECT_TRUE(walk.ok()) << walk.error;
    }
    // With the loader answering 0 the drawer has to leave before its first command and before it
    // takes pool vertices.
    reset();
    answer({0x800B65E4}, 0);
    run(0x8009C6A0, regs(kDrawerCell, 0x80300000));
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(pool_used(), 0u);
}

TEST_F(PictureDrawers, PanelsTakeThePlayersColourAndDrawTheirBars) {
    constexpr uint32_t kPanel = rom::kElementPlacements.address + ElementPlacement::size * 19;
    write(ram, kPanel, ElementPlacement::display_list, 0x00330000u);
    write(ram, kPanel, ElementPlacement::vertices, kPool);
    write(ram, kPanel, ElementPlacement::vertex_count, uint16_t{8});
    // Eight colours of three bytes in each table. The two value ranges do not overlap, so a colour
    // read from the wrong table shows.
    for (uint32_t i = 0; i < 3 * 8; i++) {
        ram.set_u8(rom::kBarColours.address + i, static_cast<uint8_t>(10 + i));
        ram.set_u8(rom::kPlayerColours.address + i, static_cast<uint8_t>(100 + i));
    }
    // The panel's own list holds just an end command. The placement stores 0x00330000, and the
    // drawer must call it as 0x80330000.
    ram.set_u32(0x80330000, dl::end_list().w0);
    struct Case {
        uint32_t edited; // the name entry field being edited
        bool black;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.edited);
        reset();
        write(ram, kScratchWords, NameEntryState::column, -1);
        write(ram, kScratchWords, NameEntryState::row, -1);
        write(ram, kScratchWords, NameEntryState::field, static_cast<int32_t>(c.edited));
        write(ram, kScratchWords, NameEntryState::text_cursor, -1);
        element(0x4202, 3);
        // Answers player colour 2, whose bytes start at 6: 106, 107 and 108 in the words expected
        // below.
        on_call(0x800A5D24, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(2); });
        run(0x8009BDF8, regs(kDrawerCell, kDrawerElement));
        Words want = c.black ? Words{0xFA000000, 150} : Words{};
        want = want + Words{dl::vertex_load(0, 8), kPool & 0x1FFFFFFF};
        // The colour is written into all eight loaded vertices one by one, the vertex index
        // doubled in the command.
        for (uint32_t v = 0; v < 8; v++) {
            want = want + Words{0xB2100000 | 2 * v, 106u << 24 | 107u << 16 | 108u << 8 | 0xFF};
        }
        want = want + Words{0x06000000, 0x80330000, dl::vertex_load(0, 12), kPoolStart & 0x1FFFFFFF} + quads(0, 3);
        EXPECT_EQ(written(), want);
        const auto v = pool_vertices();
        ASSERT_EQ(v.size(), 12u);
        for (uint32_t i = 0; i < 3; i++) {
            // The bars are centred at -35, -25 and -15, each 8 wide and 4 high, so the first runs
            // from -39 to -31. Bar i takes bar colour i.
            const auto x = static_cast<int16_t>(10 * i - 35);
            const uint32_t colour = (10 + 3 * i) << 24 | (11 + 3 * i) << 16 | (12 + 3 * i) << 8 | 0xFF;
            EXPECT_EQ(v[4 * i], (Vertex{static_cast<int16_t>(x - 4), -2, 0, 0, 0, colour}));
            EXPECT_EQ(v[4 * i + 3], (Vertex{static_cast<int16_t>(x + 4), 2, 0, 0, 0, colour}));
        }
        const auto walk = walked();
        EXPECT_TRUE(walk.ok()) << walk.error;
    }
}

} // namespace
} // namespace brx::front_end::test
