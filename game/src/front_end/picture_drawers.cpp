// Element drawers over pictures and player colours: a picture of two 64-row
// slots, an eight-segment gauge, a rendered name as a strip of 160-texel
// bands, and a panel in the player's colour with a row of bars.
#include "display_list/commands.h"
#include "element_quads.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/text.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/images.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "image_words.h"
#include "name_bands.h"
#include "screen_lists.h"
#include "text_box_image.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

constexpr uint32_t kKseg0 = 0x80000000;
constexpr int32_t kSlotRows = 64;
constexpr uint32_t kGaugeSegments = 8;
constexpr uint32_t kPanelPlacement = 19;
constexpr uint32_t kPanelVertices = 8;
constexpr uint32_t kNameFlags = 264;
constexpr int32_t kBand = 160;

// One slot's 64 rows of the picture, loaded as a block, drawn on `triangles`.
void put_slot(uint8_t* rdram, xlate_context* ctx, uint32_t cell, int32_t slot, uint32_t key,
              const dl::CommandWords& triangles) {
    call(func_800B75CC, rdram, ctx, cell, static_cast<uint32_t>(kSlotRows * slot), key);
    put_command(rdram, cell, dl::load_sync());
    put_command(rdram, cell, dl::load_block(dl::kLoadingTile, 0, 0x40, 0x3FF, 0x200));
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell,
                dl::set_tile({.format = dl::kImageFormatCi, .size = dl::kImageSize4, .line = 4, .tile = 0}));
    put_command(rdram, cell, dl::set_tile_size(dl::kRenderTile, 0, 0, 4 * (kSlotRows - 1), 4 * (kSlotRows - 1)));
    put_command(rdram, cell, triangles);
}

} // namespace

// An odd first slot shows the second slot's band on the first quad.
extern "C" void func_80099790(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1), key = arg(ctx, 2);
    const auto a = static_cast<int8_t>(xlate::read(rdram, e, ScreenElement::slot));
    const auto b = static_cast<int8_t>(xlate::read(rdram, e, ScreenElement::clamped_slot));
    const bool swapped = (a & 1) != 0;
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, dl::clear_geometry_mode(dl::kGeometryCullFront | dl::kGeometryCullBack));
    put_command(rdram, cell, dl::set_geometry_mode(dl::kGeometryCullFront));
    put_command(rdram, cell, kTexturedCombine);
    put_command(rdram, cell, kRgba16Lookup);
    put_slot(rdram, ctx, cell, swapped ? b : a, key, quad_triangles(0));
    put_command(rdram, cell, dl::pipe_sync());
    put_slot(rdram, ctx, cell, swapped ? a : b, key, dl::triangles({4, 6, 7}, {4, 7, 5}));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80099790, 0x28C, func_80099790);

// The first n segments in the element's grey, the rest black at a quarter
// of its alpha.
extern "C" void func_8009B9D8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const int32_t n = static_cast<int8_t>(xlate::read(rdram, e, ScreenElement::target_slot));
    const uint32_t alpha = xlate::read(rdram, e, ScreenElement::alpha);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    for (int32_t q = 0; q < n; q++) {
        put_quad(rdram, cell, static_cast<uint32_t>(q));
    }
    put_command(rdram, cell, dl::primitive_colour(alpha >> 2));
    for (int32_t q = n < 0 ? 0 : n; q < static_cast<int32_t>(kGaugeSegments); q++) {
        put_quad(rdram, cell, static_cast<uint32_t>(q));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009B9D8, 0x420, func_8009B9D8);

namespace {

// A pair of the strip's vertices: its top and bottom at x, column `column`.
void put_band_pair(uint8_t* rdram, int32_t x, int32_t column, int32_t height) {
    put_pool_vertex(rdram, {.x = x, .y = -6, .z = 48, .s = kTexel * column, .t = 0});
    put_pool_vertex(rdram, {.x = x, .y = 6, .z = 48, .s = kTexel * column, .t = kTexel * (height - 1)});
}

} // namespace

