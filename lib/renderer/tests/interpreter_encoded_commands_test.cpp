// The display-list encoders' words read back by the renderer's own F3DEX
// table: what the game writes with display_list/commands.h is what the
// interpreter takes from it, field by field.
#include <gtest/gtest.h>

#include "display_list/commands.h"
#include "interpreter_tables_fixture.h"

namespace Glint::test {
namespace {

namespace dl = display_list;

constexpr uint32_t kVerticesAt = 0x21000;
constexpr uint32_t kColorImageAt = 0x100000;

// Feeds the encoders' words to the interpreter one command at a time, with the F3DEX table active,
// and lets the tests look at the state that results. The last test writes a complete list into
// memory instead.
class EncodedCommands : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        // The end command comes from the encoders as well, and is in place before the fixture
        // starts.
        endList = dl::command(dl::kEndList);
        start(kSecondText, kSecondData, GBIFamily::F3DEX);
    }
    // This hides the base's run, which takes two separate words. Tests that pass raw words
    // therefore have to name TablesFixture::run.
    void run(dl::CommandWords c) { TablesFixture::run(c.w0, c.w1); }
    DrawData& data() { return state.recordingWorkload().drawData; }
};

TEST_F(EncodedCommands, TextureImageTileAndTileSizeReadBackTheirFields) {
    // The record holds the address, format, size and width, and the width comes back as the 320
    // that was passed in.
    run(dl::texture_image(dl::kImageFormatCi, dl::kImageSize8, 320, 0x00123000));
    EXPECT_EQ(rdp().textureImage, (ImageRecord{0x00123000, 2, 1, 320}));

    // The fields get values that differ from one another, so two swapped fields would show. Line
    // (0x1F3) and tmem (0x123) are larger than 255 and would be damaged by a field of just eight
    // bits.
    run(dl::set_tile({.format = dl::kImageFormatIa,
                      .size = dl::kImageSize4,
                      .line = 0x1F3,
                      .tmem = 0x123,
                      .tile = 6,
                      .palette = 9,
                      .s = {.mode = dl::kTileClamp, .mask = 5, .shift = 11},
                      .t = {.mode = dl::kTileMirror, .mask = 7, .shift = 3}}));
    const TileDescriptor& tile = rdp().tiles[6];
    EXPECT_EQ(tile.fmt, 3);
    EXPECT_EQ(tile.siz, 0);
    EXPECT_EQ(tile.line, 0x1F3);
    EXPECT_EQ(tile.tmem, 0x123);
    EXPECT_EQ(tile.palette, 9);
    EXPECT_EQ(tile.cms, 2);
    EXPECT_EQ(tile.masks, 5);
    EXPECT_EQ(tile.shifts, 11);
    EXPECT_EQ(tile.cmt, 1);
    EXPECT_EQ(tile.maskt, 7);
    EXPECT_EQ(tile.shiftt, 3);

    // Corners are kept in quarter texels, so 5, 7, 260 and 31 read back as 20, 28, 1040 and 124.
    run(dl::set_tile_size(3, dl::fixed_10_2(5), dl::fixed_10_2(7), dl::fixed_10_2(260), dl::fixed_10_2(31)));
    EXPECT_EQ(rdp().tiles[3].uls, 20);
    EXPECT_EQ(rdp().tiles[3].ult, 28);
    EXPECT_EQ(rdp().tiles[3].lrs, 1040);
    EXPECT_EQ(rdp().tiles[3].lrt, 124);
}

