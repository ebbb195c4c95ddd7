// The drawers of the texts the player stores or edits: a saved record's
// name, a record's card, the working record's two texts, an entry field
// with its label, value and blinking text cursor, and a page of the
// character grid with its cursor. A text the image cache cannot give leaves
// out what reads it; a grid page not ready drops the element's commands.
#include "display_list/commands.h"
#include "element_quads.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/text.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/grid_pages.h"
#include "game/front_end/images.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/pak_saves.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "image_words.h"
#include "pending_routines.h"
#include "screen_lists.h"
#include "text_box_image.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

constexpr uint32_t kNoPalette = 0x80000000;
constexpr uint32_t kImageOnly = kNoPalette | kTextBoxFlag;
constexpr uint32_t kFrame = 0x20;
constexpr uint32_t kNamedRecord = 702;
constexpr uint32_t kEmptyRecord = 701;
constexpr uint32_t kRecordNameScale = 42;
constexpr uint32_t kRecordKinds = 706;
constexpr uint32_t kSecondCaption = 454;
constexpr int32_t kWideRecordText = 99;

uint32_t work_text(uint32_t offset) {
    return kRecordWorkArea.address + offset;
}

void put_dim_flat(uint8_t* rdram, uint32_t cell, uint32_t e) {
    put_command(rdram, cell, dl::primitive_colour(backing_colour(rdram, e)));
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
}
void put_full_textured(uint8_t* rdram, uint32_t cell, uint32_t e) {
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kTexturedCombine);
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
}

// A record text on quad q, stretched from 99 texels on.
void put_record_text(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t text, uint32_t q) {
    put_stretched_text(rdram, cell, call(func_800B7A24, rdram, ctx, cell, text, kImageOnly), q, kWideRecordText);
}

} // namespace

// Kind 0x78: saved record p's name centred over its backing, or the
// message of an empty or a named slot.
extern "C" void func_8009F16C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    put_dim_flat(rdram, cell, e);
    put_quad(rdram, cell, 0);
    put_full_textured(rdram, cell, e);
    const uint32_t r = call(func_800BC254, rdram, ctx, parameter_of(rdram, e));
    if (xlate::rd_u8(rdram, r) != 0) {
        const uint32_t t = call(func_800B7A24, rdram, ctx, cell, r, kTextBoxFlag);
        call(func_80099A1C, rdram, ctx, cell, t, kRecordNameScale, 0);
        return;
    }
    const uint32_t n = xlate::read(rdram, e, ScreenElement::value) != 0 ? kNamedRecord : kEmptyRecord;
    const StackFrame frame(ctx, kFrame);
    frame.set_argument(rdram, 0, 0);
    call(func_80099C80, rdram, ctx, cell, n, kRecordNameScale, kTextBoxFlag);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009F16C, 0x1F4, func_8009F16C);

// Kind 0x79: record p's kind, its two texts and the caption between them
// over the card's backing; an empty record shows only the backing.
extern "C" void func_800A08AC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t p = parameter_of(rdram, e);
    put_command(rdram, cell, dl::primitive_colour(backing_colour(rdram, e)));
    put_command(rdram, cell, dl::call_list(rom::kRecordCardList.address & 0x1FFFFFFF));
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    const uint32_t v = call(func_800BC344, rdram, ctx, p) & 0xFF;
    if (v == 0) {
        return;
    }
    call(func_80095718, rdram, ctx, cell, kRecordKinds + v, kTextBoxFlag);
    put_quad(rdram, cell, 0);
    put_record_text(rdram, ctx, cell, call(func_800BC294, rdram, ctx, p), 1);
    call(func_80095718, rdram, ctx, cell, kSecondCaption, kImageOnly);
    put_quad(rdram, cell, 2);
    put_record_text(rdram, ctx, cell, call(func_800BC2EC, rdram, ctx, p), 3);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A08AC, 0x2B4, func_800A08AC);

// Kind 0x7E: the working record's two texts, each on two quads.
extern "C" void func_800A05E4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    put_dim_flat(rdram, cell, e);
    for (uint32_t q = 0; q < 4; q++) {
        put_quad(rdram, cell, q);
    }
    put_full_textured(rdram, cell, e);
    for (const uint32_t first : {0u, 2u}) {
        const uint32_t text = work_text(first == 0 ? RecordWorkArea::second_text : RecordWorkArea::third_text);
        call(func_800B7A24, rdram, ctx, cell, text, kImageOnly);
        put_quad(rdram, cell, first);
        put_quad(rdram, cell, first + 1);
        put_command(rdram, cell, dl::pipe_sync());
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A05E4, 0x2C8, func_800A05E4);

