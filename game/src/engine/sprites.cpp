// Sprites, tiled texture rectangles and screen fills. An image larger than
// texture memory is drawn block by block, each block loaded with a texel of
// margin where it has a neighbour and drawn as a G_TEXRECT at its place on
// the 480 x 240 frame. Sprite lists are allocated by the first build and
// rewritten in place by every later one.
#include "game/engine/sprites.h"

#include <algorithm>
#include <cstdio>

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/file_table.h"
#include "game/engine/file_table_records.h"
#include "game/engine/heap.h"
#include "game/engine/model_records.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "game/rom_data.h"
#include "mesh_lists.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;
namespace dl = display_list;

namespace {

constexpr uint32_t kScreenWidth = 480;
constexpr uint32_t kScreenHeight = 240;

// A block's load and render tiles clamp in s and t.
constexpr dl::TileAxis kClamped{.mode = dl::kTileClamp};

constexpr uint32_t kTextureEdgeSurface = 0x0F0A7008;
constexpr uint32_t kOpaqueSurface = 0x0F0A4000;
constexpr uint32_t kTranslucentSurface = 0x00504240;
// Colour and alpha both come straight from the texel here, and from the primitive colour in
// kPrimitiveCombine, so the fill's alpha argument sets how strongly it covers the frame.
constexpr dl::CommandWords kTexelCombine = dl::combine({.d = dl::kInputTexel0, .alpha_d = dl::kInputTexel0});
constexpr dl::CommandWords kPrimitiveCombine = dl::combine({.d = dl::kInputPrimitive, .alpha_d = dl::kInputPrimitive});
// G_SETOTHERMODE_H fields: texture filter, texture LUT, perspective.
constexpr uint32_t kTextureFilter = dl::other_mode_h(12, 2);
constexpr uint32_t kBilinear = 0x00002000;
constexpr uint32_t kTextureLut = dl::other_mode_h(14, 2);
// Both sprite lists clear this field before their rectangles, which are mapped without
// perspective, and set it to kPerspectiveOn when they close, whatever it held on entry.
constexpr uint32_t kPerspective = dl::other_mode_h(19, 1);
constexpr uint32_t kPerspectiveOn = 0x00080000;

// The palette goes through the same tile descriptor that each block load sets again. That does no
// harm, because the palette stays in texture memory at kPaletteWord after its descriptor is
// rewritten.
constexpr dl::Tile kPaletteTile{.tmem = dl::kPaletteWord, .tile = dl::kLoadingTile};

// Band height times band count has to equal kScreenHeight: 8 x 30 = 240.
constexpr uint32_t kFillBandLines = 30;
constexpr uint32_t kFillBands = 8;
constexpr uint32_t kFillRight = kScreenWidth - 1;

// What each sprite list writes after its blocks.
constexpr uint32_t kIndexedClosingBytes = 4 * dl::kCommandBytes;
// The same count for func_80007EEC, which has no filter to restore: pipe sync, perspective and
// end.
constexpr uint32_t kDirectClosingBytes = 3 * dl::kCommandBytes;

// The block loop's fourteen arguments.
struct BlockLoop {
    uint32_t image, fmt, siz;
    uint32_t image_width, block_width, block_height;
    uint32_t s_start, t_start, s_end, t_end;
    float x, y;
};

// The seven commands that load one block's texels and set the render tile.
// 4-bit texels load as 8-bit ones, two to a byte.
void put_block_load(ListWriter& list, const BlockLoop& b, int32_t uls, int32_t ult, int32_t lrs, int32_t lrt) {
    uint32_t load_size = dl::kImageSize8, image_width = b.image_width, line = 0;
    switch (b.siz) {
        case 0:
            // An 8-bit load counts bytes, so a row of 4-bit texels is described as half as many
            // columns.
            image_width = b.image_width / 2;
            line = ((static_cast<uint32_t>(lrs - uls + 1) >> 1) + 7) >> 3;
            break;
        case 1:
            line = static_cast<uint32_t>(lrs - uls + 8) >> 3;
            break;
        default:
            load_size = dl::kImageSize16;
            // Rounds a row of 2-byte texels up to whole words. Columns 63 to 128 give 65 * 128 +
            // 576 = 8896, and >> 9 makes 17 words. With 26 rows, a 64 x 24 block and its margins
            // take 442 of the 512 words of texture memory, so larger blocks need this sum done
            // again.
            line = static_cast<uint32_t>((lrs - uls) * 128 + 576) >> 9;
            break;
    }
    // The sprite builders pass the image address with kKseg0 subtracted, and the exclusive-or puts
    // that bit back. A caller of func_800073D0 has its address flipped the same way.
    list.put(dl::texture_image(b.fmt, load_size, image_width, b.image ^ kKseg0));
    list.put(dl::set_tile(
        {.format = b.fmt, .size = load_size, .line = line, .tile = dl::kLoadingTile, .s = kClamped, .t = kClamped}));
    list.put(dl::load_sync());
    if (b.siz == 0) {
        // The 10.2 fields of half the columns, which is the column times 2.
        list.put(dl::load_tile(dl::kLoadingTile, static_cast<uint32_t>(uls * 2), dl::fixed_10_2(ult),
                               static_cast<uint32_t>(lrs * 2), dl::fixed_10_2(lrt)));
    } else {
        list.put(dl::load_tile(dl::kLoadingTile, dl::fixed_10_2(uls), dl::fixed_10_2(ult), dl::fixed_10_2(lrs),
                               dl::fixed_10_2(lrt)));
    }
    // The render tile may not change while earlier primitives still use it, so the pipe is
    // synchronised first.
    list.put(dl::pipe_sync());
    list.put(dl::set_tile({.format = b.fmt,
                           .size = b.siz == 0 ? dl::kImageSize4 : load_size,
                           .line = line,
                           .tile = dl::kRenderTile,
                           .s = kClamped,
                           .t = kClamped}));
    // The tile's bounds are given in image coordinates, so put_rectangle can pass s and t of the
    // whole image without rebasing them to the block.
    list.put(dl::set_tile_size(dl::kRenderTile, dl::fixed_10_2(uls), dl::fixed_10_2(ult), dl::fixed_10_2(lrs),
                               dl::fixed_10_2(lrt)));
}

// Upper-left texel in 10.5, half a texel back, as the game rounds it.
uint32_t texel_start(uint32_t s) {
    const float half_back = static_cast<float>(static_cast<double>(static_cast<int32_t>(s)) - 0.5);
    return static_cast<uint32_t>(xlate::trunc_w(half_back * 32.0f));
}

// Takes whole pixels and scales them by 4 to the 10.2 fields of the command. A block's right edge
// is the next one's left edge, so neighbours meet without a gap.
void put_rectangle(ListWriter& list, int32_t xl, int32_t yl, int32_t xh, int32_t yh, uint32_t s, uint32_t t) {
    for (const dl::CommandWords& c : dl::texture_rectangle({.ulx = 4 * xl,
                                     .uly = 4 * yl,
                                     .lrx = 4 * xh,
                                     .lry = 4 * yh,
                                     .s = static_cast<int32_t>(texel_start(s)),
                                     .t = static_cast<int32_t>(texel_start(t))})) {
        list.put(c);
    }
}

// Writes the blocks from `at` and returns the new write position. With a
// limit, a block that would pass it is not written: the loop ends there and
// `cut` is set.
uint32_t write_blocks(uint8_t* rdram, uint32_t at, const BlockLoop& b, uint32_t limit, bool& cut) {
    ListWriter list(rdram, at);
    cut = false;
    if (!(b.t_start < b.t_end)) {
        return at;
    }
    // A block is seven load commands and a three-command rectangle. For a `siz` above 2 nothing is
    // loaded, and the rectangles draw from whatever the render tile already holds. This size has
    // to follow any change to put_block_load, because the limit test relies on it.
    const uint32_t per_block = b.siz <= 2 ? kSpriteBlockBytes : 3 * dl::kCommandBytes;
    // The position is truncated to a whole pixel once and then stepped by whole blocks, so a
    // fractional x such as 10.7 starts at 10 and cannot open seams between blocks.
    const int32_t x0 = xlate::trunc_w(b.x);
    int32_t y = xlate::trunc_w(b.y);
    uint32_t t = b.t_start;
    do {
        if (b.s_start < b.s_end) {
            uint32_t s = b.s_start;
            int32_t bx = x0;
            do {
                // Tested before the block's first command, so the list never ends inside a block.
                // The return leaves both loops, dropping the remaining rows as well.
                if (limit != 0 && list.at() + per_block > limit) {
                    cut = true;
                    return list.at();
                }
                // One texel before the block where there is one, for the filter to blend across
                // the seam. With 64-wide blocks and s_end = 200, the block at s = 64 loads columns
                // 63 to 128, the first loads 0 to 64, and the last, at s = 192, loads 191 to 199.
                const int32_t uls = static_cast<int32_t>(s) - 1 <= 0 ? 0 : static_cast<int32_t>(s) - 1;
                const int32_t lrs =
                    static_cast<int32_t>(s + b.block_width < b.s_end - 1 ? s + b.block_width : b.s_end - 1);
                const int32_t ult = static_cast<int32_t>(t) - 1 <= 0 ? 0 : static_cast<int32_t>(t) - 1;
                const int32_t lrt =
                    static_cast<int32_t>(t + b.block_height < b.t_end - 1 ? t + b.block_height : b.t_end - 1);
                if (b.siz <= 2) {
                    put_block_load(list, b, uls, ult, lrs, lrt);
                }
                const int32_t bw = static_cast<int32_t>(b.block_width);
                const int32_t bh = static_cast<int32_t>(b.block_height);
                // The last block of a row or column shrinks to what is left of the image: with
                // s_end = 200, the block at s = 192 is drawn 8 pixels wide.
                int32_t xh = std::min(bx + bw, bx + static_cast<int32_t>(b.s_end - s));
                int32_t yh = std::min(y + bh, y + static_cast<int32_t>(b.t_end - t));
                // The far edges stop at the frame, at 480 and 240. Only the rectangle is
                // shortened, while the texel load keeps its full size.
                xh = xh > static_cast<int32_t>(kScreenWidth) - 1 ? static_cast<int32_t>(kScreenWidth) : xh;
                yh = yh > static_cast<int32_t>(kScreenHeight) - 1 ? static_cast<int32_t>(kScreenHeight) : yh;
                put_rectangle(list, bx, y, xh, yh, s, t);
                // `s` and `bx` must advance by the same amount, as `t` and `y` do below, to keep
                // each texel at a fixed distance from the image's corner.
                s += b.block_width;
                bx += bw;
            } while (s < b.s_end);
        }
        t += b.block_height;
        y += static_cast<int32_t>(b.block_height);
    } while (t < b.t_end);
    return list.at();
}

// A sprite list's blocks up to the room its closing commands leave; an
// image that does not fit is cut at the last whole block, with one line.
uint32_t write_sprite_blocks(uint8_t* rdram, uint32_t list, uint32_t at, uint32_t list_bytes, uint32_t closing,
                             const BlockLoop& b) {
    bool cut = false;
    const uint32_t end = write_blocks(rdram, at, b, list + list_bytes - closing, cut);
    if (cut) {
        std::fprintf(stderr,
                     "[brx][gfx] sprite list at 0x%08X is full after %u image blocks; the rest of the %ux%u image "
                     "is not drawn\n",
                     list, (end - at) / kSpriteBlockBytes, b.s_end, b.t_end);
    }
    return end;
}

// The first build's list block and node set-up; later builds reuse it.
uint32_t sprite_list(uint8_t* rdram, xlate_context* ctx, uint32_t node, uint32_t bytes, const char* routine) {
    const uint32_t held = xlate::read(rdram, node, SceneNode::display_list);
    if (held != 0) {
        return held;
    }
    const uint32_t list = block_or_exit(call(func_800007F4, rdram, ctx, bytes), routine, bytes);
    xlate::write(rdram, node, SceneNode::display_list, list);
    call(func_80001808, rdram, ctx, node, 0);
    call(func_800017AC, rdram, ctx, node);
    xlate::write(rdram, node, SceneNode::fixed, uint8_t{1});
    return list;
}

} // namespace

