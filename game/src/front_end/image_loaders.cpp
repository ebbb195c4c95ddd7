// The loaders that turn an image-cache key into a texture set-up: they
// acquire the image, find its texels and palette and call a builder; an
// image not loaded yet writes nothing and gives 0, and the caller skips its
// geometry for the frame.
#include <initializer_list>

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/image_records.h"
#include "game/front_end/images.h"
#include "game/rom_data.h"
#include "image_words.h"
#include "screen_lists.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

// With the o32 calling convention the first 0x10 bytes of a frame belong to the four register
// arguments, and the two words build() may stack go at 0x10 and 0x14. The locals therefore start
// at 0x18; a builder with a third stacked argument would overwrite kTexelWord.
constexpr uint32_t kFrame = 0x30;
constexpr uint32_t kTexelWord = 0x18;
constexpr uint32_t kPaletteWord = 0x1C;
constexpr uint32_t kLocalCell = 0x20;

// Texture look-up of IA16 colours, the picture palette's format.
constexpr dl::CommandWords kIa16Lookup = {dl::other_mode_h(14, 2), 3u << 14};

// Addresses into a block the image cache owns. They are fetched anew on each call and not kept,
// because the cache releases a file that has gone unasked for a few frames.
struct Image {
    uint32_t file = 0; // 0: not ready
    uint32_t texels = 0, palette = 0;
};

// The acquire writes its two results through addresses, so they need words in emulated memory,
// here in the caller's frame. Those words are written only for a ready file; otherwise they hold
// whatever the stack held, so they are read only after the check and the addresses stay 0.
Image paletted(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t key) {
    Image i;
    i.file = call(func_800B72E8, rdram, ctx, key, stack.at(kTexelWord), stack.at(kPaletteWord));
    if (i.file != 0) {
        i.texels = xlate::rd_u32(rdram, stack.at(kTexelWord));
        i.palette = xlate::rd_u32(rdram, stack.at(kPaletteWord));
    }
    return i;
}
// The builders take the depth as a flag: 1 for kLargeTexelBits, and 0 for every other value in the
// header.
uint32_t depth_flag(const uint8_t* rdram, uint32_t file) {
    return xlate::read(rdram, file, PalettedImage::bits) == kLargeTexelBits ? 1 : 0;
}
uint32_t width_of(const uint8_t* rdram, uint32_t file) {
    return xlate::read(rdram, file, PalettedImage::width);
}
// The bytes before row r, the product taken as a signed word.
uint32_t row_offset(uint32_t width, uint32_t r, uint32_t bits) {
    // At width 32, row 10 and 4 bits this is 1280 bits, or 160 bytes. The division drops a part
    // byte: width 5, row 1 and 4 bits give 20 / 8 = 2, so a row that starts in mid-byte is
    // addressed from the byte holding its first texel.
    return static_cast<uint32_t>(static_cast<int32_t>(width * r * bits) / 8);
}

// A builder run through a local copy of the cell's pointer, stored back
// after it.
void build(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cell, xlate_func_t* builder,
           uint32_t a1, uint32_t a2, uint32_t a3, std::initializer_list<uint32_t> stack_arguments) {
    // The pointer is copied on entry and the cell is overwritten at the end, so commands meant to
    // precede the builder's must already have been put through the cell. Anything put through it
    // in between would be lost.
    const uint32_t local = stack.at(kLocalCell);
    xlate::wr_u32(rdram, local, xlate::rd_u32(rdram, cell));
    uint32_t i = 0;
    // Word 0 is the builder's fifth argument, since the first four travel in registers. All of
    // them must be in the frame before the call.
    for (const uint32_t word : stack_arguments) {
        stack.set_argument(rdram, i++, word);
    }
    call(builder, rdram, ctx, local, a1, a2, a3);
    xlate::wr_u32(rdram, cell, xlate::rd_u32(rdram, local));
}

