// A loaded text image on a quad of its own in slots 0..3: centred and
// scaled in 127ths, or mirrored and growing away from x = 0 in 64ths, black
// in two corners so the text fades across. With no text image nothing is
// drawn.
#include "display_list/commands.h"
#include "element_quads.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/grid_pages.h"
#include "text_box_image.h"
#include "xlate/code_registry.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

struct Edge {
    int32_t x, s; // s in texels
};

} // namespace

// Labels whose width follows their text: k scales it, the anchor places it.
extern "C" void func_80099A1C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), t = arg(ctx, 1);
    const auto k = static_cast<int32_t>(arg(ctx, 2)), anchor = static_cast<int32_t>(arg(ctx, 3));
    if (t == 0) {
        return;
    }
    const TextBoxImage b = text_box_image(rdram, t);
    const int32_t w = b.width;
    Edge left{}, right{};
    if (anchor < 0) {
        left = {0, w};
        right = {k * w / 64, 0};
    } else if (anchor > 0) {
        left = {-(k * w / 64), w};
        right = {0, 0};
    } else {
        const int32_t d = w * k / 127;
        left = {-d, 0};
        right = {d, w};
    }
    put_pool_load(rdram, ctx, cell, 0, 4);
    const int32_t bottom = kTexel * b.height;
    put_pool_vertex(rdram, {.x = left.x, .y = -6, .s = kTexel * left.s, .t = 0, .colour = kBlack});
    put_pool_vertex(rdram, {.x = right.x, .y = -6, .s = kTexel * right.s, .t = 0});
    put_pool_vertex(rdram, {.x = left.x, .y = 6, .s = kTexel * left.s, .t = bottom});
    put_pool_vertex(rdram, {.x = right.x, .y = 6, .s = kTexel * right.s, .t = bottom, .colour = kBlack});
    put_quad(rdram, cell, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80099A1C, 0x264, func_80099A1C);

// Message n's text image, then its quad; the anchor is the fifth argument.
extern "C" void func_80099C80(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), n = arg(ctx, 1), k = arg(ctx, 2), flags = arg(ctx, 3);
    const uint32_t anchor = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t t = call(func_80095718, rdram, ctx, cell, n, flags | kTextBoxFlag);
    call(func_80099A1C, rdram, ctx, cell, t, k, anchor);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80099C80, 0x54, func_80099C80);