// Argument 0 points to a word that holds the list position. It is read, and then replaced by the
// position after the last block, so calls can be chained. No limit is passed, so the caller must
// provide enough room in the list and end it.
extern "C" void func_800073D0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cursor = arg(ctx, 0);
    BlockLoop b{};
    b.image = arg(ctx, 1);
    b.fmt = arg(ctx, 2);
    b.siz = arg(ctx, 3);
    b.image_width = stack_word(rdram, ctx, 0);
    b.block_width = stack_word(rdram, ctx, 2);
    b.block_height = stack_word(rdram, ctx, 3);
    b.s_start = stack_word(rdram, ctx, 4);
    b.t_start = stack_word(rdram, ctx, 5);
    b.s_end = stack_word(rdram, ctx, 6);
    b.t_end = stack_word(rdram, ctx, 7);
    b.x = stack_float(rdram, ctx, 8);
    b.y = stack_float(rdram, ctx, 9);
    bool cut = false;
    xlate::wr_u32(rdram, cursor, write_blocks(rdram, xlate::rd_u32(rdram, cursor), b, 0, cut));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800073D0, 0x6F0, func_800073D0);

// Colour-indexed sprite of an image pair: palette, then the image in
// 32 x 32 (8-bit) or 64 x 32 (4-bit) blocks at (x, y).
extern "C" void func_80007B58(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t pair = arg(ctx, 1);
    const float x = arg_float(ctx, 2);
    const float y = arg_float(ctx, 3);
    const StackFrame stack(ctx, 0x48);
    const uint32_t list_block = sprite_list(rdram, ctx, node, kIndexedSpriteListBytes, "func_80007B58");
    ListWriter list(rdram, list_block);
    // Without an image the node still gets a valid list, one that ends at its first command and
    // draws nothing, even if an earlier build had filled it.
    if (pair == 0) {
        list.put(dl::end_list());
        return;
    }
    const uint32_t texels =
        block_or_exit(xlate::read(rdram, pair, ImagePair::texels), "func_80007B58", ImageFileHeader::size);
    const uint32_t palette = xlate::read(rdram, pair, ImagePair::palette);
    const uint32_t b0 = xlate::read(rdram, texels, ImageFileHeader::column_end);
    const uint32_t b1 = xlate::read(rdram, texels, ImageFileHeader::rows_minus_one);
    const bool eight_bit = xlate::read(rdram, texels, ImageFileHeader::format) == kImageFormat8Bit;
    list.put(kRenderModeCommand, kTextureEdgeSurface);
    list.put(kTexelCombine);
    list.put(kTextureFilter, 0);
    list.put(kPerspective, 0);
    list.put(dl::texture_image(dl::kImageFormatRgba, dl::kImageSize16, 1, palette - kKseg0));
    list.put(dl::tile_sync());
    list.put(dl::set_tile(kPaletteTile));
    list.put(dl::load_sync());
    list.put(dl::load_tlut(dl::kLoadingTile, eight_bit ? 256 : 16));
    list.put(dl::pipe_sync());
    BlockLoop b{};
    b.image = texels + ImageFileHeader::size - kKseg0;
    b.fmt = 2;
    b.siz = eight_bit ? 1 : 0;
    b.image_width = b0 + 1;
    // Both sizes hold 32 bytes a row. With margins a block is 34 rows of 5 words, or 170 words,
    // which stays within the lower half of texture memory that colour-indexed texels may use
    // beside a palette.
    b.block_width = eight_bit ? 32 : 64;
    b.block_height = 32;
    b.s_end = b0;
    b.t_end = b1 + 1;
    b.x = x;
    b.y = y;
    // write_blocks advances a writer of its own, so `list` still points at the first block. The
    // closing commands need a new writer at the returned end.
    ListWriter tail(
        rdram, write_sprite_blocks(rdram, list_block, list.at(), kIndexedSpriteListBytes, kIndexedClosingBytes, b));
    tail.put(dl::pipe_sync());
    tail.put(kPerspective, kPerspectiveOn);
    tail.put(kTextureFilter, kBilinear);
    tail.put(dl::end_list());
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80007B58, 0x394, func_80007B58);

