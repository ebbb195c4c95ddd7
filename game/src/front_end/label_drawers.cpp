// Element drawers that put rendered texts on their element's quads: a
// side's name or a record's text as a centred label over a darker backing,
// a message fitted to the first quad, a value with its rating, and the
// statistics card. A text the image cache cannot give draws nothing of
// what needs it.
#include "display_list/commands.h"
#include "element_quads.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/text.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/grid_pages.h"
#include "game/front_end/images.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "image_words.h"
#include "screen_lists.h"
#include "text_block.h"
#include "text_box_image.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

constexpr uint32_t kNoPalette = 0x80000000; // a text load's flags: the caller's palette stays
constexpr int32_t kWidestLabel = 128;
constexpr uint16_t kRatedValue = 0x6704;
constexpr uint16_t kNoValue = 0x8000;
constexpr uint32_t kRatedEntry = 4;

uint32_t table_key(const uint8_t* rdram, const rom::RomData& table, uint32_t index) {
    return xlate::rd_u16(rdram, table.address + 2 * index);
}

// Slots 4..7: the text's rows 1 to 13, centred on x = -3 at 89/128 units a
// texel, squeezed to the width of 128 texels beyond it.
void put_label_quad(uint8_t* rdram, xlate_context* ctx, uint32_t cell, int32_t w) {
    int32_t left = -48, right = 41;
    if (w < kWidestLabel) {
        const int32_t a = (w * 89) >> 8;
        left = -a - 3;
        right = a - 3;
    }
    put_pool_load(rdram, ctx, cell, 4, 4);
    for (const int32_t t : {kTexel, 13 * kTexel}) {
        const int32_t y = t == kTexel ? -6 : 6;
        put_pool_vertex(rdram, {.x = left, .y = y, .s = 0, .t = t});
        put_pool_vertex(rdram, {.x = right, .y = y, .s = kTexel * w, .t = t});
    }
}

} // namespace

// Kinds 0x12, 0x22 and 0x32: the display name of side p.
extern "C" void func_8009B94C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t name = call(func_800A5C28, rdram, ctx, parameter_of(rdram, e));
    call(func_8009B438, rdram, ctx, cell, e, name, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009B94C, 0x3C, func_8009B94C);

// The text of an address as a label on quad 1, the placement's quad 0 its
// backing.
extern "C" void func_8009B438(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1), text = arg(ctx, 2), flags = arg(ctx, 3);
    put_backing_then_texture(rdram, cell, e, true);
    const uint32_t t = call(func_800B65E4, rdram, ctx, text, (flags & 0xFFFF) | kTextBoxFlag);
    if (t == 0) {
        return;
    }
    put_label_quad(rdram, ctx, cell, text_box_image(rdram, t).width);
    call(func_80029070, rdram, ctx, cell);
    put_text_block(rdram, cell, t);
    put_quad(rdram, cell, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009B438, 0x270, func_8009B438);

// Quad 0's texture coordinates fitted to message n's text.
extern "C" void func_8009D2C0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), n = arg(ctx, 1);
    const uint32_t t = call(func_80095718, rdram, ctx, cell, n & 0xFFFF, kTextBoxFlag);
    if (t == 0) {
        return;
    }
    const TextBoxImage b = text_box_image(rdram, t);
    const int32_t s = kTexel * b.width, h = kTexel * b.height;
    const int32_t corners[4][2] = {{0, 0}, {s, 0}, {0, h}, {s, h}};
    for (uint32_t k = 0; k < 4; k++) {
        put_command(rdram, cell,
                    dl::modify_vertex(k, dl::kVertexTexture, dl::half_words(corners[k][0], corners[k][1])));
    }
    put_quad(rdram, cell, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009D2C0, 0x104, func_8009D2C0);

// Kind 0x72: the parameter's message over the darker quad 0.
extern "C" void func_8009D3C4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    put_command(rdram, cell, dl::primitive_colour(backing_colour(rdram, e)));
    put_command(rdram, cell, kShadedCombine);
    put_quad(rdram, cell, 0);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kTexturedCombine);
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    call(func_8009D2C0, rdram, ctx, cell, table_key(rdram, rom::kMessagePictures, parameter_of(rdram, e)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009D3C4, 0x180, func_8009D3C4);

namespace {

uint32_t rating_of(uint32_t v) {
    if (v > 293) {
        return 580;
    }
    if (v > 272) {
        return 579;
    }
    return v >= 240 ? 578 : 577;
}

// The value's message, the value scaled by the option's factor, and its rating.
void put_rated_value(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t v) {
    call(func_80095718, rdram, ctx, cell, table_key(rdram, rom::kValueMessages, kRatedEntry), kTextBoxFlag);
    put_quad(rdram, cell, 0);
    const uint8_t k = xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::scene_option);
    const uint32_t f = table_key(rdram, rom::kValueFactors, k);
    const auto shown = static_cast<int32_t>(v * (f * 10)) / 300;
    call(func_800B7E70, rdram, ctx, cell, shown, kNoPalette | 0x18);
    put_quad(rdram, cell, 1);
    call(func_80095718, rdram, ctx, cell, rating_of(v), kNoPalette | kTextBoxFlag);
    put_quad(rdram, cell, 2);
}

} // namespace

// Entry 4 shows a value and its rating; the others their message and the
// slot offset. A value of 0x8000 or a negative offset shows nothing.
extern "C" void func_8009CB70(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    if (xlate::read(rdram, e, ScreenElement::type) == kRatedValue) {
        const uint16_t v = xlate::read(rdram, e, ScreenElement::value);
        if (v != kNoValue) {
            put_rated_value(rdram, ctx, cell, v);
        }
        return;
    }
    const int16_t h = xlate::read(rdram, e, ScreenElement::slot_offset);
    if (h < 0) {
        return;
    }
    call(func_80095718, rdram, ctx, cell, table_key(rdram, rom::kValueMessages, parameter_of(rdram, e)), 264);
    put_quad(rdram, cell, 0);
    call(func_800B7E70, rdram, ctx, cell, static_cast<uint32_t>(h), kNoPalette | 0x198);
    put_quad(rdram, cell, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009CB70, 0x220, func_8009CB70);

// The card's message over its background, the element's number, the
// caption and the parameter's second number on quads 1..3.
extern "C" void func_8009E374(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t p = parameter_of(rdram, e);
    call(func_80095718, rdram, ctx, cell, table_key(rdram, rom::kCardMessages, p), kTextBoxFlag);
    put_command(rdram, cell, dl::call_list(rom::kCardList.address & 0x1FFFFFFF));
    call(func_800B7E70, rdram, ctx, cell, xlate::read(rdram, e, ScreenElement::value), kNoPalette | 0x18);
    put_quad(rdram, cell, 1);
    call(func_800B7A24, rdram, ctx, cell, rom::kCardCaption.address, kNoPalette | kTextBoxFlag);
    put_quad(rdram, cell, 2);
    call(func_800B7E70, rdram, ctx, cell, xlate::rd_u8(rdram, rom::kCardNumbers.address + p), kNoPalette | 0x18);
    put_quad(rdram, cell, 3);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009E374, 0x138, func_8009E374);