namespace {

struct EntryField {
    uint32_t label;
    int32_t text; // a work-area text, kOwnerName, or kNoText
    uint32_t corner;
};
constexpr int32_t kOwnerName = -1;
constexpr int32_t kNoText = -2;
constexpr int32_t kFirst = static_cast<int32_t>(RecordWorkArea::first_text);
constexpr int32_t kSecond = static_cast<int32_t>(RecordWorkArea::second_text);
constexpr int32_t kThird = static_cast<int32_t>(RecordWorkArea::third_text);
constexpr EntryField kEntryFields[] = {
    {705, kFirst, 6},  {691, kSecond, 6}, {692, kThird, 6},     {706, kFirst, 6},  {832, kFirst, 8},  {832, kFirst, 10},
    {831, kSecond, 8}, {831, kThird, 10}, {706, kOwnerName, 6}, {691, kNoText, 6}, {692, kNoText, 6},
};
constexpr uint8_t kBlinkBits = 0xC0;

void put_value_box(uint8_t* rdram, uint32_t cell, uint32_t q) {
    put_command(rdram, cell, dl::triangles({q, q + 1, 5}, {q, 5, 4}));
}

// The text cursor under the character at the cursor, 210/240 units a pixel.
void put_text_cursor(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t text) {
    const uint32_t at = xlate::read(rdram, kScratchWords, NameEntryState::text_cursor);
    const uint32_t w = call(func_80028614, rdram, ctx, text, 8, at);
    const uint32_t l = w & 0xFFFF, k = w >> 16;
    const auto xl = static_cast<int32_t>(l * 210 / 240);
    const auto xr = static_cast<int32_t>((l + k) * 210 / 240 + 1);
    put_pool_load(rdram, ctx, cell, 16, 4);
    for (const int32_t y : {-6, 8}) {
        put_pool_vertex(rdram, {.x = xl, .y = y});
        put_pool_vertex(rdram, {.x = xr, .y = y});
    }
    put_quad(rdram, cell, 4);
}

} // namespace