// 16-bit sprite of an image file the holder keeps, loaded anew when an id
// is given; 64 x 24 blocks.
extern "C" void func_80007EEC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t holder = arg(ctx, 1);
    const uint32_t id = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 2)));
    const float x = arg_float(ctx, 3);
    const float y = stack_float(rdram, ctx, 0);
    const StackFrame stack(ctx, 0x48);
    if (id != 0) {
        // The old image is handed back before the new one is allocated, so the two need not fit in
        // the heap together.
        const uint32_t old = xlate::rd_u32(rdram, holder);
        if (old != 0) {
            call(func_800008FC, rdram, ctx, old);
        }
        const uint32_t info = stack.at(0x18);
        // The file's record is fetched into the stack frame first, because its unpacked size
        // decides how large a block to allocate for the load below.
        call(func_80004D24, rdram, ctx, info, id);
        const uint32_t size = xlate::read(rdram, info, FileInfo::unpacked_size);
        const uint32_t block = block_or_exit(call(func_800007F4, rdram, ctx, size), "func_80007EEC", size);
        xlate::wr_u32(rdram, holder, block);
        call(func_80004DDC, rdram, ctx, stack.at(0x28), id, block);
    }
    const uint32_t list_block = sprite_list(rdram, ctx, node, kDirectSpriteListBytes, "func_80007EEC");
    const uint32_t image = block_or_exit(xlate::rd_u32(rdram, holder), "func_80007EEC", DirectImageHeader::size);
    ListWriter list(rdram, list_block);
    list.put(kRenderModeCommand, kOpaqueSurface);
    list.put(kTexelCombine);
    // These texels are colours and not palette indices, so the lookup is switched off. The closing
    // commands do not switch it on again.
    list.put(kTextureLut, 0);
    list.put(kPerspective, 0);
    BlockLoop b{};
    b.image = image + DirectImageHeader::size - kKseg0;
    b.fmt = 0;
    b.siz = 2;
    b.image_width = xlate::read(rdram, image, DirectImageHeader::column_end) + 1u;
    b.block_width = 64;
    b.block_height = 24;
    b.s_end = xlate::read(rdram, image, DirectImageHeader::column_end);
    b.t_end = xlate::read(rdram, image, DirectImageHeader::row_end);
    b.x = x;
    b.y = y;
    ListWriter tail(rdram,
                    write_sprite_blocks(rdram, list_block, list.at(), kDirectSpriteListBytes, kDirectClosingBytes, b));
    tail.put(dl::pipe_sync());
    tail.put(kPerspective, kPerspectiveOn);
    tail.put(dl::end_list());
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80007EEC, 0x200, func_80007EEC);

