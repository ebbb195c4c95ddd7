// Kind 0x71, player cards: a backing tinted by one of six colours, the
// value and caption, on the second group the name of a slot or of the
// working record; and the slot variant, the slot's picture, position label
// and name. A name the image cache cannot give leaves out what reads it.
#include "display_list/commands.h"
#include "element_quads.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/grid_pages.h"
#include "game/front_end/images.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/pak_saves.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "image_words.h"
#include "pending_routines.h"
#include "screen_lists.h"
#include "screen_setup.h"
#include "text_box_image.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

constexpr uint32_t kTintedCards = 12;
constexpr uint32_t kTints = 6;
constexpr uint32_t kNamedCards = 6; // parameters 6..11 show a name
constexpr uint16_t kSlotCard = 0x7110;
constexpr uint32_t kBackingGroup = 128; // vertices 8..11
constexpr uint32_t kSlotGroup = 256;    // vertices 16..19
constexpr uint32_t kNameGroup = 320;    // vertices 20..27
constexpr uint32_t kNoPalette = 0x80000000;
constexpr uint32_t kSlotPictures = 693;
constexpr uint32_t kPositionLabels = 697;
constexpr int32_t kWideName = 128;

uint32_t tint(const uint8_t* rdram, uint32_t c) {
    const uint32_t at = rom::kCardTints.address + 3 * c;
    const auto light = [&](uint32_t k) { return (xlate::rd_u8(rdram, at + k) + 255u) >> 1; };
    return dl::rgba(light(0), light(1), light(2), 0xFF);
}

void put_slot_name(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t i, bool stretched) {
    const uint32_t t =
        call(func_800B7A24, rdram, ctx, cell, call(func_800A5CE8, rdram, ctx, i), kNoPalette | kTextBoxFlag);
    if (stretched) {
        put_stretched_text(rdram, cell, t, 2, kWideName);
    } else {
        put_quad(rdram, cell, 2);
    }
}

// The slot's picture by its player word, its position label 64 texels wide,
// and its name, a long one stretched whole when `stretched`.
void put_slot_card(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t i, bool stretched) {
    call(func_80095718, rdram, ctx, cell, call(func_800A5D24, rdram, ctx, i) + kSlotPictures, kTextBoxFlag);
    put_quad(rdram, cell, 0);
    call(func_80095718, rdram, ctx, cell, call(func_800A5D4C, rdram, ctx, i) + kPositionLabels, kNoPalette | 0x18);
    put_text_width(rdram, cell, 4, 6, 64);
    put_quad(rdram, cell, 1);
    put_slot_name(rdram, ctx, cell, i, stretched);
}

// The value, and on the named cards the name of element +0x0C: with bit 2
// a text of the working record, else a slot's.
void put_value_and_name(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t e, uint32_t p, uint32_t v) {
    const uint16_t n = xlate::read(rdram, e, ScreenElement::value);
    call(func_800B7E70, rdram, ctx, cell, n, p >= kTintedCards ? 0x1018u : 0x2018u);
    put_quad(rdram, cell, 1);
    if (p >= kTintedCards || p < kNamedCards) {
        return;
    }
    put_command(rdram, cell, dl::pipe_sync());
    put_vertex_load(rdram, ctx, cell, 0, 8, v + kNameGroup);
    const auto b = static_cast<int8_t>(xlate::read(rdram, e, ScreenElement::target_slot));
    const uint32_t name = (b & 4) != 0 ? call(func_800BC294, rdram, ctx, (b & 1) | kWorkAreaBit)
                                       : call(func_800A5CE8, rdram, ctx, static_cast<uint32_t>(b));
    call(func_800B7A24, rdram, ctx, cell, name, kTextBoxFlag);
    put_quad(rdram, cell, 1);
}

} // namespace

extern "C" void func_8009DE4C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint16_t type = xlate::read(rdram, e, ScreenElement::type);
    const uint32_t p = type & 0xFF;
    const uint32_t v = xlate::read(rdram, placement_of(rdram, e), ElementPlacement::vertices);
    if (p < kTintedCards) {
        const uint32_t colour = tint(rdram, p % kTints);
        put_command(rdram, cell, dl::pipe_sync());
        put_command(rdram, cell, dl::modify_vertex(2, dl::kVertexColour, colour));
        put_command(rdram, cell, dl::modify_vertex(5, dl::kVertexColour, colour));
    }
    put_command(rdram, cell, dl::primitive_colour(backing_colour(rdram, e)));
    put_command(rdram, cell, kShadedCombine);
    put_command(rdram, cell, dl::triangles({5, 7, 2}, {5, 2, 0}));
    if (type >= 0x710D && type <= 0x710F) {
        put_vertex_load(rdram, ctx, cell, 8, 4, v + kBackingGroup);
        put_quad(rdram, cell, 2);
    }
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kTexturedCombine);
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    if (type == kSlotCard) {
        put_vertex_load(rdram, ctx, cell, 8, 4, v + kSlotGroup);
        const uint16_t i = xlate::read(rdram, e, ScreenElement::value);
        call((i & 4) != 0 ? func_8009DD18 : func_8009DB8C, rdram, ctx, cell, i);
        return;
    }
    put_value_and_name(rdram, ctx, cell, e, p, v);
    call(func_8009D2C0, rdram, ctx, cell, xlate::rd_u16(rdram, rom::kCardCaptions.address + 2 * p));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009DE4C, 0x528, func_8009DE4C);

// The slot variant whose long names are stretched to their width.
extern "C" void func_8009DB8C(uint8_t* rdram, xlate_context* ctx) {
    put_slot_card(rdram, ctx, arg(ctx, 0), arg(ctx, 1), true);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009DB8C, 0x18C, func_8009DB8C);

// The slot variant whose names keep the placement's width.
extern "C" void func_8009DD18(uint8_t* rdram, xlate_context* ctx) {
    put_slot_card(rdram, ctx, arg(ctx, 0), arg(ctx, 1), false);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009DD18, 0x134, func_8009DD18);
