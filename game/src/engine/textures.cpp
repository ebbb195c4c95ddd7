// Texel and palette files: their loads into records and image pairs, the
// lists that put palette and texels into texture memory before the faces,
// and the mirror and greyscale edits made in place.
#include "game/engine/textures.h"

#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/file_table.h"
#include "game/engine/file_table_records.h"
#include "game/engine/heap.h"
#include "game/engine/model_records.h"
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

// The RDP's block load takes at most 2,048 16-bit units.
constexpr int32_t kMostBlockTexels = 0x7FF;
// Added before dividing so that the step rounds up: 2,048 stands for one whole line in the RDP's
// 1.11 format, and (2047 + n) / n is 2048 / n rounded up.
constexpr uint32_t kBlockStepUnits = 2047;

// Stand-alone textured model: edge-tested texture surface, texel times
// shade alpha. Translucent: translucent surface, texel under a primitive
// alpha of 208.
constexpr uint32_t kTextureEdgeSurface = 0x0F0A7008;
constexpr dl::CommandWords kTextureCombine =
    dl::combine({.a = dl::kInputTexel0, .c = dl::kInputShadeAlpha, .alpha_d = dl::kInputTexel0});
constexpr uint32_t kTranslucentSurface = 0x00504240;
// The low byte alone matters, since the combiner takes its colour from the texel; the texel's
// alpha scales the 208, so clear texels stay clear.
constexpr uint32_t kTranslucentPrimitive = 0x000000D0;
constexpr dl::CommandWords kTranslucentCombine =
    dl::combine({.d = dl::kInputTexel0, .alpha_a = dl::kInputPrimitive, .alpha_c = dl::kInputTexel0});

// Shares the loading tile with the texel load, so put_texture_load has to describe that tile again
// once the palette is in.
constexpr dl::Tile kPaletteTile{.tmem = dl::kPaletteWord, .tile = dl::kLoadingTile};

// The header keeps the base-2 logarithm of each side, so 6 means 64 texels. The mask keeps the
// shift below 32, where it is defined.
uint32_t image_width(const uint8_t* rdram, uint32_t texels) {
    return 1u << (xlate::read(rdram, texels, ImageFileHeader::log2_width) & 31);
}

uint32_t image_height(const uint8_t* rdram, uint32_t texels) {
    return 1u << (xlate::read(rdram, texels, ImageFileHeader::log2_height) & 31);
}

// The size handed to the check is the header's alone; the texels behind it are not covered, and
// their extent follows from the logarithms in that header.
uint32_t texels_of(const uint8_t* rdram, uint32_t record, const char* routine) {
    return block_or_exit(xlate::read(rdram, record, ModelRecord::texels), routine, ImageFileHeader::size);
}

// Width and height as the record keeps them (s16); the load reads them back.
void store_size(uint8_t* rdram, uint32_t record, uint32_t texels) {
    // A signed 16-bit field holds sides up to 16,384, a logarithm of 14.
    xlate::write(rdram, record, ModelRecord::texture_width, static_cast<int16_t>(image_width(rdram, texels)));
    xlate::write(rdram, record, ModelRecord::texture_height, static_cast<int16_t>(image_height(rdram, texels)));
}

// Fields of the block load and the render tile: lrs is the index of the last 16-bit unit, dxt the
// part of a line each 64-bit word advances, line the row length in 64-bit words.
struct BlockLoad {
    uint32_t lrs, dxt, line;
};

