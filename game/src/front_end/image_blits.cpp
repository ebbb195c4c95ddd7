// The 2D primitives under the front end's pictures, texts and fades: a line
// two pixels thick, a banded copy of a 4-bit or 8-bit image with a vertical
// scale and clipping at the left, and a 4-bit image as scaled quads through
// four screen-space vertices. Bands and chunks keep each load within the
// 4 KB of texture memory, with one texel of overlap around it for filtering.
#include <algorithm>

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/images.h"
#include "game/rom_data.h"
#include "image_words.h"
#include "screen_lists.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

constexpr uint32_t kVertical = 0x01000001;
constexpr int32_t kScreenWidth = 480;
constexpr int32_t kScreenHeight = 240;
constexpr int32_t kChunkColumns = 64;
constexpr int32_t kSmallBandRows = 48; // 4-bit images
constexpr int32_t kLargeBandRows = 24; // 8-bit images
constexpr uint32_t kQuadSlots = 4;

constexpr dl::TileAxis kClamp = {.mode = dl::kTileClamp};

uint32_t fixed(int32_t v) {
    return static_cast<uint32_t>(v & 0x3FF) * 4;
}

dl::Tile ia_tile(uint32_t size, int32_t line, uint32_t tile) {
    return {.format = dl::kImageFormatIa,
            .size = size,
            .line = static_cast<uint32_t>(line),
            .tile = tile,
            .s = kClamp,
            .t = kClamp};
}

// Texels cf..cl of rows rf..rl of a 4-bit image, read as 8-bit IA units of
// two texels each, then rendered at 4 bits.
void put_small_chunk_load(uint8_t* rdram, uint32_t cell, uint32_t image, int32_t stride, int32_t cf, int32_t cl,
                          int32_t rf, int32_t rl) {
    const int32_t line = (((cl - cf + 1) >> 1) + 7) >> 3;
    put_command(rdram, cell,
                dl::texture_image(dl::kImageFormatIa, dl::kImageSize8, static_cast<uint32_t>(stride >> 1), image));
    put_command(rdram, cell, dl::set_tile(ia_tile(dl::kImageSize8, line, dl::kLoadingTile)));
    put_command(rdram, cell, dl::load_sync());
    put_command(rdram, cell,
                dl::load_tile(dl::kLoadingTile, static_cast<uint32_t>(cf * 2), fixed(rf), static_cast<uint32_t>(cl * 2),
                              fixed(rl)));
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, dl::set_tile(ia_tile(dl::kImageSize4, line, dl::kRenderTile)));
    put_command(rdram, cell, dl::set_tile_size(dl::kRenderTile, fixed(cf), fixed(rf), fixed(cl), fixed(rl)));
}

void put_large_chunk_load(uint8_t* rdram, uint32_t cell, uint32_t image, int32_t stride, int32_t cf, int32_t cl,
                          int32_t rf, int32_t rl) {
    const int32_t line = (cl - cf + 8) >> 3;
    put_command(rdram, cell,
                dl::texture_image(dl::kImageFormatIa, dl::kImageSize8, static_cast<uint32_t>(stride), image));
    put_command(rdram, cell, dl::set_tile(ia_tile(dl::kImageSize8, line, dl::kLoadingTile)));
    put_command(rdram, cell, dl::load_sync());
    put_command(rdram, cell,
                dl::load_tile(dl::kLoadingTile, static_cast<uint32_t>(cf * 4), static_cast<uint32_t>(rf * 4),
                              static_cast<uint32_t>(cl * 4), static_cast<uint32_t>(rl * 4)));
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, dl::set_tile(ia_tile(dl::kImageSize8, line, dl::kRenderTile)));
    put_command(rdram, cell, dl::set_tile_size(dl::kRenderTile, fixed(cf), fixed(rf), fixed(cl), fixed(rl)));
}

void put_rectangle(uint8_t* rdram, uint32_t cell, const dl::TextureRectangle& r) {
    for (const dl::CommandWords& c : dl::texture_rectangle(r)) {
        put_command(rdram, cell, c);
    }
}

struct Blit {
    uint32_t cell, image;
    bool large;
    int32_t x, y, stride, height, width;
    float scale;
    int32_t dtdy;
};

