// The command encoders against words put together by hand from the bit
// layouts of the commands: opcode in bits 24..31 of the first word, then the
// fields at their places, cut to their widths.
#include <gtest/gtest.h>

#include <string>

#include "display_list/commands.h"
#include "testsupport/hex.h"

namespace xlate::test {
namespace {

namespace dl = display_list;

struct Case {
    const char* what;
    dl::CommandWords got;
    dl::CommandWords expected;
};

// Solid lines, textured pictures and untextured shaded quads of the front
// end, as the combiner fields give them.
constexpr dl::CombineCycle kPrimitiveOnly{.d = dl::kInputPrimitive, .alpha_d = dl::kInputPrimitive};
constexpr dl::CombineCycle kTexelUnderEnvironment{.a = dl::kInputEnvironment,
                                                  .b = dl::kInputTexel0,
                                                  .c = dl::kInputPrimitive,
                                                  .d = dl::kInputTexel0,
                                                  .alpha_a = dl::kInputTexel0,
                                                  .alpha_c = dl::kInputPrimitive};
constexpr dl::CombineCycle kShadeUnderEnvironment{.a = dl::kInputEnvironment,
                                                  .b = dl::kInputShade,
                                                  .c = dl::kInputPrimitive,
                                                  .d = dl::kInputShade,
                                                  .alpha_d = dl::kInputPrimitive};

const Case kCases[] = {
    // FD | fmt 3 << 21 (0x600000) | siz 1 << 19 (0x080000) | width - 1 = 0x7F.
    {"IA 8-bit image 128 wide",
     dl::texture_image(dl::kImageFormatIa, dl::kImageSize8, 128, 0x00123450),
     {0xFD68007F, 0x00123450}},
    // Width 0 wraps to the 12-bit field's 0xFFF; fmt 2, siz 2: 0x400000 | 0x100000.
    {"CI 16-bit image of width 0",
     dl::texture_image(dl::kImageFormatCi, dl::kImageSize16, 0, 0x80200000),
     {0xFD500FFF, 0x80200000}},
    // Palette tile: tmem 0x100 in bits 0..8; tile 7 in bits 24..26.
    {"palette tile", dl::set_tile({.tmem = dl::kPaletteWord, .tile = dl::kLoadingTile}), {0xF5000100, 0x07000000}},
    // Line 3 << 9 = 0x600; clamp (2) at bits 18 and 8: 0x080000 | 0x200.
    {"clamped load tile",
     dl::set_tile({.format = dl::kImageFormatIa,
                   .size = dl::kImageSize8,
                   .line = 3,
                   .tile = dl::kLoadingTile,
                   .s = {.mode = dl::kTileClamp},
                   .t = {.mode = dl::kTileClamp}}),
     {0xF5680600, 0x07080200}},
    // Every w1 field: palette 5 << 20, cmt 1 << 18, maskt 6 << 14, shiftt 9 << 10,
    // cms 3 << 8, masks 0xA << 4, shifts 0xB; line 0x3FF cut to 0x1FF << 9.
    {"every tile field",
     dl::set_tile({.format = dl::kImageFormatI,
                   .size = dl::kImageSize4,
                   .line = 0x3FF,
                   .tmem = 0x1FF,
                   .tile = 2,
                   .palette = 5,
                   .s = {.mode = 3, .mask = 0xA, .shift = 0xB},
                   .t = {.mode = dl::kTileMirror, .mask = 6, .shift = 9}}),
     {0xF583FFFF, 0x0255A7AB}},
    // uls 0x10 << 12, ult 0x24; tile 7, lrs 0x1FC << 12, lrt 0x5C.
    {"load tile", dl::load_tile(dl::kLoadingTile, 0x10, 0x24, 0x1FC, 0x5C), {0xF4010024, 0x071FC05C}},
    {"tile size", dl::set_tile_size(0, 0x10, 0x24, 0x1FC, 0x5C), {0xF2010024, 0x001FC05C}},
    // lrs 2047 << 12 = 0x7FF000, dxt 0x100.
    {"load block", dl::load_block(dl::kLoadingTile, 0, 0, 2047, 0x100), {0xF3000000, 0x077FF100}},
    // dxt 2048 still fits its 12 bits.
    {"load block of one-word rows", dl::load_block(dl::kLoadingTile, 0, 0, 127, 2048), {0xF3000000, 0x0707F800}},
    // Colours - 1 in 10.2 at bit 12: 15 x 4 = 0x3C, 255 x 4 = 0x3FC.
    {"16-colour palette", dl::load_tlut(dl::kLoadingTile, 16), {0xF0000000, 0x0703C000}},
    {"256-colour palette", dl::load_tlut(dl::kLoadingTile, 256), {0xF0000000, 0x073FC000}},
    // Combine words of the three front-end modes.
    {"solid combine", dl::combine(kPrimitiveOnly), {0xFCFFFFFF, 0xFFFDF6FB}},
    {"textured combine", dl::combine(kTexelUnderEnvironment), {0xFC5196A3, 0x112CFE7F}},
    {"shaded combine", dl::combine(kShadeUnderEnvironment), {0xFC51FEA3, 0x44FE773B}},
    // Two cycles: only the second cycle's colour d (texel 0) at bits 6..8 differs.
    {"two-cycle combine",
     dl::combine(kPrimitiveOnly, {.d = dl::kInputTexel0, .alpha_d = dl::kInputPrimitive}),
     {0xFCFFFFFF, 0xFFFDF67B}},
    // 480 x 4 = 0x780 at bit 12; y 40 x 4 = 0xA0 to 200 x 4 = 0x320.
    {"scissor", dl::scissor(dl::kScissorAllLines, 0, 160, 1920, 800), {0xED0000A0, 0x00780320}},
    {"odd-line scissor", dl::scissor(dl::kScissorOddLines, 4, 8, 12, 16), {0xED004008, 0x0300C010}},
    // Colour word; min level 3 << 8 and LOD fraction 0x80 in the first word.
    {"primitive colour", dl::primitive_colour(dl::rgba(0x12, 0x34, 0x56, 0x78)), {0xFA000000, 0x12345678}},
    {"primitive colour with LOD", dl::primitive_colour(0xFFFFFFFF, 3, 0x80), {0xFA000380, 0xFFFFFFFF}},
    {"environment colour", dl::environment_colour(dl::rgba(0, 0, 0, 0x1FF)), {0xFB000000, 0x000000FF}},
    {"set geometry", dl::set_geometry_mode(dl::kGeometryFog | dl::kGeometryCullBack), {0xB7000000, 0x00012000}},
    {"clear geometry", dl::clear_geometry_mode(dl::kGeometryZBuffer | dl::kGeometryShade), {0xB6000000, 0x5}},
    // Place 0x18 at bit 16, slot 3 x 2 = 6.
    {"modify screen position",
     dl::modify_vertex(3, dl::kVertexScreenXy, dl::half_words(400, -8)),
     {0xB2180006, 0x0190FFF8}},
    {"modify texture coordinates",
     dl::modify_vertex(0, dl::kVertexTexture, dl::half_words(64 * 32, 0)),
     {0xB2140000, 0x08000000}},
    // Slots times 2 in three bytes: (1, 3, 2) = 02 06 04, (1, 2, 0) = 02 04 00.
    {"two triangles", dl::triangles({1, 3, 2}, {1, 2, 0}), {0xB1020604, 0x00020400}},
    {"one triangle", dl::triangle(5, 7, 6), {0xBF000000, 0x000A0E0C}},
    {"pipe sync", dl::pipe_sync(), {0xE7000000, 0}},
    {"load sync", dl::load_sync(), {0xE6000000, 0}},
    {"tile sync", dl::tile_sync(), {0xE8000000, 0}},
    {"full sync", dl::full_sync(), {0xE9000000, 0}},
    {"end", dl::end_list(), {0xB8000000, 0}},
    {"call", dl::call_list(0x000CE9C0), {0x06000000, 0x000CE9C0}},
    {"branch", dl::branch_list(0x00100000), {0x06010000, 0x00100000}},
};

TEST(CommandEncoders, GiveTheWordsOfTheBitLayouts) {
    for (const Case& c : kCases) {
        EXPECT_EQ(c.got, c.expected) << c.what << ": " << hex(c.got.w0) << " " << hex(c.got.w1) << ", expected "
                                     << hex(c.expected.w0) << " " << hex(c.expected.w1);
    }
}

TEST(CommandEncoders, TextureRectangleCarriesItsCoordinatesInTheTwoHalves) {
    // lrx 0x780, lry 0x3C0 in the first word; tile 1, ulx 0x10, uly 0x20.
    // S -16 (0xFFF0) high, T 0x40 low; DsDx 1.0, DtDy 0.5.
    const auto words = dl::texture_rectangle(
        {.ulx = 0x10, .uly = 0x20, .lrx = 0x780, .lry = 0x3C0, .tile = 1, .s = -16, .t = 0x40, .dtdy = 0x200});
    EXPECT_EQ(words[0], (dl::CommandWords{0xE47803C0, 0x01010020}));
    EXPECT_EQ(words[1], (dl::CommandWords{0xB4000000, 0xFFF00040}));
    EXPECT_EQ(words[2], (dl::CommandWords{0xB3000000, 0x04000200}));
}

TEST(CommandEncoders, FixedPointFieldsCutToTwelveBits) {
    EXPECT_EQ(dl::fixed_10_2(479), 0x77Cu);
    EXPECT_EQ(dl::fixed_10_2(1024), 0u); // 4096 lies past the field
    EXPECT_EQ(dl::fixed_10_2(-1), 0xFFCu);
}

} // namespace
} // namespace xlate::test
