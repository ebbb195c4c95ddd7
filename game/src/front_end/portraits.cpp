// The roster portraits, slot labels and icons that the text-item renderer
// draws, each over vertex slots of the frame or icon tables.
#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/roster.h"
#include "game/front_end/image_records.h"
#include "game/front_end/images.h"
#include "game/front_end/menu_support.h"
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

constexpr uint32_t kFrameSlots = 13;
constexpr uint32_t kIconFile = 163;
constexpr int32_t kIconRows = 24, kIconWidth = 24, kIconHeight = 16;

// Draws a picture by its number in the picture records. The fifth argument goes on the stack,
// which is why the caller's StackFrame is needed.
void put_picture_number(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cell, uint32_t picture,
                        int32_t x, int32_t y, int32_t a) {
    stack.set_argument(rdram, 0, static_cast<uint32_t>(a));
    call(func_80091DA0, rdram, ctx, cell, rom::kPictureRecords.address + PictureRecord::size * picture,
         static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

} // namespace

// A roster portrait of 120 x 80 at a = 255, up to 150 x 100 while fading in.
extern "C" void func_80092AE0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), roster = arg(ctx, 1);
    const auto cx = static_cast<int32_t>(arg(ctx, 2)), cy = static_cast<int32_t>(arg(ctx, 3));
    // The fifth and sixth arguments lie on the caller's stack and are read before this function
    // takes its own frame.
    const auto a = static_cast<int32_t>(stack_word(rdram, ctx, 0));
    const uint32_t mode = stack_word(rdram, ctx, 1);
    const StackFrame stack(ctx, kFrame);
    // Opens the vertex drawing state that the list called at the end closes again; the portrait
    // has to be drawn between the two.
    put_command(rdram, cell, dl::call_list(physical_texture(rom::kVertexDrawingList.address)));
    put_vertices(rdram, ctx, cell, kFrameSlots, rom::kFrameVertices);
    const uint32_t v = call(func_800294E0, rdram, ctx, roster);
    // Scale in 255ths. At a = 255 it is 320 - 63 = 257, giving 120 by 80 after the divisions; at a
    // = 0 it is 320, giving 150 by 100.
    const int32_t f = 320 - a / 4;
    const int32_t w = f * 120 / 255, h = f * 80 / 255;
    stack.set_argument(rdram, 0, static_cast<uint32_t>(w));
    stack.set_argument(rdram, 1, static_cast<uint32_t>(h));
    stack.set_argument(rdram, 2, mode);
    // cx and cy are the centre, so half the current size is taken off and the portrait shrinks
    // towards a fixed point.
    call(func_800927A4, rdram, ctx, cell, v, static_cast<uint32_t>(cx - w / 2), static_cast<uint32_t>(cy - h / 2));
    put_command(rdram, cell, dl::call_list(physical_texture(rom::kVertexDrawingEnd.address)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80092AE0, 0x18C, func_80092AE0);

namespace {

// The label's pictures by the slot's label number; the pen's x after them.
int32_t put_label(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cell, int32_t n, int32_t x,
                  int32_t y, int32_t a) {
    // Draws one picture and then moves x on, so a second call in the same branch lands to the
    // right of the first.
    auto picture = [&](uint32_t p, int32_t at_x, int32_t at_y, int32_t advance) {
        put_picture_number(rdram, ctx, stack, cell, p, at_x, at_y, a);
        x += advance;
    };
    // Negative numbers must be caught before the bit tests, because -1, for example, has both 0xC0
    // bits set. For n = -2 the pictures are 278 and 287, and x moves on by 72 + 20 = 92.
    if (n < 0) {
        picture(278, x, y, 72);
        picture(285 + static_cast<uint32_t>(-n), x, y, 20);
    } else if ((n & 0xC0) == 0xC0) {
        picture(274, x, y, 72);
    } else if ((n & 0xC0) == 0 && n == 0) {
        picture(276, x, y, 60);
    } else if ((n & 0xC0) == 0) {
        // Numbers 1 to 63 in the low bits draw a second picture: 3 gives 276 and then 288. Zero,
        // handled above, draws 276 alone with a wider advance.
        picture(276, x, y, 52);
        picture(285 + static_cast<uint32_t>(n), x, y, 20);
    } else if ((n & 0x40) != 0) {
        // Bit 0x40 is set without 0x80 here: an odd number picks picture 282, an even one 283. The
        // two branches after this are left with 0x80 alone.
        picture(283 - static_cast<uint32_t>(n & 1), x, y, 104);
    } else if ((n & 1) == 0) {
        picture(285, x + 4, y - 4, 58);
    } else {
        picture(284, x, y, 72);
    }
    return x;
}

} // namespace

// The slot's label, then up to five member portraits 32 pixels apart.
extern "C" void func_80092C6C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), slot = arg(ctx, 1);
    const auto y = static_cast<int32_t>(arg(ctx, 3));
    const auto a = static_cast<int32_t>(stack_word(rdram, ctx, 0));
    const StackFrame stack(ctx, kFrame);
    // The same routine answers two questions: index -1 gives the label number, and 0 to 4 give the
    // slot's members.
    const auto n = static_cast<int32_t>(call(func_800A5FCC, rdram, ctx, slot, widened(-1)));
    int32_t x = put_label(rdram, ctx, stack, cell, n, static_cast<int32_t>(arg(ctx, 2)), y, a);
    put_command(rdram, cell, dl::call_list(physical_texture(rom::kVertexDrawingList.address)));
    put_vertices(rdram, ctx, cell, kFrameSlots, rom::kFrameVertices);
    for (uint32_t i = 0; i < 5; i++) {
        const uint32_t m = call(func_800A5FCC, rdram, ctx, slot, i);
        // A member of 0 draws nothing and does not move x, so the portraits close up without gaps.
        if (m != 0) {
            stack.set_argument(rdram, 0, 30);
            // Only the height changes with a: 20 at a = 255 and 40 at a = 0. The width stays 30,
            // which leaves 2 pixels between portraits in steps of 32.
            stack.set_argument(rdram, 1, static_cast<uint32_t>((512 - a) * 20 / 255));
            stack.set_argument(rdram, 2, 1);
            call(func_800927A4, rdram, ctx, cell, m, static_cast<uint32_t>(x), static_cast<uint32_t>(y + 2));
            x += 32;
        }
    }
    put_command(rdram, cell, dl::call_list(physical_texture(rom::kVertexDrawingEnd.address)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80092C6C, 0x324, func_80092C6C);

// Rows 24 n .. 24 n + 23 of picture file 163 over 24 x 16 pixels.
extern "C" void func_80092F90(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), n = arg(ctx, 1);
    const auto x = static_cast<int32_t>(arg(ctx, 2)), y = static_cast<int32_t>(arg(ctx, 3));
    const StackFrame stack(ctx, kFrame);
    // The cell holds the display list's write position. It is kept so that the commands put below
    // can be dropped again.
    const uint32_t start = xlate::rd_u32(rdram, cell);
    put_command(rdram, cell, dl::call_list(physical_texture(rom::kVertexDrawingList.address)));
    put_vertices(rdram, ctx, cell, 4, rom::kIconVertices);
    // Icon n = 2 starts at row 48. A result of 0 means there is no picture to draw, and putting
    // the write position back removes the drawing state and vertices already added, so no
    // half-finished icon is left in the list.
    if (call(func_800B74F0, rdram, ctx, cell, kIconRows * n, kIconRows, kIconFile) == 0) {
        xlate::wr_u32(rdram, cell, start);
        return;
    }
    put_quad_corners(rdram, cell, 0, x, y, kIconWidth, kIconHeight);
    // Two triangles sharing corners 1 and 2 cover the four corners set just before.
    put_command(rdram, cell, dl::triangles({1, 3, 2}, {1, 2, 0}));
    put_command(rdram, cell, dl::call_list(physical_texture(rom::kVertexDrawingEnd.address)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80092F90, 0x19C, func_80092F90);