// The texel and palette files of a two-file image; 0 unless both are ready.
uint32_t both_ready(uint8_t* rdram, xlate_context* ctx, uint32_t texel_key, uint32_t palette_key, uint32_t& palette) {
    // The palette is not asked for until the texels are ready, so a palette not yet in the cache
    // starts loading only then and a first showing can take more than one load pass. Asking for
    // the texels every frame meanwhile keeps them from expiring.
    const uint32_t texels = call(func_800B65E4, rdram, ctx, texel_key, 0);
    if (texels == 0) {
        return 0;
    }
    // This may leave 0 in the caller's palette, so callers go by the returned texel address alone.
    palette = call(func_800B65E4, rdram, ctx, palette_key, 0);
    return palette == 0 ? 0 : texels;
}

// A picture's raw texels, with the IA16 look-up and the textured combine
// put first; 0 when not ready.
uint32_t picture(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t record) {
    const uint32_t texels = call(func_800B65E4, rdram, ctx, xlate::read(rdram, record, PictureRecord::key), 0);
    // The state commands wait for the texels, so a picture that is not ready leaves the display
    // list exactly as it was. The pipe sync comes first because the modes must not change under
    // primitives still being drawn.
    if (texels != 0) {
        put_command(rdram, cell, dl::pipe_sync());
        put_command(rdram, cell, kIa16Lookup);
        put_command(rdram, cell, kTexturedCombine);
    }
    return texels;
}

} // namespace

// A paletted image's palette and texel addresses into two words.
extern "C" void func_800B72E8(uint8_t* rdram, xlate_context* ctx) {
    // The nested call passes its own arguments through the same context, so both destinations are
    // taken before it.
    const uint32_t texel_word = arg(ctx, 1), palette_word = arg(ctx, 2);
    const uint32_t file = call(func_800B65E4, rdram, ctx, arg(ctx, 0), 0);
    if (file != 0) {
        // The file is laid out as header, palette, texels. The texels have no fixed offset: they
        // start after as many palette entries as the header counts, so a file with 16 entries has
        // them 16 * kPaletteEntryBytes past the palette.
        const uint32_t palette = file + PalettedImage::size;
        xlate::wr_u32(rdram, palette_word, palette);
        xlate::wr_u32(rdram, texel_word,
                      palette + kPaletteEntryBytes * xlate::read(rdram, file, PalettedImage::entries));
    }
    // The result is the header's address, from which callers read width, height and depth; on 0
    // neither word has been written.
    ctx->r2 = xlate::n64_reg(file);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B72E8, 0x5C, func_800B72E8);

// Sets up a whole paletted image, with all sizes taken from its header. The result is the header's
// address, not the texels', and 0 means the cell was left alone.
extern "C" void func_800B7344(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kFrame);
    const uint32_t cell = arg(ctx, 0);
    const Image i = paletted(rdram, ctx, stack, arg(ctx, 1));
    if (i.file != 0) {
        build(rdram, ctx, stack, cell, func_800B68DC, depth_flag(rdram, i.file), width_of(rdram, i.file),
              xlate::read(rdram, i.file, PalettedImage::height), {i.texels, i.palette});
    }
    ctx->r2 = xlate::n64_reg(i.file);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B7344, 0x90, func_800B7344);

// This builder is given no height: the texel address takes the third register argument and only
// the palette is stacked.
extern "C" void func_800B73D4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kFrame);
    const uint32_t cell = arg(ctx, 0);
    const Image i = paletted(rdram, ctx, stack, arg(ctx, 1));
    if (i.file != 0) {
        build(rdram, ctx, stack, cell, func_800B6D08, depth_flag(rdram, i.file), width_of(rdram, i.file), i.texels,
              {i.palette});
    }
    ctx->r2 = xlate::n64_reg(i.file);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B73D4, 0x88, func_800B73D4);

