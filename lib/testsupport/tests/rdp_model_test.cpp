// The RDP model that later tests draw against, on lists written by hand from
// the bit layouts: a 4-bit and an 8-bit rectangle put the texels and palette
// colours expected on the expected pixels, tiles fold coordinates by mask,
// mirror and clamp, triangles keep their vertex slots, and each kind of fault
// stops the run with a message naming it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testsupport/display_list_records.h"
#include "testsupport/rdp_model.h"
#include "testsupport/rdram_fixture.h"

namespace xlate::test {
namespace {

using ::testing::HasSubstr;

constexpr uint32_t kPalette16 = 0x80200000;
constexpr uint32_t kTexels4 = 0x80201000; // 16 x 4, 4-bit
constexpr uint32_t kPalette256 = 0x80210000;
constexpr uint32_t kTexels8 = 0x80211000;   // 20 x 6, 8-bit
constexpr uint32_t kTexels4x4 = 0x80212000; // 4 x 4, 8-bit
constexpr uint32_t kVertices = 0x80220000;
const std::vector<RdramSpan> kReadable = {{0x80200000, 0x30000}};

uint16_t colour_of(uint32_t index) {
    return static_cast<uint16_t>(0x8001 | index << 1);
}
uint32_t texel4(uint32_t x, uint32_t y) {
    return (x + 3 * y) & 0xF;
}
uint32_t texel8(uint32_t x, uint32_t y) {
    return 20 * y + x;
}

class Model : public ::testing::Test {
protected:
    void SetUp() override {
        for (uint32_t i = 0; i < 256; i++) {
            rdram.set_u16(kPalette16 + 2 * i, colour_of(i));
            rdram.set_u16(kPalette256 + 2 * i, colour_of(i));
        }
        for (uint32_t y = 0; y < 4; y++) {
            for (uint32_t b = 0; b < 8; b++) {
                rdram.set_u8(kTexels4 + 8 * y + b, static_cast<uint8_t>(texel4(2 * b, y) << 4 | texel4(2 * b + 1, y)));
            }
        }
        for (uint32_t y = 0; y < 6; y++) {
            for (uint32_t x = 0; x < 20; x++) {
                rdram.set_u8(kTexels8 + 20 * y + x, static_cast<uint8_t>(texel8(x, y)));
            }
        }
        for (uint32_t i = 0; i < 16; i++) {
            rdram.set_u8(kTexels4x4 + i, static_cast<uint8_t>(16 * (i / 4) + i % 4));
        }
        for (uint32_t v = 0; v < 4; v++) {
            rdram.set_words(kVertices + 16 * v, {(10 * v) << 16 | 20 * v, 0, 0, 0xFF0000FF});
        }
    }

    RdpRun run(const std::vector<uint32_t>& words) { return model.run(commands_of(words)); }