BlockLoad block_load(int32_t w, int32_t h, bool eight_bit) {
    BlockLoad b{};
    if (eight_bit) {
        // Two texels share a unit, rounded up for an odd count; the 1 comes off because the RDP
        // wants the last index, not the length.
        const int32_t lrs = ((w * h + 1) >> 1) - 1;
        // Rows narrower than eight texels would give 0 words and a division by zero below, so they
        // count as one word.
        const int32_t words = (w >> 3) < 1 ? 1 : w >> 3;
        b.lrs = static_cast<uint32_t>(lrs > kMostBlockTexels ? kMostBlockTexels : lrs);
        // The largest step, 2048 for a one-word row, still fits the field's 12 bits.
        b.dxt = ((kBlockStepUnits + static_cast<uint32_t>(words)) / static_cast<uint32_t>(words)) & 0xFFF;
        b.line = static_cast<uint32_t>((w + 7) >> 3) & 0x1FF;
    } else {
        // Four texels share a unit here and sixteen a 64-bit word, hence the shifts by 2 and 4 in
        // place of 1 and 3.
        const int32_t lrs = ((w * h + 3) >> 2) - 1;
        const int32_t words = (w >> 4) < 1 ? 1 : w >> 4;
        b.lrs = static_cast<uint32_t>(lrs > kMostBlockTexels ? kMostBlockTexels : lrs);
        b.dxt = (kBlockStepUnits + static_cast<uint32_t>(words)) / static_cast<uint32_t>(words);
        // w >> 1 is the row in bytes, then rounded up to whole 64-bit words: 16 texels are 8 bytes
        // and one word.
        b.line = static_cast<uint32_t>(((w >> 1) + 7) >> 3) & 0x1FF;
    }
    return b;
}

// Palette to TMEM 0x100, texels as one block to TMEM 0, then the render tile.
void put_texture_load(ListWriter& list, const uint8_t* rdram, uint32_t record, bool eight_bit) {
    const uint32_t texels = xlate::read(rdram, record, ModelRecord::texels);
    const uint32_t palette = xlate::read(rdram, record, ModelRecord::palette);
    // The two low bits are the tile's mirror and clamp switches. The header's logarithm serves
    // directly as the mask, the number of coordinate bits kept before the texture repeats.
    const dl::TileAxis s{.mode = xlate::read(rdram, texels, ImageFileHeader::clamp_s) & 3u,
                         .mask = xlate::read(rdram, texels, ImageFileHeader::log2_width)};
    const dl::TileAxis t{.mode = xlate::read(rdram, texels, ImageFileHeader::clamp_t) & 3u,
                         .mask = xlate::read(rdram, texels, ImageFileHeader::log2_height) & 0x0Fu};
    // The sizes come from the record, not the header, so store_size must run first, as both list
    // builders below do.
    const int32_t w = xlate::read(rdram, record, ModelRecord::texture_width);
    const int32_t h = xlate::read(rdram, record, ModelRecord::texture_height);
    const BlockLoad load = block_load(w, h, eight_bit);

    // The RDP takes physical addresses, so the KSEG0 base comes off; the same holds for the texels
    // below.
    list.put(dl::texture_image(dl::kImageFormatRgba, dl::kImageSize16, 1, palette - kKseg0));
    list.put(dl::tile_sync());
    list.put(dl::set_tile(kPaletteTile));
    // Each load waits for earlier loads, and each is followed by a pipe sync before the state it
    // depends on is changed again.
    list.put(dl::load_sync());
    // One palette entry for each value a texel can take: 256 at eight bits, 16 at four.
    list.put(dl::load_tlut(dl::kLoadingTile, eight_bit ? 256 : 16));
    list.put(dl::pipe_sync());
    // Texels are declared 16-bit for the transfer even though they are smaller, which lets one
    // block load carry the whole image; the address skips the file's header.
    list.put(dl::texture_image(dl::kImageFormatCi, dl::kImageSize16, 1, texels + ImageFileHeader::size - kKseg0));
    list.put(dl::set_tile(
        {.format = dl::kImageFormatCi, .size = dl::kImageSize16, .tile = dl::kLoadingTile, .s = s, .t = t}));
    list.put(dl::load_sync());
    list.put(dl::load_block(dl::kLoadingTile, 0, 0, load.lrs, load.dxt));
    list.put(dl::pipe_sync());
    // The render tile reads the same memory at the true texel depth, and its line tells the RDP
    // where each row starts.
    list.put(dl::set_tile({.format = dl::kImageFormatCi,
                           .size = eight_bit ? dl::kImageSize8 : dl::kImageSize4,
                           .line = load.line,
                           .tile = dl::kRenderTile,
                           .s = s,
                           .t = t}));
    // Corners are inclusive and in quarter texels: a width of 32 gives 31, stored as 124.
    list.put(dl::set_tile_size(dl::kRenderTile, 0, 0, dl::fixed_10_2(w - 1), dl::fixed_10_2(h - 1)));
}