// One band of rows from r: its screen rows, then its chunks of 64 columns
// from the first column not clipped. A picture above the screen starts at
// image row -y and is placed from screen row 0 down.
void put_band(uint8_t* rdram, const Blit& b, int32_t r, int32_t first_row) {
    const int32_t rows = b.large ? kLargeBandRows : kSmallBandRows;
    const float top_y = static_cast<float>(b.y < 0 ? 0 : b.y);
    const int32_t shown = r - first_row;
    const int32_t y_top = xlate::trunc_w(static_cast<float>(shown) * b.scale + top_y);
    const float band_end = top_y + static_cast<float>(shown + rows) * b.scale;
    const float picture_end = top_y + static_cast<float>(b.height - 1 - first_row) * b.scale;
    const float y_bottom = std::min({band_end, picture_end, static_cast<float>(kScreenHeight)});
    const int32_t t = xlate::trunc_w(static_cast<float>(r) * 32.0f) & 0xFFFF;
    const int32_t rf = std::max(r - 1, 0);
    const int32_t rl = std::min(r + rows, b.height - 1);
    const int32_t c0 = b.x < 0 ? -b.x : 0;
    const int32_t right = b.x + b.width - 1;
    if (c0 >= b.width) {
        return;
    }
    for (int32_t q = c0, xc = std::max(b.x, 0);; q += kChunkColumns, xc += kChunkColumns) {
        const int32_t cf = std::max(q - 1, 0);
        const int32_t cl = std::min(q + kChunkColumns, b.width - 1);
        if (b.large) {
            put_large_chunk_load(rdram, b.cell, b.image, b.stride, cf, cl, rf, rl);
        } else {
            put_small_chunk_load(rdram, b.cell, b.image, b.stride, cf, cl, rf, rl);
        }
        const int32_t lrx = std::min({xc + kChunkColumns, right, kScreenWidth});
        put_rectangle(rdram, b.cell,
                      {.ulx = static_cast<int32_t>(fixed(xc)),
                       .uly = (y_top * 4) & 0xFFC,
                       .lrx = static_cast<int32_t>(fixed(lrx)),
                       .lry = (xlate::trunc_w(y_bottom) * 4) & 0xFFC,
                       .s = xlate::trunc_w(static_cast<float>(q) * 32.0f),
                       .t = t,
                       .dtdy = b.dtdy});
        if (q + kChunkColumns >= b.width) {
            break;
        }
    }
}

uint32_t screen_xy(float x, float y) {
    return dl::half_words(xlate::trunc_w(x * 4.0f), xlate::trunc_w(y * 4.0f));
}

struct QuadChunk {
    float left, right, top, bottom;
    int32_t q, r, last_column, last_row; // texel coordinates of the corners
};

// The chunk's corners into vertex slots 0..3 and its two triangles.
void put_quad(uint8_t* rdram, uint32_t cell, const QuadChunk& c) {
    const float xs[kQuadSlots] = {c.left, c.right, c.left, c.right};
    const float ys[kQuadSlots] = {c.top, c.top, c.bottom, c.bottom};
    const int32_t ss[kQuadSlots] = {c.q, c.last_column, c.q, c.last_column};
    const int32_t ts[kQuadSlots] = {c.r, c.r, c.last_row, c.last_row};
    for (uint32_t k = 0; k < kQuadSlots; k++) {
        put_command(rdram, cell, dl::modify_vertex(k, dl::kVertexScreenXy, screen_xy(xs[k], ys[k])));
    }
    for (uint32_t k = 0; k < kQuadSlots; k++) {
        put_command(rdram, cell, dl::modify_vertex(k, dl::kVertexTexture, dl::half_words(ss[k] * 32, ts[k] * 32)));
    }
    put_command(rdram, cell, dl::triangles({1, 3, 2}, {1, 2, 0}));
}

} // namespace

// A horizontal or vertical line two pixels thick in the primitive colour;
// the far end stops at the screen's edge.
extern "C" void func_80090F30(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const auto x = static_cast<int32_t>(arg(ctx, 2));
    const auto y = static_cast<int32_t>(arg(ctx, 3));
    const auto length = static_cast<int32_t>(stack_word(rdram, ctx, 0));
    const bool vertical = arg(ctx, 1) == kVertical;
    const int32_t x1 = vertical ? x - 1 : x;
    const int32_t x2 = std::min(vertical ? x + 1 : x + length - 1, kScreenWidth);
    const int32_t y2 = std::min(vertical ? y + length - 1 : y + 1, kScreenHeight);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kSolidCombine);
    put_rectangle(rdram, cell,
                  {.ulx = static_cast<int32_t>(fixed(x1)),
                   .uly = static_cast<int32_t>(fixed(y)),
                   .lrx = (x2 * 4) & 0xFFF,
                   .lry = static_cast<int32_t>(fixed(y2))});
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kTexturedCombine);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80090F30, 0x2D8, func_80090F30);