// The caller's line_bytes goes to the builder unchanged, beside the width from the header; nothing
// here checks one against the other.
extern "C" void func_800B745C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kFrame);
    const uint32_t cell = arg(ctx, 0);
    const uint32_t line_bytes = arg(ctx, 1);
    const Image i = paletted(rdram, ctx, stack, arg(ctx, 2));
    if (i.file != 0) {
        build(rdram, ctx, stack, cell, func_800B6F18, depth_flag(rdram, i.file), width_of(rdram, i.file), line_bytes,
              {i.texels, i.palette});
    }
    ctx->r2 = xlate::n64_reg(i.file);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B745C, 0x94, func_800B745C);

// The band of n rows from row r, loaded whole.
extern "C" void func_800B74F0(uint8_t* rdram, xlate_context* ctx) {
    // Neither r nor n is compared with the image's height, so the caller must keep r + n within
    // it.
    const StackFrame stack(ctx, kFrame);
    const uint32_t cell = arg(ctx, 0);
    const uint32_t r = arg(ctx, 1);
    const uint32_t n = arg(ctx, 2);
    const Image i = paletted(rdram, ctx, stack, arg(ctx, 3));
    if (i.file != 0) {
        const uint32_t w = width_of(rdram, i.file);
        // The band is passed off as an image of its own: its first row's address stands for the
        // texels and n for the height. For width 32, r = 16 and 8 bits it starts 512 bytes in.
        const uint32_t band = i.texels + row_offset(w, r, xlate::read(rdram, i.file, PalettedImage::bits));
        build(rdram, ctx, stack, cell, func_800B68DC, depth_flag(rdram, i.file), w, n, {band, i.palette});
    }
    ctx->r2 = xlate::n64_reg(i.file);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B74F0, 0xDC, func_800B74F0);

// Like func_800B73D4, but starting at row r. The result is still the file's header, not the
// address of that row.
extern "C" void func_800B75CC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kFrame);
    const uint32_t cell = arg(ctx, 0);
    const uint32_t r = arg(ctx, 1);
    const Image i = paletted(rdram, ctx, stack, arg(ctx, 2));
    if (i.file != 0) {
        const uint32_t w = width_of(rdram, i.file);
        const uint32_t from = i.texels + row_offset(w, r, xlate::read(rdram, i.file, PalettedImage::bits));
        build(rdram, ctx, stack, cell, func_800B6D08, depth_flag(rdram, i.file), w, from, {i.palette});
    }
    ctx->r2 = xlate::n64_reg(i.file);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B75CC, 0xD0, func_800B75CC);

// The palette alone; v0 = the texels, for a caller that draws them itself.
extern "C" void func_800B769C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kFrame);
    const uint32_t cell = arg(ctx, 0);
    const Image i = paletted(rdram, ctx, stack, arg(ctx, 1));
    if (i.file == 0) {
        ctx->r2 = 0;
        return;
    }
    // The palette goes straight through the cell, with no local pointer copy, and its load size
    // follows the texel depth. The caller gets neither depth nor width back, so it has to know
    // them already.
    const bool large = depth_flag(rdram, i.file) != 0;
    put_palette_load(rdram, cell, physical_texture(i.palette), large ? kLargePalette : kSmallPalette);
    ctx->r2 = xlate::n64_reg(i.texels);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B769C, 0x188, func_800B769C);

// Two-file images: a texel file and a palette file, both raw.
extern "C" void func_800B7108(uint8_t* rdram, xlate_context* ctx) {
    // The stacked arguments are read before the frame is opened, because opening it moves the
    // stack pointer they are counted from.
    const uint32_t texel_key = stack_word(rdram, ctx, 0), palette_key = stack_word(rdram, ctx, 1);
    const StackFrame stack(ctx, kFrame);
    const uint32_t cell = arg(ctx, 0);
    // Raw files carry no header, so depth and size come from the caller. Only exactly 1 selects
    // the large depth; any other value becomes 0.
    const uint32_t depth = arg(ctx, 1) == 1 ? 1 : 0;
    const uint32_t w = arg(ctx, 2), h = arg(ctx, 3);
    uint32_t palette = 0;
    const uint32_t texels = both_ready(rdram, ctx, texel_key, palette_key, palette);
    if (texels != 0) {
        build(rdram, ctx, stack, cell, func_800B68DC, depth, w, h, {texels, palette});
    }
    ctx->r2 = xlate::n64_reg(texels);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B7108, 0xA4, func_800B7108);