    Rdram rdram;
    RdpModel model{rdram, kReadable};
};

TEST_F(Model, BlockLoadedFourBitRectanglePutsItsTexelsAndColoursOnItsPixels) {
    const RdpRun r = run({
        0xBA000E02, 0x00008000, // palette look-up on: 2 at bits 14..15
        0xFD100000, 0x00200000, // palette image: RGBA 16-bit, width 1
        0xF5000100, 0x07000000, // tile 7 at TMEM word 256
        0xF0000000, 0x0703C000, // 16 colours: entries 0..15 (15 x 4 at bit 12)
        0xFD500000, 0x00201000, // texels: CI 16-bit, width 1
        0xF5500000, 0x07000000, // tile 7 at TMEM word 0
        0xF3000000, 0x0700F800, // 16 units of 16 bits (32 bytes), dxt 0x800: a row a word
        0xF5400200, 0x00000000, // tile 0: CI 4-bit, line 1
        0xF2000000, 0x0003C00C, // tile 0 size (0, 0)..(15, 3)
        0xE41D00D8, 0x001900C8, // (100, 50)..(116, 54)
        0xB4000000, 0x00000000, // S 0, T 0
        0xB3000000, 0x04000400, // one texel a pixel
        0xBA000E02, 0x00000000, // look-up off
        0xE41D0100, 0x001900F0, // (100, 60)..(116, 64)
        0xB4000000, 0x00000000, 0xB3000000, 0x04000400,
    });
    ASSERT_TRUE(r.ok()) << r.error;
    const TexelCanvas& c = model.canvas();
    for (uint32_t y = 0; y < 4; y++) {
        for (uint32_t x = 0; x < 16; x++) {
            const CanvasPixel& looked_up = c.at(100 + x, 50 + y);
            ASSERT_EQ(looked_up.count, 1u) << x << ", " << y;
            EXPECT_EQ(looked_up.texel, texel4(x, y)) << x << ", " << y << "\n" << c.texel_rows(98, 49, 20, 6);
            EXPECT_TRUE(looked_up.paletted);
            EXPECT_EQ(looked_up.colour, colour_of(texel4(x, y)));
            const CanvasPixel& plain = c.at(100 + x, 60 + y);
            EXPECT_EQ(plain.texel, texel4(x, y)) << x << ", " << y;
            EXPECT_FALSE(plain.paletted);
        }
    }
    // The lower and right edges stay out, and nothing left of the corner.
    EXPECT_EQ(c.at(116, 50).count, 0u);
    EXPECT_EQ(c.at(100, 54).count, 0u);
    EXPECT_EQ(c.at(99, 50).count, 0u);
}

TEST_F(Model, TileLoadedEightBitRectangleScaledTwiceInHeight) {
    const RdpRun r = run({
        0xBA000E02, 0x00008000, // palette look-up on
        0xFD100000, 0x00210000, // palette image
        0xF5000100, 0x07000000, // tile 7 at TMEM word 256
        0xF0000000, 0x073FC000, // 256 colours (255 x 4 at bit 12)
        0xFD480013, 0x00211000, // texels: CI 8-bit, width 20
        0xF5480400, 0x07000000, // tile 7: CI 8-bit, line 2
        0xF4008004, 0x07034010, // columns 2..13, rows 1..4 (x 4 in 10.2)
        0xF5480400, 0x00000000, // tile 0: CI 8-bit, line 2
        0xF2008004, 0x00034010, // tile 0 size (2, 1)..(13, 4)
        0xE43501B0, 0x00320190, // (200, 100)..(212, 108)
        0xB4000000, 0x00400020, // S 2.0, T 1.0 (s10.5)
        0xB3000000, 0x04000200, // DsDx 1.0, DtDy 0.5
    });
    ASSERT_TRUE(r.ok()) << r.error;
    const TexelCanvas& c = model.canvas();
    for (uint32_t j = 0; j < 8; j++) {
        for (uint32_t i = 0; i < 12; i++) {
            const CanvasPixel& p = c.at(200 + i, 100 + j);
            const uint32_t expected = texel8(2 + i, 1 + j / 2);
            ASSERT_EQ(p.count, 1u) << i << ", " << j;
            EXPECT_EQ(p.texel, expected) << i << ", " << j << "\n" << c.texel_rows(199, 99, 14, 10);
            EXPECT_EQ(p.colour, colour_of(expected)) << i << ", " << j;
        }
    }
    EXPECT_EQ(c.at(212, 100).count, 0u);
    EXPECT_EQ(c.at(200, 108).count, 0u);
    EXPECT_EQ(model.palette_colour(255), colour_of(255));
}

TEST_F(Model, TileMaskMirrorAndClampFoldTheTexelCoordinates) {
    const RdpRun r = run({
        0xFD480003, 0x00212000,                         // CI 8-bit, width 4
        0xF5480200, 0x07000000,                         // tile 7, line 1
        0xF4000000, 0x0700C00C,                         // (0, 0)..(3, 3)
        0xF5480200, 0x00048020,                         // tile 0: t mirrored under mask 2, s wrapped under mask 2
        0xF2000000, 0x0000C00C, 0xE4020020, 0x00000000, // (0, 0)..(8, 8)
        0xB4000000, 0x00000000, 0xB3000000, 0x04000400, 0xF5480200, 0x01080200, // tile 1: clamped in s and t
        0xF2000000, 0x0100C00C, 0xE4070020, 0x01050000,                         // tile 1, (20, 0)..(28, 8)
        0xB4000000, 0x00000000, 0xB3000000, 0x04000400,
    });
    ASSERT_TRUE(r.ok()) << r.error;
    const TexelCanvas& c = model.canvas();
    for (uint32_t y = 0; y < 8; y++) {
        for (uint32_t x = 0; x < 8; x++) {
            const uint32_t mirrored = y < 4 ? y : 7 - y;
            EXPECT_EQ(c.at(x, y).texel, 16 * mirrored + x % 4) << x << ", " << y << "\n" << c.texel_rows(0, 0, 8, 8);
            EXPECT_EQ(c.at(20 + x, y).texel, 16 * std::min(y, 3u) + std::min(x, 3u)) << x << ", " << y << "\n"
                                                                                     << c.texel_rows(20, 0, 8, 8);
        }
    }
}

TEST_F(Model, TrianglesKeepTheirSlotsAndTheChangedVertices) {
    const RdpRun r = run({
        0x0400103F, 0x00220000, // 4 vertices into slots 0..3
        0xB2180002, 0x01900020, // slot 1 screen position (100, 8) in 10.2
        0xB1020604, 0x00020400, // triangles (1, 3, 2) and (1, 2, 0)
    });
    ASSERT_TRUE(r.ok()) << r.error;
    const std::vector<ModelTriangle>& t = model.triangles();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].slots, (std::array<uint32_t, 3>{1, 3, 2}));
    EXPECT_EQ(t[1].slots, (std::array<uint32_t, 3>{1, 2, 0}));
    EXPECT_TRUE(t[0].vertices[0].screen_set);
    EXPECT_EQ(t[0].vertices[0].screen_x, 400);
    EXPECT_EQ(t[0].vertices[0].screen_y, 32);
    EXPECT_EQ(t[0].vertices[1].x, 30);
    EXPECT_EQ(t[0].vertices[1].y, 60);
    EXPECT_EQ(t[0].vertices[1].address, 0x00220030u);
    EXPECT_FALSE(t[1].vertices[2].screen_set);
}