TEST_F(EncodedCommands, TextureLoadsRecordTheirTileAndCorners) {
    run(dl::texture_image(dl::kImageFormatRgba, dl::kImageSize16, 32, 0x00123000));
    run(dl::set_tile({.format = dl::kImageFormatRgba, .size = dl::kImageSize16, .line = 8, .tile = 7}));
    run(dl::load_tile(7, dl::fixed_10_2(1), dl::fixed_10_2(2), dl::fixed_10_2(30), dl::fixed_10_2(31)));
    run(dl::load_block(7, 0, 0, 1023, 256));
    // Tile 7 is described anew between the loads. The earlier loads must keep the tile as it was
    // when they ran, and this one must show the new tmem.
    run(dl::set_tile({.format = dl::kImageFormatRgba, .size = dl::kImageSize4, .tmem = dl::kPaletteWord, .tile = 7}));
    run(dl::load_tlut(7, 16));
    // Tile corners are in quarter texels, such as 30 * 4 = 120, while the block's numbers are
    // taken as they are. The palette load of 16 colours ends at its last entry, (16 - 1) * 4 = 60.
    const struct {
        LoadType type;
        uint16_t uls, ult, lrs, lrt;
    } expected[] = {
        {LoadType::Tile, 4, 8, 120, 124}, {LoadType::Block, 0, 0, 1023, 256}, {LoadType::TLUT, 0, 0, 60, 0}};
    // An assert, since the loop below indexes three entries.
    ASSERT_EQ(data().loadOperations.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        const LoadOperation& load = data().loadOperations[i];
        EXPECT_EQ(load.type, expected[i].type) << i;
        EXPECT_EQ(load.tileIndex, 7) << i;
        EXPECT_EQ(load.texture, (ImageRecord{0x00123000, 0, 2, 32})) << i;
        EXPECT_EQ(load.uls, expected[i].uls) << i;
        EXPECT_EQ(load.ult, expected[i].ult) << i;
        EXPECT_EQ(load.lrs, expected[i].lrs) << i;
        EXPECT_EQ(load.lrt, expected[i].lrt) << i;
        // The copy of the tile has the load's own corner in it, so a load command also updates the
        // corners of the tile it names.
        EXPECT_EQ(load.tile.lrs, expected[i].lrs) << i;
    }
    EXPECT_EQ(data().loadOperations[2].tile.tmem, dl::kPaletteWord);
}

