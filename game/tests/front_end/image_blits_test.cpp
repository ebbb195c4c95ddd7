// The 2D primitives: lines clamped at the screen's edge, the banded blit's
// bands, chunks, overlaps, clipping and row step, the vertex blit's quads;
// and an RDP model replaying each blit of synthetic 4-bit and 8-bit images,
// pixel by pixel and triangle by triangle.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "image_fixture.h"
#include "testsupport/display_list_records.h"
#include "testsupport/rdp_model.h"

namespace brx::front_end::test {
namespace {

using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;
using xlate::test::TextureRectangleRecord;
using xlate::test::with_stack;

constexpr uint32_t kImage = 0x80150000;
constexpr uint32_t kImageBytes = 0x4000;
constexpr uint32_t kVertices = 0x800CEAE0;

template <typename R>
std::vector<R> records(const xlate::test::DisplayListWalk& walk) {
    const auto decoded = xlate::test::decode_commands(walk.commands);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    std::vector<R> out;
    for (const auto& c : decoded.commands) {
        if (const R* r = std::get_if<R>(&c.record)) {
            out.push_back(*r);
        }
    }
    return out;
}

// Texel (column, row) of the synthetic images.
uint32_t texel(uint32_t column, uint32_t row, bool large) {
    const uint32_t v = column * 3 + row * 5 + (row >> 2);
    return large ? v & 0xFF : v & 0xF;
}

class ImageBlits : public ImageFixture {
protected:
    void SetUp() override {
        ImageFixture::SetUp();
        open_list();
    }
    // An image of `stride` texels a row.
    void write_image(uint32_t stride, uint32_t rows, bool large) {
        for (uint32_t r = 0; r < rows; r++) {
            for (uint32_t c = 0; c < stride; c++) {
                const uint32_t v = texel(c, r, large);
                if (large) {
                    ram.set_u8(kImage + r * stride + c, static_cast<uint8_t>(v));
                } else {
                    const uint32_t at = kImage + (r * stride + c) / 2;
                    const uint8_t b = ram.u8(at);
                    ram.set_u8(at, static_cast<uint8_t>(c % 2 == 0 ? (b & 0x0F) | v << 4 : (b & 0xF0) | v));
                }
            }
        }
    }
    // (image, depth, x; y, stride, height, drawn width, drawn height)
    xlate::test::DisplayListWalk blit(bool large, int32_t x, int32_t y, uint32_t stride, uint32_t height,
                                      uint32_t width, uint32_t drawn) {
        open_list();
        call(func_80091208, ram,
             with_stack(regs(kCell, kImage, large ? 1 : 0, sx(static_cast<uint32_t>(x))),
                        {static_cast<uint32_t>(y), stride, height, width, drawn}));
        auto walk = close_and_walk();
        EXPECT_TRUE(walk.ok()) << walk.error;
        return walk;
    }
};

TEST_F(ImageBlits, LinesStopAtTheScreensEdge) {
    struct Line {
        uint32_t orientation;
        int32_t x, y, length;
        uint32_t w0, w1;
    };
    const Line lines[] = {
        {0, 400, 100, 200, 0xE4780194, 0x00640190},        // x2 = 480
        {0x01000001, 50, 230, 40, 0xE40CC3C0, 0x000C4398}, // x 49..51, y2 = 240
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.x);
        open_list();
        call(func_80090F30, ram, with_stack(regs(kCell, l.orientation, l.x, l.y), {static_cast<uint32_t>(l.length)}));
        EXPECT_EQ(written(), (std::vector<uint32_t>{0xE7000000, 0, 0xFCFFFFFF, 0xFFFDF6FB, l.w0, l.w1, 0xB4000000, 0,
                                                    0xB3000000, 0x04000400, 0xE7000000, 0, 0xFC5196A3, 0x112CFE7F}));
        const auto walk = close_and_walk();
        EXPECT_TRUE(walk.ok()) << walk.error;
    }
}

TEST_F(ImageBlits, ASmallFourBitBlitWritesTheGamesWords) {
    blit(false, 10, 20, 16, 8, 16, 8);
    EXPECT_EQ(written(),
              (std::vector<uint32_t>{0xFD680007, kImage,     0xF5680200, 0x07080200, 0xE6000000, 0,          0xF4000000,
                                     0x0701E01C, 0xE7000000, 0,          0xF5600200, 0x00080200, 0xF2000000, 0x0003C01C,
                                     0xE406406C, 0x00028050, 0xB4000000, 0,          0xB3000000, 0x04000400}));
}

TEST_F(ImageBlits, BandsAndChunksFollowTheirEdgeCases) {
    // Width 64 is one chunk per band, 65 two; the second loads columns 63..64.
    EXPECT_EQ(records<TextureRectangleRecord>(blit(false, 0, 0, 64, 96, 64, 96)).size(), 2u);
    const auto wide = blit(false, 0, 0, 80, 96, 65, 96);
    EXPECT_EQ(records<TextureRectangleRecord>(wide).size(), 4u);
    const auto loads = records<xlate::test::LoadTileRecord>(wide);
    ASSERT_EQ(loads.size(), 4u);
    EXPECT_EQ(loads[1].uls, 63u * 2);
    EXPECT_EQ(loads[1].lrs, 64u * 2);

    // x = -10: column 10 at screen x 0, the end still at x + W - 1.
    const auto left = records<TextureRectangleRecord>(blit(false, -10, 0, 128, 40, 100, 40));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].ulx, 0u);
    EXPECT_EQ(left[0].s, 10 * 32);
    EXPECT_EQ(left[1].ulx, 64u * 4);
    EXPECT_EQ(left[1].s, 74 * 32);
    EXPECT_EQ(left[1].lrx, 89u * 4);

    // Twice the height: DtDy 0x0200; the rectangles stop at row 240, every
    // band is still there.
    const auto tall = records<TextureRectangleRecord>(blit(false, 0, 200, 32, 96, 32, 192));
    ASSERT_EQ(tall.size(), 2u);
    for (const auto& r : tall) {
        EXPECT_EQ(r.dtdy, 0x0200);
        EXPECT_LE(r.lry, 240u * 4);
    }

    // 30 rows at 8 bits: bands from rows 0 and 24, the second loading 23..29.
    const auto eight = blit(true, 0, 0, 32, 30, 32, 30);
    const auto bands = records<TextureRectangleRecord>(eight);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[1].t, 24 * 32);
    const auto rows = records<xlate::test::LoadTileRecord>(eight);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].ult, 23u * 4);
    EXPECT_EQ(rows[1].lrt, 29u * 4);
}

