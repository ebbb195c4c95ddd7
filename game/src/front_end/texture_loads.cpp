// The builders that load a colour-indexed texture: the palette into the upper
// half of texture memory, the texels into the lower half and a render tile
// that describes them. They append RDP commands only; the caller draws.
#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/front_end/images.h"
#include "game/rom_data.h"
#include "image_words.h"
#include "screen_lists.h"
#include "text_block.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;
using engine::TextBox;

namespace {

constexpr int32_t kMostBlockUnits = 2048; // G_LOADBLOCK moves at most 2,048 texels
constexpr int32_t kOneRowStep = 2048;     // dxt of 1.0 in 1.11

uint32_t palette_size(bool large) {
    return large ? kLargePalette : kSmallPalette;
}

// lrs of a block load of `units` 16-bit units.
uint32_t block_end(int32_t units) {
    return static_cast<uint32_t>(units > kMostBlockUnits - 1 ? kMostBlockUnits - 1 : units - 1);
}
// The row step of a block load with `words` 64-bit words a row.
uint32_t row_step(int32_t words) {
    return static_cast<uint32_t>(words <= 0 ? kOneRowStep : (kOneRowStep + words - 1) / words);
}

dl::Tile ci_tile(uint32_t size, uint32_t line, uint32_t tile) {
    return {.format = dl::kImageFormatCi, .size = size, .line = line, .tile = tile};
}
uint32_t texel_size(bool large) {
    return large ? dl::kImageSize8 : dl::kImageSize4;
}

// The texels as one block of 16-bit units into the loading tile.
void put_block_load(uint8_t* rdram, uint32_t cell, uint32_t texels, int32_t units, int32_t row_words) {
    put_command(rdram, cell, dl::texture_image(dl::kImageFormatCi, dl::kImageSize16, 1, texels));
    put_command(rdram, cell, dl::set_tile(ci_tile(dl::kImageSize16, 0, dl::kLoadingTile)));
    put_command(rdram, cell, dl::load_sync());
    put_command(rdram, cell, dl::load_block(dl::kLoadingTile, 0, 0, block_end(units), row_step(row_words)));
    put_command(rdram, cell, dl::pipe_sync());
}

void put_render_size(uint8_t* rdram, uint32_t cell, int32_t w, int32_t h) {
    put_command(rdram, cell,
                dl::set_tile_size(dl::kRenderTile, 0, 0, static_cast<uint32_t>((w - 1) << 2),
                                  static_cast<uint32_t>((h - 1) << 2)));
}

// The text image of a key: v0 = its box after the palette (unless the flags
// are negative) and the block load, or 0 with nothing written.
uint32_t load_text(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t key, uint32_t flags) {
    const uint32_t box = call(func_800B65E4, rdram, ctx, key, flags);
    if (box == 0) {
        return 0;
    }
    if (static_cast<int32_t>(flags) >= 0) {
        call(func_80029070, rdram, ctx, cell);
    }
    put_text_block(rdram, cell, box);
    return box;
}

} // namespace

// A text image's texels, 4-bit, S wide and H high, as one block.
void brx::front_end::put_text_block(uint8_t* rdram, uint32_t cell, uint32_t box) {
    const int32_t s = static_cast<int16_t>(xlate::read(rdram, box, TextBox::width));
    const int32_t h = static_cast<int16_t>(xlate::read(rdram, box, TextBox::height));
    put_block_load(rdram, cell, physical_texture(xlate::read(rdram, box, TextBox::image)), (s * h + 3) >> 2, s >> 4);
    put_command(rdram, cell,
                dl::set_tile(ci_tile(dl::kImageSize4, static_cast<uint32_t>((s + 14) >> 4), dl::kRenderTile)));
    put_render_size(rdram, cell, s, h);
}

// The whole image as one block load: the load tile reads 16-bit units, the
// render tile takes them at their true depth.
extern "C" void func_800B68DC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const bool large = (arg(ctx, 1) & 1) != 0;
    const auto w = static_cast<int32_t>(arg(ctx, 2));
    const auto h = static_cast<int32_t>(arg(ctx, 3));
    put_palette_load(rdram, cell, physical_texture(stack_word(rdram, ctx, 1)), palette_size(large));
    const int32_t units = large ? (w * h + 1) >> 1 : (w * h + 3) >> 2;
    put_block_load(rdram, cell, physical_texture(stack_word(rdram, ctx, 0)), units, large ? w >> 3 : w >> 4);
    const int32_t line = large ? (w + 7) >> 3 : ((w >> 1) + 7) >> 3;
    put_command(rdram, cell, dl::set_tile(ci_tile(texel_size(large), static_cast<uint32_t>(line), dl::kRenderTile)));
    put_render_size(rdram, cell, w, h);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B68DC, 0x42C, func_800B68DC);