// Kind 0x7D, entry field p (0..10): its label on quad 0 and its value in
// the value box, with the text cursor while the field is edited.
extern "C" void func_800A0034(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t p = parameter_of(rdram, e);
    if (p >= std::size(kEntryFields)) {
        return;
    }
    const EntryField& f = kEntryFields[p];
    const uint32_t text = f.text == kNoText      ? 0
                          : f.text == kOwnerName ? call(func_800BBB68, rdram, ctx)
                                                 : work_text(static_cast<uint32_t>(f.text));
    put_dim_flat(rdram, cell, e);
    put_quad(rdram, cell, 0);
    if (text != 0) {
        put_value_box(rdram, cell, f.corner);
    }
    const uint8_t blink = xlate::read(rdram, kScreenDriver.address, ScreenDriver::pulse);
    if (text != 0 && xlate::read(rdram, kScratchWords, NameEntryState::field) == static_cast<int32_t>(p) &&
        (blink & kBlinkBits) != 0) {
        put_text_cursor(rdram, ctx, cell, text);
    }
    put_full_textured(rdram, cell, e);
    call(func_80095718, rdram, ctx, cell, f.label, kTextBoxFlag);
    put_quad(rdram, cell, 0);
    if (text != 0) {
        call(func_800B7A24, rdram, ctx, cell, text, kImageOnly);
        put_value_box(rdram, cell, f.corner);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A0034, 0x5B0, func_800A0034);

namespace {

constexpr int32_t kLastColumn = 14;
constexpr uint32_t kMarkerPage = 0x80;
constexpr uint32_t kPageFlags = 0x88;
constexpr uint32_t kBands = 6;
constexpr uint32_t kBandRows = 14;

// Column col's centre in half cells: a page with a marker column has no
// gaps, the others a gap after columns 4 and 9.
int32_t cursor_x(int32_t col, bool marker) {
    int32_t j = 2 * col - 4;
    if (!marker) {
        j = col <= 4 ? 2 * col - 6 : col <= 9 ? 2 * col - 5 : 2 * col - 4;
    }
    return 6 * j - 1;
}

// Twelve bytes of a triangle wave of period 512, 80 apart from phase P.
uint32_t wave(int32_t phase, uint32_t k) {
    const auto v = static_cast<uint32_t>(phase) + 80 * k;
    return (v & 0x100) != 0 ? v & 0xFF : 255 - (v & 0xFF);
}

void put_cursor_boxes(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t e, int32_t phase) {
    const bool marker = (parameter_of(rdram, e) & kMarkerPage) != 0;
    const int32_t x = cursor_x(xlate::read(rdram, kScratchWords, NameEntryState::column), marker);
    const int32_t y = 12 * xlate::read(rdram, kScratchWords, NameEntryState::row);
    put_dim_flat(rdram, cell, e);
    put_pool_load(rdram, ctx, cell, 20, 8);
    constexpr uint32_t kOrder[4] = {0, 1, 3, 2};
    const int32_t corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const uint32_t outer : {0u, 1u}) {
        for (uint32_t c = 0; c < 4; c++) {
            const uint32_t k = kOrder[c];
            uint32_t rgb[3] = {wave(phase, k), wave(phase, k + 4), wave(phase, k + 8)};
            for (uint32_t& b : rgb) {
                b = outer != 0 ? (b >> 1) | 0x80 : b;
            }
            put_pool_vertex(rdram, {.x = x + corners[c][0] * (outer != 0 ? 7 : 6),
                                    .y = y + corners[c][1] * (outer != 0 ? 8 : 5),
                                    .colour = dl::rgba(rgb[0], rgb[1], rgb[2], 0xFF)});
        }
    }
    put_quad(rdram, cell, 5);
}

// The page image's six bands of 14 rows, 256 texels wide, on the strip of
// slots 0..13.
void put_page_bands(uint8_t* rdram, uint32_t cell, const TextBoxImage& page) {
    for (uint32_t b = 0; b < kBands; b++) {
        const uint32_t top = 4 * kBandRows * b, bottom = top + 4 * kBandRows;
        put_command(rdram, cell,
                    dl::texture_image(dl::kImageFormatCi, dl::kImageSize8, static_cast<uint32_t>(page.stride >> 1),
                                      page.image));
        put_command(rdram, cell,
                    dl::set_tile(
                        {.format = dl::kImageFormatCi, .size = dl::kImageSize8, .line = 16, .tile = dl::kLoadingTile}));
        put_command(rdram, cell, dl::load_sync());
        put_command(rdram, cell, dl::load_tile(dl::kLoadingTile, 0, top, 0x1FE, bottom));
        put_command(rdram, cell, dl::pipe_sync());
        put_command(rdram, cell, dl::set_tile({.format = dl::kImageFormatCi, .size = dl::kImageSize4, .line = 16}));
        put_command(rdram, cell, dl::set_tile_size(dl::kRenderTile, 0, top, 0x3FC, bottom));
        put_command(rdram, cell, quad_triangles(2 * b));
    }
}

// The ring between the cursor's boxes in the element's grey.
void put_cursor_ring(uint8_t* rdram, uint32_t cell, uint32_t e) {
    const uint32_t g = xlate::read(rdram, e, ScreenElement::grey);
    put_command(rdram, cell, dl::primitive_colour(dl::rgba(g, g, g, xlate::read(rdram, e, ScreenElement::alpha))));
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
    put_command(rdram, cell, dl::triangles({25, 21, 20}, {25, 20, 24}));
    put_command(rdram, cell, dl::triangles({25, 27, 23}, {25, 23, 21}));
    put_command(rdram, cell, dl::triangles({23, 27, 26}, {23, 26, 22}));
    put_command(rdram, cell, dl::triangles({20, 22, 26}, {20, 26, 24}));
}

} // namespace

// Kind 0x7C: the character grid's page with the cursor while its column is
// 14 or less. The interpreter passes no ring grey: the element's is used.
extern "C" void func_8009F360(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t start = xlate::rd_u32(rdram, cell);
    const int32_t phase = xlate::read(rdram, kGridCursorPhase) + 8;
    xlate::write(rdram, kGridCursorPhase, phase);
    const bool cursor = xlate::read(rdram, kScratchWords, NameEntryState::column) <= kLastColumn;
    if (cursor) {
        put_cursor_boxes(rdram, ctx, cell, e, phase);
    }
    put_command(rdram, cell, dl::primitive_colour(xlate::read(rdram, e, ScreenElement::alpha)));
    const uint32_t key = call(func_800956A8, rdram, ctx, xlate::read(rdram, e, ScreenElement::type),
                              xlate::read(rdram, e, ScreenElement::value));
    const uint32_t t = call(func_800B65E4, rdram, ctx, key, kPageFlags);
    if (t == 0) {
        xlate::wr_u32(rdram, cell, start);
        return;
    }
    call(func_80029070, rdram, ctx, cell);
    put_command(rdram, cell, dl::pipe_sync());
    put_page_bands(rdram, cell, text_box_image(rdram, t));
    if (cursor) {
        put_cursor_ring(rdram, cell, e);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009F360, 0xCD4, func_8009F360);