TEST_F(EncodedCommands, ColoursCombineScissorAndGeometryReadBack) {
    const dl::CombineCycle textured{.a = dl::kInputEnvironment,
                                    .b = dl::kInputTexel0,
                                    .c = dl::kInputPrimitive,
                                    .d = dl::kInputTexel0,
                                    .alpha_a = dl::kInputTexel0,
                                    .alpha_c = dl::kInputPrimitive};
    const dl::CommandWords combine = dl::combine(textured);
    run(combine);
    // The second command word forms the upper half of the 64-bit value and the first word the
    // lower half.
    EXPECT_EQ(rdp().combine(), uint64_t{combine.w1} << 32 | combine.w0);

    // The last two arguments arrive in the opposite order in primLOD: 64 becomes x and 16 becomes
    // y, on different scales.
    run(dl::primitive_colour(dl::rgba(255, 0, 0, 128), 16, 64));
    EXPECT_FLOAT_EQ(rdp().primColor().x, 1.0f);
    EXPECT_FLOAT_EQ(rdp().primColor().y, 0.0f);
    EXPECT_NEAR(rdp().primColor().w, 128 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(rdp().primLOD().x, 0.25f); // 64 / 256
    EXPECT_FLOAT_EQ(rdp().primLOD().y, 0.5f);  // 16 / 32
    run(dl::environment_colour(dl::rgba(0, 0, 255, 255)));
    EXPECT_FLOAT_EQ(rdp().envColor().z, 1.0f);
    EXPECT_FLOAT_EQ(rdp().envColor().x, 0.0f);

    run(dl::scissor(dl::kScissorEvenLines, dl::fixed_10_2(8), dl::fixed_10_2(16), dl::fixed_10_2(400),
                    dl::fixed_10_2(200)));
    EXPECT_EQ(rdp().scissorMode(), 2);
    // Pixels times four again: 8, 16, 400 and 200 become 32, 64, 1600 and 800.
    EXPECT_EQ(rdp().scissor(), FixedPointRect(32, 64, 1600, 800));

    // Starts from an empty mode, so that the final value comes from the two commands below and not
    // from bits set earlier. Clearing the shade bit must leave the other two, together 0x2001.
    rsp().clearGeometryMode(0xFFFFFFFF);
    run(dl::set_geometry_mode(dl::kGeometryZBuffer | dl::kGeometryShade | dl::kGeometryCullBack));
    run(dl::clear_geometry_mode(dl::kGeometryShade));
    EXPECT_EQ(rsp().geometryMode(), 0x2001u);
}

TEST_F(EncodedCommands, ModifiedVertexTakesTheTextureCoordinates) {
    writeMatrix(kMatrix);
    TablesFixture::run(0x01030040, kMatrix); // projection, load
    TablesFixture::run(0x01020040, kMatrix); // modelview, load
    // The encoder gives just the first word here; the address is passed as the second. The
    // matrices are loaded before this, so they are in place when the vertices are taken in.
    TablesFixture::run(dl::vertex_load(0, 4), kVerticesAt);
    // Coordinates are in 1/32 texel: 64 * 32 reads back as 64 and -32 as -1. The negative half
    // must not disturb the other one.
    run(dl::modify_vertex(2, dl::kVertexTexture, dl::half_words(64 * 32, -32)));
    ASSERT_GE(data().texcoords.size(), 6u);
    // Two floats a vertex, so vertex 2 starts at index 4.
    EXPECT_FLOAT_EQ(data().texcoords[4], 64.0f);
    EXPECT_FLOAT_EQ(data().texcoords[5], -1.0f);
}

TEST_F(EncodedCommands, TextureRectangleDrawsItsCornersAndCoordinates) {
    std::vector<uint32_t> words;
    auto put_words = [&](dl::CommandWords c) {
        words.push_back(c.w0);
        words.push_back(c.w1);
    };
    // The colour image and the scissor come first in the list, as the rectangle needs a target and
    // an area to be drawn in.
    put_words({dl::colour_image(dl::kImageFormatRgba, dl::kImageSize16, 320), kColorImageAt});
    put_words(dl::scissor(dl::kScissorAllLines, 0, 0, dl::fixed_10_2(320), dl::fixed_10_2(240)));
    // One rectangle takes several command words, which must follow one another in the list. The
    // step for S is left at its default, which the result shows to be one texel a pixel, and T
    // advances half a texel.
    for (const dl::CommandWords& c : dl::texture_rectangle({.ulx = dl::fixed_10_2(10),
                                     .uly = dl::fixed_10_2(20),
                                     .lrx = dl::fixed_10_2(26),
                                     .lry = dl::fixed_10_2(28),
                                     .s = 32,
                                     .t = 64,
                                     .dtdy = dl::kOneTexelPerPixel / 2})) {
        put_words(c);
    }
    put_words(dl::end_list());
    for (std::size_t i = 0; i < words.size(); i++) {
        // Written through the 0x80000000 address of the list, while the interpreter is given the
        // plain address and a host pointer to the same place.
        rdram.set_u32(0x80000000 | (kList + 4 * static_cast<uint32_t>(i)), words[i]);
    }
    interpreter.processDisplayLists(kList, rdram.base() + kList);
    // Completes what is still pending, so that the draw call is in the workload before it is
    // counted.
    state.flush();

    FramebufferPair& p = state.recordingWorkload().currentFramebufferPair();
    ASSERT_EQ(p.projectionCount, 1u);
    ASSERT_EQ(p.projections[0].drawCallCount, 1u);
    // The corners in quarter pixels: 10, 20, 26 and 28 times four.
    EXPECT_EQ(p.projections[0].drawCalls[0].rect, FixedPointRect(40, 80, 104, 112));
    // Six corners: S from 1 over 16 pixels, T from 2 over 8 pixels at half a texel each.
    ASSERT_EQ(data().rawTexcoords.size(), 12u);
    // Two triangles: top left, top right, bottom left, then bottom right, top right, bottom left.
    // S ends at 1 + 16 = 17 and T at 2 + 8 * 0.5 = 6.
    EXPECT_EQ(data().rawTexcoords, (std::vector<float>{1, 2, 17, 2, 1, 6, 17, 6, 17, 2, 1, 6}));
}

} // namespace
} // namespace Glint::test