// Rows 0..height-1 and columns 0..drawn width-1 of an image, in bands of 48
// (4-bit) or 24 (8-bit) rows scaled to the drawn height. A drawn height of 0
// draws nothing.
extern "C" void func_80091208(uint8_t* rdram, xlate_context* ctx) {
    const auto height = static_cast<int32_t>(stack_word(rdram, ctx, 2));
    const auto drawn = static_cast<int32_t>(stack_word(rdram, ctx, 4));
    if (drawn == 0) {
        return;
    }
    const Blit b = {.cell = arg(ctx, 0),
                    .image = arg(ctx, 1),
                    .large = arg(ctx, 2) != 0,
                    .x = static_cast<int32_t>(arg(ctx, 3)),
                    .y = static_cast<int32_t>(stack_word(rdram, ctx, 0)),
                    .stride = static_cast<int32_t>(stack_word(rdram, ctx, 1)),
                    .height = height,
                    .width = static_cast<int32_t>(stack_word(rdram, ctx, 3)),
                    .scale = static_cast<float>((1.0 / static_cast<double>(height)) * static_cast<double>(drawn)),
                    .dtdy =
                        static_cast<int32_t>(
                            static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(height) << 10)) / drawn) &
                        0xFFFF};
    const int32_t rows = b.large ? kLargeBandRows : kSmallBandRows;
    const int32_t first_row = b.y < 0 ? -b.y : 0;
    for (int32_t r = first_row; r < b.height; r += rows) {
        put_band(rdram, b, r, first_row);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80091208, 0x644, func_80091208);

// The used width x height texels of a 4-bit image over drawn width x height
// pixels, two triangles per chunk of 48 rows and 64 columns. A used size of
// 0 draws nothing.
extern "C" void func_8009184C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const uint32_t image = arg(ctx, 1);
    const auto x = static_cast<int32_t>(arg(ctx, 2));
    const auto y = static_cast<int32_t>(arg(ctx, 3));
    const auto used_w = static_cast<int32_t>(stack_word(rdram, ctx, 0));
    const auto used_h = static_cast<int32_t>(stack_word(rdram, ctx, 1));
    const auto drawn_w = static_cast<int32_t>(stack_word(rdram, ctx, 2));
    const auto drawn_h = static_cast<int32_t>(stack_word(rdram, ctx, 3));
    const auto stride = static_cast<int32_t>(stack_word(rdram, ctx, 4));
    if (used_w == 0 || used_h == 0) {
        return;
    }
    const auto sx = static_cast<float>(static_cast<double>(drawn_w) / static_cast<double>(used_w));
    const auto sy = static_cast<float>(static_cast<double>(drawn_h) / static_cast<double>(used_h));
    put_command(rdram, cell, {dl::vertex_load(0, kQuadSlots), physical(rdram, ctx, rom::kBlitVertices.address)});
    for (int32_t r = 0; used_w >= 1 && r < used_h; r += kSmallBandRows) {
        const float top = static_cast<float>(y) + static_cast<float>(r) * sy;
        const float bottom = std::min(static_cast<float>(y) + static_cast<float>(r + kSmallBandRows) * sy,
                                      static_cast<float>(y + drawn_h));
        const int32_t rf = std::max(r - 1, 0);
        const int32_t rl = std::min(r + kSmallBandRows + 1, used_h - 1);
        for (int32_t q = 0; q < used_w; q += kChunkColumns) {
            const float left = static_cast<float>(x) + static_cast<float>(q) * sx;
            const float right = std::min(static_cast<float>(x) + static_cast<float>(q + kChunkColumns) * sx,
                                         static_cast<float>(x + drawn_w));
            put_command(rdram, cell, dl::pipe_sync());
            put_small_chunk_load(rdram, cell, image, stride, std::max(q - 1, 0),
                                 std::min(q + kChunkColumns + 1, used_w - 1), rf, rl);
            put_quad(rdram, cell,
                     {left, right, top, bottom, q, r, std::min(q + kChunkColumns, used_w - 1),
                      std::min(r + kSmallBandRows, used_h - 1)});
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009184C, 0x554, func_8009184C);
