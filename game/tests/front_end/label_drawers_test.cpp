// The centred text labels by width, the value's ratings and scale, what the
// value and message drawers leave out, the two texts of the record label,
// the card, and a label's quad as the RDP model sees it.
#include <gtest/gtest.h>

#include <vector>

#include "drawer_fixture.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/element_drawers.h"
#include "game/rom_data.h"
#include "testsupport/rdp_model.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::write;
using xlate::test::regs;

constexpr uint32_t kMessageLoader = 0x80095718;
constexpr uint32_t kNumberLoader = 0x800B7E70;
constexpr uint32_t kText = 0x80300000;

using LabelDrawers = DrawerFixture;

// The corners lie around x = -3, as (-47 + 41) / 2 shows. Widths 128 and 300 give the same
// corners, but s still runs to 32 times the full width, 9600 for 300, so the whole text is
// squeezed into the quad. Width 0 puts both sides on -3.
TEST_F(LabelDrawers, LabelsAreCentredOnMinusThreeAndSqueezedFrom128Texels) {
    struct Case {
        int16_t width, left, right;
    };
    for (const Case& c : {Case{127, -47, 41}, Case{128, -48, 41}, Case{300, -48, 41}, Case{0, -3, -3}}) {
        SCOPED_TRACE(c.width);
        reset();
        box(c.width);
        // The routine that makes the text image returns the box prepared with this case's width,
        // which is where the drawer reads its size.
        answer({0x800B65E4}, kDrawerBox);
        run(0x8009B438, regs(kDrawerCell, kDrawerElement, kText, 0x10000));
        ASSERT_EQ(trace().size(), 1u);
        EXPECT_EQ(trace()[0].a0, kText);
        EXPECT_EQ(trace()[0].a1, 8u);
        // Texture coordinates have five fraction bits, so one texel is 32. The t values 32 and 416
        // below are rows 1 and 13.
        const auto s = static_cast<int16_t>(32 * c.width);
        EXPECT_EQ(pool_vertices(), (std::vector<Vertex>{{c.left, -6, 0, 0, 32, 0xFFFFFFFF},
                                                        {c.right, -6, 0, s, 32, 0xFFFFFFFF},
                                                        {c.left, 6, 0, 0, 416, 0xFFFFFFFF},
                                                        {c.right, 6, 0, s, 416, 0xFFFFFFFF}}));
        const auto cmds = commands();
        // Stops the test before the copy of the first ten commands could run past the end of the
        // list.
        ASSERT_GE(cmds.size(), 10u);
        const std::vector<dl::CommandWords> head(cmds.begin(), cmds.begin() + 10);
        // The first four commands draw the backing from vertices 0 to 3, the next four set the
        // text's colours. 0x0408103F then loads four vertices from slot 4 on, which keeps the
        // backing's corners in place.
        EXPECT_EQ(head, (std::vector<dl::CommandWords>{{0xE7000000, 0},
                                                       {0xFA000000, 0x6464644B},
                                                       {0xFC51FEA3, 0x44FE773B},
                                                       {0xB1020604, 0x00020400},
                                                       {0xE7000000, 0},
                                                       {0xFA000000, 0xC8C8C896},
                                                       {0xE7000000, 0},
                                                       {0xFC5196A3, 0x112CFE7F},
                                                       {0x0408103F, kPoolStart & 0x1FFFFFFF},
                                                       dl::call_list(rom::kTextPaletteSetup.address & 0x1FFFFFFF)}));
        // The bytes are twice the vertex slots: 0A, 0E, 0C are 5, 7, 6 and 0A, 0C, 08 are 5, 6, 4,
        // the label's own four vertices.
        EXPECT_EQ(cmds.back(), (dl::CommandWords{0xB10A0E0C, 0x000A0C08}));
        const auto walk = walked();
        EXPECT_TRUE(walk.ok()) << walk.error;
    }
}

TEST_F(LabelDrawers, NameLabelsShowTheSidesNameAndAMissingTextDrawsOnlyTheBacking) {
    // The name's text with creation flags 8; with no text image only the
    // backing and the colours are drawn, no vertex and no texture.
    answer({kImageGetter}, 0);
    on_call(0x800A5C28, [](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(kText + 0x40); });
    element(0x1203);
    run(0x8009B94C, regs(kDrawerCell, kDrawerElement));
    ASSERT_EQ(trace().size(), 2u);
    // The 3 is the low end of the element's type 0x1203, passed on to the name routine; the text
    // it returns goes to the image getter.
    EXPECT_EQ(trace()[0].a0, 3u);
    EXPECT_EQ(trace()[1].address, kImageGetter);
    EXPECT_EQ(trace()[1].a0, kText + 0x40);
    EXPECT_EQ(trace()[1].a1, 8u);
    // These are as many commands as a full label has before its vertex load.
    EXPECT_EQ(commands().size(), 8u);
    EXPECT_EQ(pool_used(), 0u);
}