// The texel key comes in the last register here, which leaves the palette key as the first stacked
// word. There is no height to pass, and the result is the texel address.
extern "C" void func_800B71AC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t palette_key = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kFrame);
    const uint32_t cell = arg(ctx, 0);
    const uint32_t depth = arg(ctx, 1) == 1 ? 1 : 0;
    const uint32_t w = arg(ctx, 2);
    uint32_t palette = 0;
    const uint32_t texels = both_ready(rdram, ctx, arg(ctx, 3), palette_key, palette);
    if (texels != 0) {
        build(rdram, ctx, stack, cell, func_800B6D08, depth, w, texels, {palette});
    }
    ctx->r2 = xlate::n64_reg(texels);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B71AC, 0x98, func_800B71AC);

// The two-file counterpart of func_800B745C: line_bytes is handed on as given, and nothing is
// built until both files are ready.
extern "C" void func_800B7244(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t texel_key = stack_word(rdram, ctx, 0), palette_key = stack_word(rdram, ctx, 1);
    const StackFrame stack(ctx, kFrame);
    const uint32_t cell = arg(ctx, 0);
    const uint32_t depth = arg(ctx, 1) == 1 ? 1 : 0;
    const uint32_t w = arg(ctx, 2), line_bytes = arg(ctx, 3);
    uint32_t palette = 0;
    const uint32_t texels = both_ready(rdram, ctx, texel_key, palette_key, palette);
    if (texels != 0) {
        build(rdram, ctx, stack, cell, func_800B6F18, depth, w, line_bytes, {texels, palette});
    }
    ctx->r2 = xlate::n64_reg(texels);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B7244, 0xA4, func_800B7244);

// An element picture, whole, with the fixed IA16 palette; the look-up type
// stays IA16 for the caller to restore.
extern "C" void func_800B7848(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kFrame);
    const uint32_t cell = arg(ctx, 0);
    const uint32_t record = arg(ctx, 1);
    const uint32_t texels = picture(rdram, ctx, cell, record);
    if (texels != 0) {
        // The size comes from the picture's record, as the file is bare texels, and the depth flag
        // is fixed at 0. The look-up and combine commands are already in the list, so the
        // builder's commands follow them.
        build(rdram, ctx, stack, cell, func_800B68DC, 0, xlate::read(rdram, record, PictureRecord::width),
              xlate::read(rdram, record, PictureRecord::height), {texels, rom::kPicturePalette.address});
    }
    ctx->r2 = xlate::n64_reg(texels);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B7848, 0xDC, func_800B7848);

// An element picture from row r on; v0 = that row's texels.
extern "C" void func_800B7924(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kFrame);
    const uint32_t cell = arg(ctx, 0);
    const uint32_t r = arg(ctx, 1);
    const uint32_t record = arg(ctx, 2);
    const uint32_t texels = picture(rdram, ctx, cell, record);
    if (texels == 0) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t w = xlate::read(rdram, record, PictureRecord::width);
    // The depth is the constant kPictureBits because there is no header to read it from; r is not
    // checked against the record's height.
    const uint32_t from = texels + row_offset(w, r, kPictureBits);
    build(rdram, ctx, stack, cell, func_800B6D08, 0, w, from, {rom::kPicturePalette.address});
    // Row 0 gives the texel address itself. As with the other loaders, 0 tells the caller to skip
    // its geometry.
    ctx->r2 = xlate::n64_reg(from);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B7924, 0x100, func_800B7924);