TEST_F(Model, FaultsStopTheRunWithTheirMessage) {
    const struct {
        const char* what;
        std::vector<uint32_t> words;
        const char* message;
    } cases[] = {
        {"a rectangle without its halves", {0xE41D00D8, 0x001900C8, 0xE7000000, 0}, "without its RDP halves"},
        {"an unknown command", {0xE7000000, 0, 0x07000000, 0}, "not a command of this microcode"},
        {"a triangle above the loaded slots",
         {0x0400103F, 0x00220000, 0xBF000000, 0x0000040A}, // slots 0, 2, 5
         "triangle (0, 2, 5) on vertex slot 5, above the 4 slots the vertex loads filled"},
        {"a block load past texture memory",
         {0xFD500000, 0x00201000, 0xF55001F0, 0x07000000, // tile 7 at TMEM word 496
          0xF3000000, 0x070FF800},                        // 256 units: 64 words
         "block load of 64 words at TMEM word 496 runs past the 4 KiB of texture memory"},
        {"a palette in the lower half",
         {0xFD100000, 0x00200000, 0xF5000000, 0x07000000, 0xF0000000, 0x0703C000},
         "below the upper half that palettes take"},
        {"a load outside the given RDRAM",
         {0xFD500000, 0x00300000, 0xF5500000, 0x07000000, 0xF3000000, 0x0700F800},
         "outside the RDRAM the test gave"},
    };
    for (const auto& c : cases) {
        RdpModel fresh(rdram, kReadable);
        const RdpRun r = fresh.run(commands_of(c.words));
        EXPECT_THAT(r.error, HasSubstr(c.message)) << c.what;
    }
}

TEST(DisplayListRecords, TextNamesEachCommandWithItsFields) {
    const struct {
        uint32_t w0, w1;
        const char* text;
    } cases[] = {
        {0xF5480400, 0x07080200,
         "G_SETTILE tile 7 CI 8-bit line 2 tmem 0x000 palette 0 s(mode 2 mask 0 shift 0) t(mode 2 mask 0 shift 0)"},
        {0xFD480013, 0x00211000, "G_SETTIMG CI 8-bit width 20 at 0x00211000"},
        {0xF4008004, 0x07034010, "G_LOADTILE tile 7 (2, 1)..(13, 4)"},
        {0xF3000000, 0x077FF100, "G_LOADBLOCK tile 7 texels 0..2047 from row 0 dxt 0x100"},
        {0xF0000000, 0x073FC000, "G_LOADTLUT tile 7 entries 0..255"},
        {0xED000002, 0x00780321, "G_SETSCISSOR mode 0 (0, 0.5)..(480, 200.25)"},
        {0xFCFFFFFF, 0xFFFDF6FB,
         "G_SETCOMBINE [(15 - 15) x 31 + 3, alpha (7 - 7) x 7 + 3] [(15 - 15) x 31 + 3, alpha (7 - 7) x 7 + 3]"},
        {0xB2140006, 0x08000020, "G_MODIFYVTX slot 3 place 0x14 = 0x08000020"},
        {0xB10A0E0C, 0x000A0C08, "G_TRI2 (5, 7, 6) (5, 6, 4)"},
        {0xB7000000, 0x00012000, "G_SETGEOMETRYMODE 0x00012000"},
    };
    for (const auto& c : cases) {
        const DecodedList decoded = decode_commands(commands_of({c.w0, c.w1}));
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        ASSERT_EQ(decoded.commands.size(), 1u);
        EXPECT_EQ(text(decoded.commands[0].record), c.text);
    }
    const DecodedList rectangle =
        decode_commands(commands_of({0xE41D00D8, 0x001900C8, 0xB4000000, 0xFFF00040, 0xB3000000, 0x04000200}));
    ASSERT_EQ(rectangle.commands.size(), 1u);
    EXPECT_EQ(text(rectangle.commands[0].record),
              "G_TEXRECT tile 0 (100, 50)..(116, 54) s -16 t 64 dsdx 0x0400 dtdy 0x0200");
}

} // namespace
} // namespace xlate::test
