// Kind 0x64, a page of the command list: eight rows, each an icon with its
// caption, a centred heading or the page line with its number and arrows,
// over a frame with a bar on the cursor row. A page past the page count
// shows only the dimmed frame.
#include "display_list/commands.h"
#include "element_quads.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/grid_pages.h"
#include "game/front_end/images.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "image_words.h"
#include "screen_lists.h"
#include "text_box_image.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

constexpr uint32_t kRows = 8;
constexpr uint32_t kRowsAPage = 8; // row words of a page
// A vertex takes 16 bytes, so row j starts at byte 48 * j, row 2 at byte 96.
constexpr uint32_t kRowShape = 48; // three vertices a row
// Kinds 0 to 6 are icon rows, 7 to 10 headings, and 11 or more page lines. Headings and page lines
// both count from entry 0 of the same table, so kinds 7 and 11 read the same text.
constexpr int32_t kIconRows = 7;
constexpr int32_t kHeadingRows = 11;
constexpr uint32_t kCaptionEntries = 26;
constexpr int32_t kNarrowestCaption = 64;
constexpr uint16_t kCursorRow = 0x0F;
constexpr uint16_t kUpArrow = 0x400;
constexpr uint16_t kDownArrow = 0x800;
constexpr uint32_t kArrowPicture = 212;
constexpr uint32_t kTextWithPalette = 24;

// Serves two uses. As the frame it relies on slots 6 to 9 being loaded before func_800A0B60 is
// entered; in put_page_line the same slots hold the up arrow, because the 14-vertex load has
// replaced them.
const dl::CommandWords kFrameTriangles = dl::triangles({7, 9, 8}, {7, 8, 6});

uint32_t message_entry(const uint8_t* rdram, uint32_t m) {
    return xlate::rd_u16(rdram, rom::kGaugeKeys.address + 2 * m);
}
// Entry s of the heading and page-line table, through the message table.
uint32_t heading_message(const uint8_t* rdram, uint32_t s) {
    return message_entry(rdram, xlate::rd_u16(rdram, rom::kCommandHeadings.address + 2 * s));
}

// Loads row j's three vertices into slots 0 to 2 and the next three of the table into slots 3 to
// 5, so neighbouring rows share an edge.
void put_row_shape(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t j) {
    put_vertex_load(rdram, ctx, cell, 0, 6, rom::kCommandRowShapes.address + kRowShape * j);
}

void put_texture_corner(uint8_t* rdram, uint32_t cell, uint32_t slot, int32_t s, int32_t t) {
    put_command(rdram, cell, dl::modify_vertex(slot, dl::kVertexTexture, dl::half_words(kTexel * s, kTexel * t)));
}

// Icon v of the text palette and caption k, given at least 64 texels.
void put_icon_row(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t j, int32_t k, uint32_t v) {
    put_row_shape(rdram, ctx, cell, j);
    call(func_800B80AC, rdram, ctx, cell, v);
    put_texture_corner(rdram, cell, 4, 0, 16);
    put_texture_corner(rdram, cell, 5, 24, 16);
    // The icon has to be drawn before the caption's corners are set: slots 1 and 4 belong to both
    // quads and get new texture coordinates below.
    put_command(rdram, cell, dl::triangles({2, 5, 4}, {2, 4, 1}));
    const uint32_t caption = message_entry(rdram, kCaptionEntries + static_cast<uint32_t>(k));
    const uint32_t t = call(func_80095718, rdram, ctx, cell, caption, kTextBoxFlag);
    if (t == 0) {
        return;
    }
    // The row shape fixes the quad's width, so w decides how much texture spans it. A 40-texel
    // caption is mapped as 64 and covers 40/64 of the quad instead of being stretched; a 100-texel
    // one is squeezed to fit.
    const int32_t w = std::max(text_box_image(rdram, t).width, kNarrowestCaption);
    put_texture_corner(rdram, cell, 0, 0, 0);
    put_texture_corner(rdram, cell, 1, w, 0);
    put_texture_corner(rdram, cell, 3, 0, kTextRows);
    put_texture_corner(rdram, cell, 4, w, kTextRows);
    put_command(rdram, cell, dl::triangles({1, 4, 3}, {1, 3, 0}));
}