// Widths of 160 texels and more are squeezed into 130 units; narrower names
// keep half a unit a texel. A name still loading draws nothing.
extern "C" void func_8009C6A0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), key = arg(ctx, 1);
    const uint32_t img = call(func_800B65E4, rdram, ctx, key, kNameFlags);
    if (img == 0) {
        return;
    }
    const TextBoxImage n = text_box_image(rdram, img);
    const int32_t w = n.width;
    const int32_t half = w >= kBand ? 65 : w / 2;
    const int32_t step = w >= kBand ? static_cast<int32_t>(10400u / (static_cast<uint32_t>(w) & 0xFFFF)) : 65;
    int32_t x = -half / 2;
    call(func_80029070, rdram, ctx, cell);
    put_pool_load(rdram, ctx, cell, 0, 2 * (w / kBand) + 4);
    uint32_t band = 0;
    for (int32_t b = 0; b < w; b += kBand, band++) {
        const int32_t first = band == 0 ? b : b - 1;
        const int32_t last = b + kBand >= w ? w - 1 : b + kBand;
        put_band_pair(rdram, x, first, n.height);
        put_name_band(rdram, cell, band, first, last, n);
        x += step;
    }
    put_band_pair(rdram, half / 2, w - 1, n.height);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009C6A0, 0x4D0, func_8009C6A0);

namespace {

uint32_t colour_triple(const uint8_t* rdram, uint32_t at) {
    return dl::rgba(xlate::rd_u8(rdram, at), xlate::rd_u8(rdram, at + 1), xlate::rd_u8(rdram, at + 2), 0xFF);
}

bool edits_parameter(const uint8_t* rdram, uint32_t p) {
    const int32_t words[] = {xlate::read(rdram, kScratchWords, NameEntryState::column),
                             xlate::read(rdram, kScratchWords, NameEntryState::row),
                             xlate::read(rdram, kScratchWords, NameEntryState::field),
                             xlate::read(rdram, kScratchWords, NameEntryState::text_cursor)};
    for (const int32_t w : words) {
        if (static_cast<int32_t>(p) == w) {
            return true;
        }
    }
    return false;
}

// c bars 10 units apart around the centre, each in its colour of the table.
void put_bars(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t c) {
    put_pool_load(rdram, ctx, cell, 0, static_cast<int32_t>(4 * c));
    for (uint32_t i = 0; i < c; i++) {
        const int32_t x = 10 * static_cast<int32_t>(i) - 35; // (i - 3.5) x 10, exact
        const uint32_t colour = colour_triple(rdram, rom::kBarColours.address + 3 * i);
        for (const int32_t y : {-2, 2}) {
            put_pool_vertex(rdram, {.x = x - 4, .y = y, .colour = colour});
            put_pool_vertex(rdram, {.x = x + 4, .y = y, .colour = colour});
        }
    }
    for (uint32_t q = 0; q < c; q++) {
        put_quad(rdram, cell, q);
    }
}

} // namespace

// Placement 19's panel coloured by the player's triple; a panel whose
// parameter a name entry word holds keeps the header's grey.
extern "C" void func_8009BDF8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t p = parameter_of(rdram, e);
    const uint16_t c = xlate::read(rdram, e, ScreenElement::value);
    if (!edits_parameter(rdram, p)) {
        put_command(rdram, cell, dl::primitive_colour(xlate::read(rdram, e, ScreenElement::alpha)));
    }
    const uint32_t k = call(func_800A5D24, rdram, ctx, p);
    const uint32_t panel = rom::kElementPlacements.address + ElementPlacement::size * kPanelPlacement;
    put_vertex_load(rdram, ctx, cell, 0, xlate::read(rdram, panel, ElementPlacement::vertex_count),
                    xlate::read(rdram, panel, ElementPlacement::vertices));
    const uint32_t colour = colour_triple(rdram, rom::kPlayerColours.address + 3 * k);
    for (uint32_t v = 0; v < kPanelVertices; v++) {
        put_command(rdram, cell, dl::modify_vertex(v, dl::kVertexColour, colour));
    }
    put_command(rdram, cell, dl::call_list(xlate::read(rdram, panel, ElementPlacement::display_list) + kKseg0));
    if (c != 0) {
        put_bars(rdram, ctx, cell, c);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009BDF8, 0x8A8, func_8009BDF8);