// The image's width in 16-bit units and both tiles, for loads the caller
// emits itself.
extern "C" void func_800B6D08(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const bool large = arg(ctx, 1) != 0;
    const auto w = static_cast<int32_t>(arg(ctx, 2));
    put_palette_load(rdram, cell, physical_texture(stack_word(rdram, ctx, 0)), palette_size(large));
    const int32_t units = large ? w >> 1 : w >> 2;
    put_command(rdram, cell,
                dl::texture_image(dl::kImageFormatCi, dl::kImageSize16, static_cast<uint32_t>(units),
                                  physical_texture(arg(ctx, 3))));
    put_command(rdram, cell, dl::set_tile(ci_tile(dl::kImageSize16, 0, dl::kLoadingTile)));
    const auto line = static_cast<uint32_t>(((w >> 1) + 7) >> 3);
    put_command(rdram, cell, dl::set_tile(ci_tile(texel_size(large), line, dl::kRenderTile)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B6D08, 0x210, func_800B6D08);

// The image at its true depth and two tiles of one format, for the nine-part
// frame's static list; a 4-bit image gets line 0 whatever the line bytes.
extern "C" void func_800B6F18(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const bool large = arg(ctx, 1) != 0;
    const uint32_t w = arg(ctx, 2);
    const auto bytes = static_cast<int32_t>(arg(ctx, 3));
    put_palette_load(rdram, cell, physical_texture(stack_word(rdram, ctx, 1)), palette_size(large));
    put_command(
        rdram, cell,
        dl::texture_image(dl::kImageFormatCi, texel_size(large), w, physical_texture(stack_word(rdram, ctx, 0))));
    const uint32_t line = large ? static_cast<uint32_t>((bytes + 7) >> 3) : 0;
    put_command(rdram, cell, dl::set_tile(ci_tile(texel_size(large), line, dl::kLoadingTile)));
    put_command(rdram, cell, dl::set_tile(ci_tile(texel_size(large), line, dl::kRenderTile)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B6F18, 0x1F0, func_800B6F18);

extern "C" void func_800B7824(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    put_command(rdram, cell, dl::call_list(physical_texture(rom::kFrameList.address)));
    ctx->r2 = xlate::n64_reg(xlate::rd_u32(rdram, cell));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B7824, 0x24, func_800B7824);

// A text image with the text palette unless the flags are negative.
extern "C" void func_800B7A24(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t key = arg(ctx, 1);
    if (static_cast<int32_t>(key) >= 0) {
        ctx->r2 = 0;
        return;
    }
    ctx->r2 = xlate::n64_reg(load_text(rdram, ctx, arg(ctx, 0), key, arg(ctx, 2)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B7A24, 0x240, func_800B7A24);

// The rendered text of a number: the key is always a text key.
extern "C" void func_800B7E70(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t key = 0xC0000000u | (arg(ctx, 1) & 0xFFFFF);
    ctx->r2 = xlate::n64_reg(load_text(rdram, ctx, arg(ctx, 0), key, arg(ctx, 2)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B7E70, 0x23C, func_800B7E70);

// The text palette once the text's box is ready; the third argument is not
// read.
extern "C" void func_800B7C64(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const uint32_t key = arg(ctx, 1);
    uint32_t box = 0;
    if (static_cast<int32_t>(key) < 0) {
        box = call(func_800B65E4, rdram, ctx, key, arg(ctx, 3));
        if (box != 0) {
            call(func_80029070, rdram, ctx, cell);
        }
    }
    ctx->r2 = xlate::n64_reg(box);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B7C64, 0x78, func_800B7C64);

// Rows r..r+n-1 of a text image, loaded as 8-bit units of two texels; the
// render tile keeps the image's own row numbers.
extern "C" void func_800B7CDC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const uint32_t key = arg(ctx, 1);
    const auto r = static_cast<int32_t>(arg(ctx, 2));
    const auto n = static_cast<int32_t>(arg(ctx, 3));
    const uint32_t box = static_cast<int32_t>(key) < 0 ? call(func_800B65E4, rdram, ctx, key, 0) : 0;
    if (box == 0) {
        ctx->r2 = 0;
        return;
    }
    const uint16_t width = xlate::read(rdram, box, TextBox::width);
    const int32_t s = static_cast<int16_t>(width);
    const auto top = static_cast<uint32_t>(r << 2);
    const auto bottom = static_cast<uint32_t>((r + n) * 4 - 4);
    put_command(rdram, cell,
                dl::texture_image(dl::kImageFormatCi, dl::kImageSize8, static_cast<uint32_t>(s >> 1),
                                  xlate::read(rdram, box, TextBox::image)));
    put_command(rdram, cell, dl::set_tile(ci_tile(dl::kImageSize8, (width + 14u) >> 4, dl::kLoadingTile)));
    put_command(rdram, cell, dl::load_sync());
    put_command(rdram, cell, dl::load_tile(dl::kLoadingTile, 0, top, static_cast<uint32_t>(2 * s - 2), bottom));
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell,
                dl::set_tile(ci_tile(dl::kImageSize4, static_cast<uint32_t>((s + 14) >> 4), dl::kRenderTile)));
    put_command(rdram, cell, dl::set_tile_size(dl::kRenderTile, 0, top, static_cast<uint32_t>((s - 1) << 2), bottom));
    ctx->r2 = xlate::n64_reg(box);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B7CDC, 0x194, func_800B7CDC);

// A 32 x 16 4-bit icon of the main segment with the text palette.
extern "C" void func_800B80AC(uint8_t* rdram, xlate_context* ctx) {
    constexpr int32_t kIconWidth = 32, kIconHeight = 16;
    const uint32_t cell = arg(ctx, 0);
    const uint32_t icon = arg(ctx, 1);
    call(func_80029070, rdram, ctx, cell);
    const uint32_t image = call(func_80027D9C, rdram, ctx, icon);
    put_block_load(rdram, cell, physical_texture(image), (kIconWidth * kIconHeight + 3) >> 2, kIconWidth >> 4);
    put_command(rdram, cell, dl::set_tile(ci_tile(dl::kImageSize4, 2, dl::kRenderTile)));
    put_render_size(rdram, cell, kIconWidth, kIconHeight);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B80AC, 0x1B0, func_800B80AC);