// Translucent fill of the whole frame in eight bands of 30 lines; a fade
// calls it again with the next colour.
extern "C" void func_800080EC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t colour = (arg(ctx, 1) & 0xFF) << 24 | (arg(ctx, 2) & 0xFF) << 16 | (arg(ctx, 3) & 0xFF) << 8 |
                            (stack_word(rdram, ctx, 0) & 0xFF);
    const StackFrame stack(ctx, kCallFrame);
    // Has to be read before sprite_list, which fills the field on a first build and would make
    // this false every time.
    const bool first_build = xlate::read(rdram, node, SceneNode::display_list) == 0;
    const uint32_t list_block = sprite_list(rdram, ctx, node, kFillListBytes, "func_800080EC");
    if (first_build) {
        const uint32_t d = xlate::read(rdram, node, SceneNode::first_record);
        if (d != 0) {
            xlate::write(rdram, d, DrawRecord::depth_bias, xlate::rd_f32(rdram, rom::kFillDepthBias.address));
        }
    }
    ListWriter list(rdram, list_block);
    list.put(dl::pipe_sync());
    list.put(dl::primitive_colour(colour));
    list.put(kRenderModeCommand, kTranslucentSurface);
    list.put(kPrimitiveCombine);
    for (uint32_t band = 0; band < kFillBands; band++) {
        list.put(dl::fill_rectangle(kFillRight, (band + 1) * kFillBandLines),
                 dl::rectangle_corner(0, band * kFillBandLines));
    }
    list.put(dl::pipe_sync());
    list.put(dl::end_list());
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800080EC, 0x1E4, func_800080EC);