// Above the screen the picture starts at image row -y, placed from row 0.
TEST_F(ImageBlits, APictureAboveTheScreenStartsAtItsFirstShownRow) {
    const auto bands = records<TextureRectangleRecord>(blit(false, 0, -20, 32, 100, 32, 100));
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].t, 20 * 32);
    EXPECT_EQ(bands[0].uly, 0u);
    EXPECT_EQ(bands[1].t, 68 * 32);
    EXPECT_EQ(bands[1].uly, 48u * 4);
}

TEST_F(ImageBlits, TheRdpDrawsEveryTexelOfTheBandedBlitsWhereItBelongs) {
    struct Case {
        bool large;
        int32_t x, y;
        uint32_t stride, height, width, drawn;
    };
    const Case cases[] = {
        {false, 30, 12, 144, 100, 130, 100}, // three chunks, three bands
        {true, -6, 40, 72, 30, 70, 60},      // clipped at the left, twice as tall
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.large ? "8-bit" : "4-bit");
        write_image(c.stride, c.height, c.large);
        const auto walk = blit(c.large, c.x, c.y, c.stride, c.height, c.width, c.drawn);
        xlate::test::RdpModel model(ram, {{kImage, kImageBytes}});
        const auto run = model.run(walk.commands);
        ASSERT_TRUE(run.ok()) << run.error;
        const uint32_t scale = c.drawn / c.height;
        const auto right = static_cast<uint32_t>(c.x + static_cast<int32_t>(c.width) - 1);
        const auto bottom = static_cast<uint32_t>(c.y) + (c.height - 1) * scale;
        const auto first_x = static_cast<uint32_t>(std::max(c.x, 0));
        const uint32_t first_column = c.x < 0 ? static_cast<uint32_t>(-c.x) : 0;
        for (uint32_t py = static_cast<uint32_t>(c.y); py < bottom; py++) {
            for (uint32_t px = first_x; px < right; px++) {
                // A 4-bit chunk loads from the byte that holds its first
                // loaded column; when that column is odd, the game's words
                // show each texel of the chunk one column to the right.
                const uint32_t loaded = std::max(first_column + (px - first_x) / 64 * 64, 1u) - 1;
                const uint32_t shift = !c.large && loaded % 2 == 1 ? 1 : 0;
                const uint32_t column = static_cast<uint32_t>(static_cast<int32_t>(px) - c.x) - shift;
                const uint32_t row = (py - static_cast<uint32_t>(c.y)) / scale;
                ASSERT_EQ(model.canvas().at(px, py).texel, texel(column, row, c.large))
                    << px << ", " << py << "\n"
                    << model.canvas().texel_rows(px > 8 ? px - 8 : 0, py > 2 ? py - 2 : 0, 16, 4);
            }
        }
    }
}