// A heading centred on x 0 at 42/64 units a texel.
void put_heading(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t j, int32_t k) {
    put_pool_load(rdram, ctx, cell, 0, 4);
    const uint32_t t = call(func_80095718, rdram, ctx, cell,
                            heading_message(rdram, static_cast<uint32_t>(k - kIconRows)), kTextBoxFlag);
    // The vertex load is already in the list at this point, but without a text box no vertices and
    // no quad follow it.
    if (t == 0) {
        return;
    }
    const TextBoxImage b = text_box_image(rdram, t);
    // A 128-texel heading gives half = 84, so the quad runs from -84 to 84. Row 3 is centred on y
    // 36 and covers 30 to 42, which makes heading rows 12 units high without gaps.
    const int32_t half = 42 * b.width / 64, y = 12 * static_cast<int32_t>(j);
    const int32_t s = kTexel * b.width, h = kTexel * b.height;
    put_pool_vertex(rdram, {.x = -half, .y = y - 6, .s = 0, .t = 0});
    put_pool_vertex(rdram, {.x = half, .y = y - 6, .s = s, .t = 0});
    put_pool_vertex(rdram, {.x = -half, .y = y + 6, .s = 0, .t = h});
    put_pool_vertex(rdram, {.x = half, .y = y + 6, .s = s, .t = h});
    put_quad(rdram, cell, 0);
}

// The page line's arrows, its page number v + 1 and its text.
void put_page_line(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint16_t value, int32_t k, uint32_t v) {
    // Slots 0 to 5 carry the number and the text, 6 to 9 the up arrow and 10 to 13 the down arrow.
    // Texture coordinates come with the shape, so each picture only has to be set up right before
    // its triangles.
    put_vertex_load(rdram, ctx, cell, 0, 14, rom::kPageLineShape.address);
    if ((value & kUpArrow) != 0) {
        call(func_800B74F0, rdram, ctx, cell, 48, 16, kArrowPicture);
        put_command(rdram, cell, kFrameTriangles);
    }
    if ((value & kDownArrow) != 0) {
        call(func_800B74F0, rdram, ctx, cell, 32, 16, kArrowPicture);
        put_command(rdram, cell, dl::triangles({11, 13, 12}, {11, 12, 10}));
    }
    call(func_800B7E70, rdram, ctx, cell, v + 1, kTextBoxFlag);
    put_command(rdram, cell, dl::triangles({2, 5, 4}, {2, 4, 1}));
    call(func_80095718, rdram, ctx, cell, heading_message(rdram, static_cast<uint32_t>(k - kHeadingRows)),
         kTextWithPalette);
    put_command(rdram, cell, dl::triangles({1, 4, 3}, {1, 3, 0}));
}

} // namespace

extern "C" void func_800A0B60(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t a = xlate::read(rdram, e, ScreenElement::alpha);
    // Bits 4 and 5 of the type hold the page, 0 to 3; a low byte of 0x20 means page 2.
    const uint32_t page = (xlate::read(rdram, e, ScreenElement::type) >> 4) & 3;
    const uint16_t value = xlate::read(rdram, e, ScreenElement::value);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
    put_command(rdram, cell, dl::pipe_sync());
    if (static_cast<int32_t>(page) >= xlate::read(rdram, kInputWords.address, InputWords::connected)) {
        // A quarter of the element's alpha, where a page within the count gets half: 255 gives 63
        // here and 127 there.
        put_command(rdram, cell, dl::primitive_colour(a >> 2));
        put_command(rdram, cell, kFrameTriangles);
        return;
    }
    put_command(rdram, cell, dl::primitive_colour(a >> 1));
    put_command(rdram, cell, kFrameTriangles);
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    put_row_shape(rdram, ctx, cell, value & kCursorRow);
    // Slots 2 and 3 are opposite corners of the row and the ends of the edge both bar triangles
    // share. That edge gets zero alpha, while corners 0 and 5 keep their loaded colours.
    put_command(rdram, cell, dl::modify_vertex(2, dl::kVertexColour, 0xFFFFFF00));
    put_command(rdram, cell, dl::modify_vertex(3, dl::kVertexColour, 0xFFFFFF00));
    put_command(rdram, cell, dl::triangles({2, 5, 3}, {2, 3, 0}));
    // The bar must finish drawing before the combine mode changes from shaded to textured.
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, dl::primitive_colour(a));
    put_command(rdram, cell, kTexturedCombine);
    for (uint32_t j = 0; j < kRows; j++) {
        const auto r = xlate::read(rdram, kRowWords, TableRows::word[kRowsAPage * page + j]);
        // The high part selects the kind of row and the low four bits its number: 0x35 is icon 5
        // with caption 3, read from message entry 26 + 3 = 29.
        const int32_t k = r >> 4;
        const auto v = static_cast<uint32_t>(r & 15);
        if (k < kIconRows) {
            put_icon_row(rdram, ctx, cell, j, k, v);
        } else if (k < kHeadingRows) {
            put_heading(rdram, ctx, cell, j, k);
        } else {
            put_page_line(rdram, ctx, cell, value, k, v);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A0B60, 0x7B8, func_800A0B60);
