// A picture in the nine vertices of a frame or on a plain quad, over the
// vertex slots its callers have loaded.
#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/roster.h"
#include "game/front_end/image_records.h"
#include "game/front_end/images.h"
#include "game/front_end/panels.h"
#include "game/front_end/text_drawers.h"
#include "game/rom_data.h"
#include "image_words.h"
#include "pending_routines.h"
#include "screen_lists.h"
#include "vertex_slots.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

constexpr uint32_t kFrame = 0x38;

constexpr uint32_t kDefaultPicture = 166;
constexpr uint32_t kFrameTexels = 0xA8;
} // namespace

// Mode 0: the picture in the nine vertices of a frame; other modes: on a
// plain quad. While its image loads the list stays as it was.
extern "C" void func_800927A4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const uint32_t id = arg(ctx, 1) == 0 ? kDefaultPicture : arg(ctx, 1);
    const auto x = static_cast<int32_t>(arg(ctx, 2)), y = static_cast<int32_t>(arg(ctx, 3));
    const auto w = static_cast<int32_t>(stack_word(rdram, ctx, 0)), h = static_cast<int32_t>(stack_word(rdram, ctx, 1));
    const uint32_t mode = stack_word(rdram, ctx, 2);
    const StackFrame stack(ctx, kFrame);
    const uint32_t start = xlate::rd_u32(rdram, cell);
    if (mode == 0) {
        stack.set_argument(rdram, 0, id);
        stack.set_argument(rdram, 1, kFrameTexels);
        if (call(func_800B7244, rdram, ctx, cell, 1, 0x50, 0x29) == 0) {
            xlate::wr_u32(rdram, cell, start);
            return;
        }
        const int32_t xs[] = {x, x + w / 2, x + w}, ys[] = {y, y + h / 2, y + h};
        for (uint32_t row = 0; row < 3; row++) {
            for (uint32_t column = 0; column < 3; column++) {
                put_corner(rdram, cell, 3 * row + column, xs[column], ys[row]);
            }
        }
        put_command(rdram, cell, dl::call_list(xlate::rd_u32(rdram, rom::kFramedPictureList.address) ^ 0x80000000u));
        return;
    }
    if (call(func_800B7344, rdram, ctx, cell, id + 1) == 0) {
        xlate::wr_u32(rdram, cell, start);
        return;
    }
    put_quad_corners(rdram, cell, 9, x, y, w, h);
    put_command(rdram, cell, dl::triangles({10, 12, 11}, {10, 11, 9}));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800927A4, 0x33C, func_800927A4);

// The set-up panel's frame picture stretched over a rectangle; nothing while
// its image loads.
extern "C" void func_800935C4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const auto x = static_cast<int32_t>(arg(ctx, 1)), y = static_cast<int32_t>(arg(ctx, 2));
    const auto w = static_cast<int32_t>(arg(ctx, 3)), h = static_cast<int32_t>(stack_word(rdram, ctx, 0));
    const StackFrame stack(ctx, kFrame);
    const uint32_t start = xlate::rd_u32(rdram, cell);
    put_vertices(rdram, ctx, cell, 4, rom::kBlitVertices);
    put_quad_corners(rdram, cell, 0, x, y, w, h);
    put_command(rdram, cell, dl::call_list(physical_texture(rom::kVertexDrawingList.address)));
    if (call(func_800B7344, rdram, ctx, cell, xlate::rd_u16(rdram, rom::kFramePicture.address)) == 0) {
        xlate::wr_u32(rdram, cell, start);
        return;
    }
    put_command(rdram, cell, dl::triangles({1, 3, 2}, {1, 2, 0}));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800935C4, 0x180, func_800935C4);