TEST_F(ImageBlits, TheVertexBlitsTrianglesCoverTheScaledRectangle) {
    write_image(112, 60, false);
    ram.fill(kVertices, 64, 0);
    call(func_8009184C, ram, with_stack(regs(kCell, kImage, 20, 30), {100, 60, 200, 90, 112}));
    const auto walk = close_and_walk({.vertex_blocks = {{kVertices, 64}}});
    ASSERT_TRUE(walk.ok()) << walk.error;
    const auto words = walk.words_at_depth(1);
    ASSERT_GE(words.size(), 2u);
    EXPECT_EQ(words[0], 0x0400103Fu);
    EXPECT_EQ(words[1], kVertices & 0x1FFFFFFF);
    xlate::test::RdpModel model(ram, {{kImage, kImageBytes}, {kVertices, 64}});
    const auto run = model.run(walk.commands);
    ASSERT_TRUE(run.ok()) << run.error;
    // Two bands of two chunks; the quads tile 200 x 90 from (20, 30).
    ASSERT_EQ(model.triangles().size(), 8u);
    int64_t area = 0;
    for (const auto& t : model.triangles()) {
        for (const auto& v : t.vertices) {
            EXPECT_TRUE(v.screen_set);
            EXPECT_GE(v.screen_x, 20 * 4);
            EXPECT_LE(v.screen_x, 220 * 4);
            EXPECT_GE(v.screen_y, 30 * 4);
            EXPECT_LE(v.screen_y, 120 * 4);
        }
        const auto& [a, b, c] = t.vertices;
        const int64_t cross = (int64_t{b.screen_x} - a.screen_x) * (int64_t{c.screen_y} - a.screen_y) -
                              (int64_t{c.screen_x} - a.screen_x) * (int64_t{b.screen_y} - a.screen_y);
        area += cross < 0 ? -cross : cross;
    }
    EXPECT_EQ(area, int64_t{2} * (200 * 4) * (90 * 4));
    // The second chunk of the second band: columns 64..99 over x 148..220,
    // rows 48..59 over y 102..120.
    const auto& corner = model.triangles()[6];
    EXPECT_EQ(corner.slots, (std::array<uint32_t, 3>{1, 3, 2}));
    EXPECT_EQ(corner.vertices[0].screen_x, 220 * 4);
    EXPECT_EQ(corner.vertices[0].screen_y, 102 * 4);
    EXPECT_EQ(corner.vertices[0].s, 99 * 32);
    EXPECT_EQ(corner.vertices[0].t, 48 * 32);
    EXPECT_EQ(corner.vertices[2].screen_x, 148 * 4);
    EXPECT_EQ(corner.vertices[2].screen_y, 120 * 4);
    EXPECT_EQ(corner.vertices[2].s, 64 * 32);
    EXPECT_EQ(corner.vertices[2].t, 59 * 32);
}

TEST_F(ImageBlits, AZeroDrawnHeightOrUsedSizeWritesNothing) {
    const struct {
        xlate_func_t* fn;
        CallArgs args;
    } cases[] = {
        {func_80091208, with_stack(regs(kCell, kImage, 0, 10), {10, 32, 20, 32, 0})},
        {func_8009184C, with_stack(regs(kCell, kImage, 10, 10), {0, 20, 64, 40, 32})},
        {func_8009184C, with_stack(regs(kCell, kImage, 10, 10), {32, 0, 64, 40, 32})},
    };
    for (const auto& c : cases) {
        open_list();
        call(c.fn, ram, c.args);
        EXPECT_TRUE(untouched());
    }
}

} // namespace
} // namespace brx::front_end::test