// Gives back the node's vertex and display list blocks. Clearing each field keeps a second call
// from releasing a block twice, and makes the next sprite_list call on the node a first build
// again.
extern "C" void func_800082D0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    for (const uint32_t at :
         {xlate::address_of(node, SceneNode::vertices), xlate::address_of(node, SceneNode::display_list)}) {
        const uint32_t block = xlate::rd_u32(rdram, at);
        if (block != 0) {
            call(func_800008FC, rdram, ctx, block);
            xlate::wr_u32(rdram, at, 0);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800082D0, 0x54, func_800082D0);

// Fills one vertex in a flat layer, with z and flag at 0. Position and texture coordinates keep
// their low 16 bits and colours their low 8, so a component of 256 is stored as 0. Callers have to
// clamp before the call.
extern "C" void func_80008AC0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t v = arg(ctx, 0);
    xlate::write(rdram, v, RspVertex::x, static_cast<int16_t>(arg(ctx, 1)));
    xlate::write(rdram, v, RspVertex::y, static_cast<int16_t>(arg(ctx, 2)));
    xlate::write(rdram, v, RspVertex::z, int16_t{0});
    xlate::write(rdram, v, RspVertex::flag, uint16_t{0});
    xlate::write(rdram, v, RspVertex::s, static_cast<int16_t>(arg(ctx, 3)));
    xlate::write(rdram, v, RspVertex::t, static_cast<int16_t>(stack_word(rdram, ctx, 0)));
    xlate::write(rdram, v, RspVertex::red, static_cast<uint8_t>(stack_word(rdram, ctx, 1)));
    xlate::write(rdram, v, RspVertex::green, static_cast<uint8_t>(stack_word(rdram, ctx, 2)));
    xlate::write(rdram, v, RspVertex::blue, static_cast<uint8_t>(stack_word(rdram, ctx, 3)));
    xlate::write(rdram, v, RspVertex::alpha, static_cast<uint8_t>(stack_word(rdram, ctx, 4)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80008AC0, 0x4C, func_80008AC0);
