// Element drawers of numbers: a number on the element's second quad over a
// darker backing, the sixteen-cell gauge with its marker over the selected
// cell and the number of that cell, and a picture with an optional badge.
#include "display_list/commands.h"
#include "element_quads.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/images.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "image_words.h"
#include "screen_lists.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

constexpr uint32_t kNumberFlags = 0x18;
constexpr uint32_t kGaugeCells = 16;
constexpr uint32_t kCellBytes = 64; // four vertices a cell
constexpr uint32_t kLabelGroup = 0x400;
constexpr uint16_t kBadgeRequest = 0x100;
constexpr uint32_t kBadgePicture = 213;
// Held invisible, picked, decided or dimmed: the gauge is drawn inactive.
constexpr uint16_t kInactive = xlate::bits(ElementFlags::invisible) | xlate::bits(ElementFlags::picked) |
                               xlate::bits(ElementFlags::decided) | xlate::bits(ElementFlags::dimmed);
static_assert(kInactive == 0x53);

void put_cell(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t address) {
    put_vertex_load(rdram, ctx, cell, 0, 4, address);
    put_quad(rdram, cell, 0);
}

} // namespace

// Kinds 0x13, 0x59 and 0x5A: the value's number text on quad 1.
extern "C" void func_800A2940(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1), value = arg(ctx, 2), flags = arg(ctx, 3);
    put_command(rdram, cell, dl::primitive_colour(backing_colour(rdram, e)));
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
    put_quad(rdram, cell, 1);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    put_command(rdram, cell, kTexturedCombine);
    call(func_800B7E70, rdram, ctx, cell, value, flags | kNumberFlags);
    put_quad(rdram, cell, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A2940, 0x1B0, func_800A2940);

namespace {

// The label with the number k + 1, the marker over cell k, cell k in the
// header's colour and the others in the element's.
void draw_active_gauge(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t e, uint32_t v) {
    const int32_t k = static_cast<int8_t>(xlate::read(rdram, e, ScreenElement::target_slot));
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kTexturedCombine);
    put_vertex_load(rdram, ctx, cell, 0, 4, v + kLabelGroup);
    call(func_800B7E70, rdram, ctx, cell, static_cast<uint32_t>(k + 1), kNumberFlags);
    put_quad(rdram, cell, 0);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
    put_pool_load(rdram, ctx, cell, 0, 4);
    for (const int32_t y : {-7, 7}) {
        put_pool_vertex(rdram, {.x = 7 * k - 56, .y = y});
        put_pool_vertex(rdram, {.x = 7 * k - 49, .y = y});
    }
    put_quad(rdram, cell, 0);
    put_cell(rdram, ctx, cell, v + kCellBytes * static_cast<uint32_t>(k));
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    for (uint32_t i = 0; i < kGaugeCells; i++) {
        if (static_cast<int32_t>(i) != k) {
            put_cell(rdram, ctx, cell, v + kCellBytes * i);
        }
    }
}

} // namespace

// The placement's seventeen vertex groups: sixteen cells and the label.
extern "C" void func_800A2B00(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1), placement = arg(ctx, 2);
    const uint32_t v = xlate::read(rdram, placement, ElementPlacement::vertices);
    if ((xlate::read(rdram, e, ScreenElement::flags) & kInactive) == 0) {
        draw_active_gauge(rdram, ctx, cell, e, v);
        return;
    }
    const uint32_t g = xlate::read(rdram, e, ScreenElement::grey);
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
    put_command(rdram, cell,
                dl::primitive_colour(dl::rgba(g, g, g, xlate::read(rdram, e, ScreenElement::alpha) >> 1u)));
    for (uint32_t i = 0; i < kGaugeCells; i++) {
        put_cell(rdram, ctx, cell, v + kCellBytes * i);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A2B00, 0x40C, func_800A2B00);

// A badge request draws picture 213 on quad 2 and stays; the value's other
// bits go. The parameter's picture is left loaded for the placement.
extern "C" void func_800A2F0C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint16_t h = xlate::read(rdram, e, ScreenElement::value);
    if ((h & kBadgeRequest) != 0) {
        xlate::write(rdram, e, ScreenElement::value, kBadgeRequest);
        put_command(rdram, cell, dl::pipe_sync());
        put_command(rdram, cell, kTexturedCombine);
        call(func_800B7344, rdram, ctx, cell, kBadgePicture);
        put_quad(rdram, cell, 2);
        put_command(rdram, cell, dl::pipe_sync());
    } else {
        xlate::write(rdram, e, ScreenElement::value, uint16_t{0});
    }
    const uint32_t p = parameter_of(rdram, e);
    call(func_800B7344, rdram, ctx, cell, xlate::rd_u16(rdram, rom::kBadgePictures.address + 2 * p));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A2F0C, 0xF4, func_800A2F0C);

// Nothing calls it: the cell's pointer comes back unchanged, and the second
// argument goes to its home slot in the caller's area.
extern "C" void func_800A2AF0(uint8_t* rdram, xlate_context* ctx) {
    keep_argument(rdram, ctx, 1);
    ctx->r2 = xlate::n64_reg(xlate::rd_u32(rdram, arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A2AF0, 0x10, func_800A2AF0);