TEST_F(LabelDrawers, TheValueShowsItsScaledNumberAndRatingOrNothing) {
    // The last digit of the element's type is the index into this table of halfwords: 0x6704 reads
    // entry 4 and 0x6702 entry 2.
    ram.set_u16(rom::kValueMessages.address + 2 * 4, 590);
    ram.set_u16(rom::kValueMessages.address + 2 * 2, 592);
    ram.set_u16(rom::kValueFactors.address + 2 * 1, 30);
    ram.set_u16(rom::kValueFactors.address + 2 * 2, 45);
    struct Case {
        uint16_t value;
        uint8_t option;
        uint32_t shown, rating;
    };
    // The values stand on both sides of the rating bounds: 240, 273 and 294 are the first of
    // ratings 578, 579 and 580. The scene option picks the factor, counted in thirtieths: 100 with
    // factor 30 stays 100, and with factor 45 it is 100 * 45 / 30 = 150.
    const Case cases[] = {{239, 1, 239, 577}, {240, 1, 240, 578}, {272, 1, 272, 578}, {273, 1, 273, 579},
                          {293, 1, 293, 579}, {294, 1, 294, 580}, {100, 1, 100, 577}, {100, 2, 150, 577}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        reset();
        answer({kMessageLoader, kNumberLoader}, 0);
        write(ram, engine::kMatchRules.address, engine::MatchRules::scene_option, c.option);
        element(0x6704, c.value);
        run(0x8009CB70, regs(kDrawerCell, kDrawerElement));
        // The order of the loads is fixed too: the caption, the number, then the rating's message.
        EXPECT_EQ(loads(), (std::vector<std::array<uint32_t, 3>>{{kMessageLoader, 590, 8},
                                                                 {kNumberLoader, c.shown, 0x80000018},
                                                                 {kMessageLoader, c.rating, 0x80000008}}));
    }
    // No value, or a negative slot offset on the other entries: nothing.
    reset();
    element(0x6704, 0x8000);
    run(0x8009CB70, regs(kDrawerCell, kDrawerElement));
    EXPECT_TRUE(written().empty());
    reset();
    element(0x6702);
    write(ram, kDrawerElement, ScreenElement::slot_offset, int16_t{-1});
    run(0x8009CB70, regs(kDrawerCell, kDrawerElement));
    EXPECT_TRUE(written().empty());
    reset();
    answer({kMessageLoader, kNumberLoader}, 0);
    element(0x6702);
    // Entries other than 4 show the slot offset itself, here 7, without a factor and without a
    // rating.
    write(ram, kDrawerElement, ScreenElement::slot_offset, int16_t{7});
    run(0x8009CB70, regs(kDrawerCell, kDrawerElement));
    EXPECT_EQ(loads(),
              (std::vector<std::array<uint32_t, 3>>{{kMessageLoader, 592, 264}, {kNumberLoader, 7, 0x80000198}}));
}