// Looks the file up, allocates its unpacked size and loads it; the block.
uint32_t load_file(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t id, const char* routine) {
    // Both stack slots belong to the caller's frame, so a caller must reserve enough room past
    // 0x28; the two callers here reserve 0x48. The lookup has to come first because it supplies
    // the size to allocate.
    const uint32_t info = stack.at(0x18);
    call(func_80004D24, rdram, ctx, info, id);
    const uint32_t size = xlate::read(rdram, info, FileInfo::unpacked_size);
    const uint32_t block = block_or_exit(call(func_800007F4, rdram, ctx, size), routine, size);
    call(func_80004DDC, rdram, ctx, stack.at(0x28), id, block);
    return block;
}

// Keeps the low 16 bits and sign-extends them, so 0xFFFF becomes 0xFFFFFFFF and 0x10000 becomes 0,
// which the callers take as no file.
uint32_t signed_id(uint32_t word) {
    return static_cast<uint32_t>(static_cast<int16_t>(word));
}

} // namespace

// Greyscale: (r + trunc(g kG) + trunc(b kB)) / 3 into all three channels.
// The first count mod 4 pixels go one at a time with the first pair of
// constants, the rest four per pass with the copies.
extern "C" void func_80006030(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t pixels = arg(ctx, 0);
    const int32_t count = static_cast<int32_t>(arg(ctx, 1));
    // Also keeps a negative count from becoming a huge unsigned one in the loops below.
    if (count <= 0) {
        return;
    }
    // Pixels are 5-5-5-1: red from bit 11, green from bit 6, blue from bit 1, alpha in bit 0,
    // which is kept. Each product is truncated before the sum, so merging the two would change
    // results. Red 31 with products truncated to 20 and 10 gives 61 / 3 = 20.
    auto grey = [&](uint32_t at, double green, double blue) {
        const uint32_t p = xlate::rd_u16(rdram, at);
        const int32_t r = static_cast<int32_t>((p >> 11) & 31);
        const int32_t g = static_cast<int32_t>((p >> 6) & 31);
        const int32_t b = static_cast<int32_t>((p >> 1) & 31);
        const int32_t sum =
            r + xlate::trunc_w(static_cast<double>(g) * green) + xlate::trunc_w(static_cast<double>(b) * blue);
        const uint32_t v = static_cast<uint32_t>(sum / 3);
        xlate::wr_u16(rdram, at, static_cast<uint16_t>((v << 11) | (v << 6) | (v << 1) | (p & 1)));
    };
    // A count of 10 leaves 2 here, then passes starting at 2 and 6; what remains is a multiple of
    // four, so the second loop ends exactly at the count.
    const uint32_t ones = static_cast<uint32_t>(count) & 3;
    const double green = xlate::rd_f64(rdram, rom::kGreyGreenWeight.address);
    const double blue = xlate::rd_f64(rdram, rom::kGreyBlueWeight.address);
    for (uint32_t i = 0; i < ones; i++) {
        grey(pixels + 2 * i, green, blue);
    }
    const double green_copy = xlate::rd_f64(rdram, rom::kGreyGreenWeightCopy.address);
    const double blue_copy = xlate::rd_f64(rdram, rom::kGreyBlueWeightCopy.address);
    for (uint32_t i = ones; i < static_cast<uint32_t>(count); i += 4) {
        for (uint32_t k = 0; k < 4; k++) {
            grey(pixels + 2 * (i + k), green_copy, blue_copy);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006030, 0x448, func_80006030);

// Texel then palette file into the record, each replacing the block it held.
extern "C" void func_80006478(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const uint32_t texel_id = signed_id(arg(ctx, 1));
    const uint32_t palette_id = signed_id(arg(ctx, 2));
    const StackFrame stack(ctx, 0x48);
    // An id of 0 leaves the record's block as it is, so texels and palette can be replaced
    // separately.
    if (texel_id != 0) {
        const uint32_t old = xlate::read(rdram, record, ModelRecord::texels);
        if (old != 0) {
            // The old block is released before the new one is allocated, so the heap need not hold
            // both; until the write below the record still has the old address.
            call(func_800008FC, rdram, ctx, old);
        }
        xlate::write(rdram, record, ModelRecord::texels, load_file(rdram, ctx, stack, texel_id, "func_80006478"));
    }
    if (palette_id != 0) {
        const uint32_t old = xlate::read(rdram, record, ModelRecord::palette);
        if (old != 0) {
            call(func_800008FC, rdram, ctx, old);
        }
        xlate::write(rdram, record, ModelRecord::palette, load_file(rdram, ctx, stack, palette_id, "func_80006478"));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006478, 0xC8, func_80006478);

// The list is built after the load because it embeds the new block addresses. It is rebuilt even
// when both ids are 0.
extern "C" void func_80006540(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    call(func_80006478, rdram, ctx, record, arg(ctx, 1), arg(ctx, 2));
    call(func_80006954, rdram, ctx, record, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006540, 0x44, func_80006540);

// Mode 1 puts the vertex cull into the list where mode 0 would set render mode and combiner.
extern "C" void func_80006584(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    call(func_80006478, rdram, ctx, record, arg(ctx, 1), arg(ctx, 2));
    call(func_80006954, rdram, ctx, record, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006584, 0x44, func_80006584);

// Mirrors the texels in their own block; address and size stay the same, so lists that point at
// them need no rebuild.
extern "C" void func_800065C8(uint8_t* rdram, xlate_context* ctx) {
    call(func_80008424, rdram, ctx, xlate::read(rdram, arg(ctx, 0), ModelRecord::texels));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800065C8, 0x28, func_800065C8);

// Image list of a textured model (mode 0) or of one part of a multi-part
// model, whose list sets render mode and combiner itself.
extern "C" void func_80006954(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const uint32_t mode = arg(ctx, 1);
    const uint32_t texels = texels_of(rdram, record, "func_80006954");
    store_size(rdram, record, texels);
    ListWriter list = main_list_writer(rdram, record, "func_80006954");
    if (mode == 0) {
        list.put(kRenderModeCommand, kTextureEdgeSurface);
        list.put(kTextureCombine);
    } else {
        put_vertex_cull(list, rdram, record);
    }
    // Any format other than the 8-bit one is loaded as four bits with a 16-entry palette.
    put_texture_load(list, rdram, record, xlate::read(rdram, texels, ImageFileHeader::format) == kImageFormat8Bit);
    put_faces_or_end(list, rdram, record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006954, 0x618, func_80006954);

// Follows the same order as func_80006954, size into the record before the load, but with the cull
// and the translucent state always in the list.
extern "C" void func_80006F6C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    store_size(rdram, record, texels_of(rdram, record, "func_80006F6C"));
    ListWriter list = main_list_writer(rdram, record, "func_80006F6C");
    put_vertex_cull(list, rdram, record);
    list.put(kRenderModeCommand, kTranslucentSurface);
    list.put(dl::primitive_colour(kTranslucentPrimitive));
    list.put(kTranslucentCombine);
    // The header's format is not consulted: images for this surface must have 4-bit texels and a
    // 16-entry palette.
    put_texture_load(list, rdram, record, false);
    put_faces_or_end(list, rdram, record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006F6C, 0x398, func_80006F6C);

// Texel and palette file into an image pair; what the pair held is not freed.
extern "C" void func_80007AC0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t pair = arg(ctx, 0);
    const uint32_t texel_id = signed_id(arg(ctx, 1));
    const uint32_t palette_id = signed_id(arg(ctx, 2));
    const StackFrame stack(ctx, 0x48);
    if (texel_id != 0) {
        // The old address is overwritten, so a pair that owns blocks goes through func_800083D0
        // first if they are to be released.
        xlate::write(rdram, pair, ImagePair::texels, load_file(rdram, ctx, stack, texel_id, "func_80007AC0"));
    }
    if (palette_id != 0) {
        xlate::write(rdram, pair, ImagePair::palette, load_file(rdram, ctx, stack, palette_id, "func_80007AC0"));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80007AC0, 0x100, func_80007AC0);

extern "C" void func_800083D0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t pair = arg(ctx, 0);
    // Walks the pair as plain words, so each field in it must be a block address or 0. Clearing a
    // word after its release lets a second call pass over it.
    for (uint32_t at = 0; at < ImagePair::size; at += 4) {
        const uint32_t block = xlate::rd_u32(rdram, pair + at);
        if (block != 0) {
            call(func_800008FC, rdram, ctx, block);
            xlate::wr_u32(rdram, pair + at, 0);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800083D0, 0x54, func_800083D0);

// Mirror left to right: 8-bit rows reversed through a scratch row; 4-bit
// rows reversed by bytes with each byte's two texels swapped.
extern "C" void func_80008424(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t data = arg(ctx, 0);
    const uint32_t w = image_width(rdram, data);
    const uint32_t h = image_height(rdram, data);
    const bool eight_bit = xlate::read(rdram, data, ImageFileHeader::format) == kImageFormat8Bit;
    // A 4-bit image one texel wide has 0 row bytes; the row loop below then does not run.
    const uint32_t row_bytes = eight_bit ? w : w / 2;
    // The sizes come from the file: an image that cannot lie inside the
    // console's RDRAM is left as it is rather than edited past its end.
    const uint64_t end = static_cast<uint64_t>(data - xlate::kRdramWindowStart) + ImageFileHeader::size +
                         static_cast<uint64_t>(row_bytes) * h;
    // The product is taken in 64 bits because sides can reach 2^31 each, which would wrap in 32.
    // This test stands before the allocation, so the early return has no scratch block to release.
    if (end > xlate::kConsoleRdramSize) {
        std::fprintf(stderr, "[brx] func_80008424: a %u x %u image at 0x%08X does not fit in RDRAM; not mirrored\n", w,
                     h, data);
        return;
    }
    // One row at eight bits; a 4-bit row uses half of it.
    const uint32_t scratch = block_or_exit(call(func_800007F4, rdram, ctx, w), "func_80008424", w);
    for (uint32_t y = 0; y < h && row_bytes > 0; y++) {
        const uint32_t row = data + ImageFileHeader::size + y * row_bytes;
        for (uint32_t x = 0; x < row_bytes; x++) {
            uint8_t v = xlate::rd_u8(rdram, row + row_bytes - 1 - x);
            if (!eight_bit) {
                // Reversing bytes alone would leave each pair of texels in its old order: bytes
                // 0x12 0x34 have to become 0x43 0x21.
                v = static_cast<uint8_t>((v << 4) | (v >> 4));
            }
            xlate::wr_u8(rdram, scratch + x, v);
        }
        // Copied back after the whole row is read, since writing straight into the row would
        // overwrite bytes still to be read.
        for (uint32_t x = 0; x < row_bytes; x++) {
            xlate::wr_u8(rdram, row + x, xlate::rd_u8(rdram, scratch + x));
        }
    }
    call(func_800008FC, rdram, ctx, scratch);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80008424, 0x200, func_80008424);