TEST_F(LabelDrawers, MessagesFitQuadZeroToTheirTextAndTheCardFillsFourQuads) {
    // Entry 3 belongs to the element type 0x7203 used below.
    ram.set_u16(rom::kMessagePictures.address + 2 * 3, 700);
    answer({kMessageLoader}, 0);
    element(0x7203);
    run(0x8009D3C4, regs(kDrawerCell, kDrawerElement));
    EXPECT_EQ(loads(), (std::vector<std::array<uint32_t, 3>>{{kMessageLoader, 700, 8}}));
    EXPECT_EQ(commands().size(), 7u);

    reset();
    box(40, 64, 12);
    answer({kMessageLoader}, kDrawerBox);
    // Only the low 16 bits are the message's number, so 0x10000 + 700 loads message 700.
    run(0x8009D2C0, regs(kDrawerCell, 0x10000 + 700));
    EXPECT_EQ(loads(), (std::vector<std::array<uint32_t, 3>>{{kMessageLoader, 700, 8}}));
    // The answered loader leaves a no-op with its address as a mark. The four 0xB214 commands then
    // rewrite the texture coordinates of vertices 0 to 3, with s in the high half and t in the
    // low: 40 texels are 1280 and 12 rows are 384. The quad's positions are not touched.
    EXPECT_EQ(commands(), (std::vector<dl::CommandWords>{{dl::command(dl::kSpNoop), kMessageLoader},
                                                         {0xB2140000, 0},
                                                         {0xB2140002, 1280u << 16},
                                                         {0xB2140004, 384},
                                                         {0xB2140006, 1280u << 16 | 384},
                                                         {0xB1020604, 0x00020400}}));
    // A message without a text image leaves what its loader appended.
    reset();
    answer({kMessageLoader}, 0);
    run(0x8009D2C0, regs(kDrawerCell, 700));
    EXPECT_EQ(commands().size(), 1u);

    reset();
    // Type 0x7305 selects entry 5 in both card tables; the messages are halfwords and the numbers
    // single bytes.
    ram.set_u16(rom::kCardMessages.address + 2 * 5, 710);
    ram.set_u8(rom::kCardNumbers.address + 5, 42);
    answer({kMessageLoader, kNumberLoader, 0x800B7A24}, 0);
    element(0x7305, 1234);
    run(0x8009E374, regs(kDrawerCell, kDrawerElement));
    // The element's value 1234 is drawn second, and the table's own number 42 comes last, after
    // the caption.
    EXPECT_EQ(loads(), (std::vector<std::array<uint32_t, 3>>{{kMessageLoader, 710, 8},
                                                             {kNumberLoader, 1234, 0x80000018},
                                                             {0x800B7A24, rom::kCardCaption.address, 0x80000008},
                                                             {kNumberLoader, 42, 0x80000018}}));
    const auto card = commands();
    EXPECT_EQ(card[1], dl::call_list(0x000CEDF0));
    // Halved, the bytes name slots 13, 15, 14 and 13, 14, 12, so the list ends on the fourth quad,
    // slots 12 to 15.
    EXPECT_EQ(card.back(), (dl::CommandWords{0xB11A1E1C, 0x001A1C18}));
}

// Rows 1 to 13 of the text's texels on the label's quad, as the RDP loads them.
TEST_F(LabelDrawers, TheLabelQuadShowsItsTextImagesTexels) {
    box(64, 64, 14);
    // Two texels share a byte, so a row of 64 takes 32 bytes and the 14 rows take 448.
    for (uint32_t i = 0; i < 64 / 2 * 14; i++) {
        // Neighbouring bytes and neighbouring rows differ, so a load that is off by a byte or a
        // row shows in the comparison.
        ram.set_u8(kDrawerTexels + i, static_cast<uint8_t>(i * 7 + 3));
    }
    answer({0x800B65E4}, kDrawerBox);
    run(0x8009B438, regs(kDrawerCell, kDrawerElement, kText, 0));
    const auto walk = walked();
    ASSERT_TRUE(walk.ok()) << walk.error;
    // The memory the list refers to: the texels, a palette of 16 two-byte colours, the vertex pool
    // and the palette's setup list.
    xlate::test::RdpModel model(ram, {{kDrawerTexels, 64 / 2 * 14},
                                      {rom::kTextPalette.address, 32},
                                      {kPool, kPoolBytes},
                                      {rom::kTextPaletteSetup.address, 8}});
    const auto run = model.run(walk.commands);
    ASSERT_TRUE(run.ok()) << run.error;
    const auto& triangles = model.triangles();
    ASSERT_EQ(triangles.size(), 4u);
    // Triangles 0 and 1 are the backing, so 2 is the first of the label. Its corners come in the
    // order of slots 5, 7, 6.
    const auto& [right_top, right_bottom, left_bottom] = triangles[2].vertices;
    EXPECT_EQ(triangles[2].slots, (std::array<uint32_t, 3>{5, 7, 6}));
    EXPECT_EQ(left_bottom.s, 0);
    EXPECT_EQ(right_top.s, 64 * 32);
    EXPECT_EQ(right_top.t, 32);
    EXPECT_EQ(right_bottom.t, 13 * 32);
    const auto& tile = model.tile(0);
    // Tile sizes have two fraction bits and name the last texel, not the count: 63 gives 252 and
    // 13 gives 52.
    EXPECT_EQ(tile.size.lrs, 4 * 63u);
    EXPECT_EQ(tile.size.lrt, 4 * 13u);
    // The tile's line length counts 64-bit words; times 8 it is in bytes.
    const uint32_t line = tile.tile.line * 8;
    for (uint32_t row = 0; row < 14; row++) {
        for (uint32_t b = 0; b < 32; b++) {
            // In texture memory the two 32-bit halves of each 64-bit word are swapped on odd rows.
            // With a line of 32 bytes, byte 0 of row 1 is at 32 ^ 4 = 36.
            const uint32_t at = (row * line + b) ^ (row % 2 != 0 ? 4 : 0);
            EXPECT_EQ(model.tmem(at), ram.u8(kDrawerTexels + 32 * row + b)) << row << " " << b;
        }
    }
}

} // namespace
} // namespace brx::front_end::test
