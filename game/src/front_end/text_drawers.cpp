// Text and picture drawers over the blits: drawn up to twice as tall while
// they fade in (tall zoom (512 - a) / 255), zoomed softly (320 - a / 4) / 255
// on the vertex path, or revealed column by column or row by row. Sizes are
// 32-bit integers, products formed before the divisions.
#include "game/front_end/text_drawers.h"
#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/front_end/image_records.h"
#include "game/front_end/images.h"
#include "game/front_end/layer_records.h"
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

// Room for the outgoing stack arguments, six at most here, and in func_8009262C also for the two
// result words at 0x30 and 0x34. A longer argument list or another local must still fit in it.
constexpr uint32_t kFrame = 0x40;
// Joined to the flags of the text lookups, whose result is then read as a text box. The picture
// lookup passes 0 and uses its result directly as the image.
constexpr uint32_t kTextBoxFlag = 0x08;
constexpr int32_t kWidestVertexText = 420;
constexpr int32_t kScreenWidth = 480;
constexpr int32_t kCaptionTop = 16;
constexpr uint32_t kRevealedPicture = 127;

// Bits of the first flag word. Those above 0xFFFF choose a path or a placement; kWidened lies in
// the lower half, so it reaches the cache lookup even where that call masks the word.
enum TextFlags : uint32_t {
    kVertexPath = 0x00010000,
    kRevealPath = 0x00080000,
    kCentreVertically = 0x00020000,
    kCentreHorizontally = 0x00040000,
    kWidened = 0x00000100,
};
// Bits of the second flag word, which is kept apart from the first: 0x100 means align right here
// but widened there, so the two words must not be swapped or merged.
enum SecondFlags : uint32_t {
    kAlignRight = 0x100,
    kAlignBottom = 0x200, // on the vertex paths: reveal from the bottom
    kCentreBoth = 0x400,
    kDoubled = 0x10,
    kNoZoom = 0x20,
};

// Falls from about twice the height to about once: h = 16 gives 32 at a = 0 and 16 at a = 255. The
// factor ends at 257 / 255, so a height of 128 still ends at 129.
int32_t tall(int32_t h, int32_t a) {
    return h * (512 - a) / 255;
}
// Starts about a quarter too large and settles: v = 100 gives 125 at a = 0 and 100 at a = 255,
// where a / 4 is 63.
int32_t soft(int32_t v, int32_t a) {
    return v * (320 - a / 4) / 255;
}

void put_list(uint8_t* rdram, uint32_t cell, const rom::RomData& list) {
    put_command(rdram, cell, dl::call_list(physical_texture(list.address)));
}

// The banded blit of a 4-bit image, stride columns shown, height rows drawn over `drawn`.
void banded(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cell, uint32_t image, int32_t x,
            int32_t y, int32_t stride, int32_t height, int32_t drawn) {
    // The first four arguments travel in registers, so x goes there and y opens the stack words.
    // The stride is passed twice, and a text's own width never comes in: callers use that for
    // placing alone.
    stack.set_argument(rdram, 0, static_cast<uint32_t>(y));
    stack.set_argument(rdram, 1, static_cast<uint32_t>(stride));
    stack.set_argument(rdram, 2, static_cast<uint32_t>(height));
    stack.set_argument(rdram, 3, static_cast<uint32_t>(stride));
    stack.set_argument(rdram, 4, static_cast<uint32_t>(drawn));
    call(func_80091208, rdram, ctx, cell, image, 0, static_cast<uint32_t>(x));
}

// x and y are the top left corner on screen, used_w by used_h the part of the image taken, and
// drawn_w by drawn_h the size it is stretched to.
struct Quads {
    int32_t x, y, used_w, used_h, drawn_w, drawn_h, stride;
};
void quads(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cell, uint32_t image, const Quads& q) {
    // The order is the callee's argument order after x and y, not free to change.
    const int32_t words[] = {q.used_w, q.used_h, q.drawn_w, q.drawn_h, q.stride};
    for (uint32_t i = 0; i < 5; i++) {
        stack.set_argument(rdram, i, static_cast<uint32_t>(words[i]));
    }
    call(func_8009184C, rdram, ctx, cell, image, static_cast<uint32_t>(q.x), static_cast<uint32_t>(q.y));
}

// Widened by 480 / 320, doubled, and capped at 420 with the height scaled.
void size_for_vertices(int32_t& w, int32_t& h, uint32_t tflags, uint32_t flags2) {
    // Each step works on the result of the one before, the cap last. With both flags 300 x 20
    // becomes 450 x 20, then 900 x 40, then 420 x 18.
    if ((tflags & kWidened) != 0) {
        w = w * 480 / 320;
    }
    if ((flags2 & kDoubled) != 0) {
        w *= 2;
        h *= 2;
    }
    if (w > kWidestVertexText) {
        // The height needs the uncapped width, so it is scaled before w is overwritten.
        h = h * kWidestVertexText / w;
        w = kWidestVertexText;
    }
}

// cx and cy are the centre of the full-size text, and a is the share shown, from 0 to 255. Two
// callers fill this by position, so reordering the fields would silently mix up their values.
struct Reveal {
    uint32_t image;
    int32_t cx, cy, stride, height, width, a;
    uint32_t tflags, flags2;
};

// A zero stride or height reveals nothing, where the division would trap.
void reveal(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cell, const Reveal& r) {
    int32_t w = r.width, h = r.height;
    // The full drawn size comes first and does not depend on a; a only decides how much of it is
    // filled.
    size_for_vertices(w, h, r.tflags, r.flags2);
    if (r.stride == 0 || r.height == 0) {
        return;
    }
    Quads q{.stride = r.stride};
    int32_t top = r.cy;
    if ((r.flags2 & kAlignBottom) != 0) {
        // With height and h both 16 and a = 128, 8 rows show, dh is 8 and top is cy + 8, so the
        // quad covers cy to cy + 8, the lower half of the box. The image address is not advanced
        // to match.
        const int32_t rows = r.height * r.a / 255;
        // Taken from the whole rows rather than from a, so the vertical scale stays h / height
        // while the text is revealed, without jitter from a second rounding of a.
        const int32_t dh = h * rows / r.height;
        q = {.used_w = r.stride, .used_h = rows, .drawn_w = w, .drawn_h = dh, .stride = r.stride};
        top = r.cy + h - dh;
    } else {
        // With stride 64, w = 60 and a = 100, 25 columns show on 23 pixels. At a = 255 cols equals
        // the stride and the drawn width is exactly w.
        const int32_t cols = r.stride * r.a / 255;
        q = {.used_w = cols, .used_h = r.height, .drawn_w = cols * w / r.stride, .drawn_h = h, .stride = r.stride};
    }
    // Small values of a round down to nothing: stride 64 with a = 3 gives 0 columns. Such a quad
    // is dropped instead of being passed on with an empty side.
    if (q.used_w == 0 || q.used_h == 0 || q.drawn_w == 0 || q.drawn_h == 0) {
        return;
    }
    // Centred by the full w and h, not by the revealed part, so the left edge stays still while
    // columns are added.
    q.x = r.cx - w / 2;
    q.y = top - h / 2;
    quads(rdram, ctx, stack, cell, r.image, q);
}

struct TextCall {
    uint32_t cell, key;
    int32_t x, y, a;
    uint32_t tflags, flags2;
};
// Reads the incoming stack words, so it has to run before the drawer opens its own StackFrame; the
// drawers here keep that order.
TextCall text_call(const uint8_t* rdram, const xlate_context* ctx) {
    return {arg(ctx, 0),
            arg(ctx, 1),
            static_cast<int32_t>(arg(ctx, 2)),
            static_cast<int32_t>(arg(ctx, 3)),
            static_cast<int32_t>(stack_word(rdram, ctx, 0)),
            stack_word(rdram, ctx, 1),
            stack_word(rdram, ctx, 2)};
}

} // namespace

// A picture drawn taller while it fades in; a = 0 or a picture still
// loading draws nothing.
extern "C" void func_80091DA0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), record = arg(ctx, 1);
    const auto x = static_cast<int32_t>(arg(ctx, 2)), y = static_cast<int32_t>(arg(ctx, 3));
    const auto a = static_cast<int32_t>(stack_word(rdram, ctx, 0));
    const StackFrame stack(ctx, kFrame);
    // Tested before the lookup, so an invisible picture is not even asked for.
    if (a == 0) {
        return;
    }
    const uint32_t p = call(func_800B65E4, rdram, ctx, xlate::read(rdram, record, PictureRecord::key), 0);
    if (p == 0) {
        return;
    }
    call(func_800B7824, rdram, ctx, cell);
    const int32_t w = xlate::read(rdram, record, PictureRecord::width);
    const int32_t h = xlate::read(rdram, record, PictureRecord::height);
    banded(rdram, ctx, stack, cell, p, x, y, w, h, tall(h, a));
    // Comes after the blit in the list, so it applies to what is drawn next and not to this
    // picture.
    put_command(rdram, cell, kRgba16Lookup);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80091DA0, 0xEC, func_80091DA0);

// The four placements add up: centred, then aligned right and at the bottom.
extern "C" void func_80091E8C(uint8_t* rdram, xlate_context* ctx) {
    TextCall c = text_call(rdram, ctx);
    const StackFrame stack(ctx, kFrame);
    // The path and placement bits are masked off here, while the two vertex-path drawers hand the
    // lookup the whole word.
    const uint32_t t = call(func_800B65E4, rdram, ctx, c.key, (c.tflags & 0xFFFF) | kTextBoxFlag);
    if (t == 0) {
        return;
    }
    call(func_80029070, rdram, ctx, c.cell);
    const TextBoxImage b = text_box_image(rdram, t);
    // Either flag centres, but only once when both are set. With x = 240 and a width of 100 the
    // text starts at 190, and at 90 if it is also aligned right.
    if ((c.tflags & kCentreHorizontally) != 0 || (c.flags2 & kCentreBoth) != 0) {
        c.x -= b.width / 2;
    }
    // Placed by the unstretched height, so the extra height of the fade grows downwards from a
    // fixed top edge.
    if ((c.tflags & kCentreVertically) != 0 || (c.flags2 & kCentreBoth) != 0) {
        c.y -= b.height / 2;
    }
    if ((c.flags2 & kAlignRight) != 0) {
        c.x -= b.width;
    }
    if ((c.flags2 & kAlignBottom) != 0) {
        c.y -= b.height;
    }
    banded(rdram, ctx, stack, c.cell, b.image, c.x, c.y, b.stride, b.height, tall(b.height, c.a));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80091E8C, 0x150, func_80091E8C);

extern "C" void func_80091FDC(uint8_t* rdram, xlate_context* ctx) {
    const TextCall c = text_call(rdram, ctx);
    const StackFrame stack(ctx, kFrame);
    const uint32_t t = call(func_800B65E4, rdram, ctx, c.key, c.tflags | kTextBoxFlag);
    if (t == 0) {
        return;
    }
    // Opened only after the lookup has succeeded, so the early return leaves no drawing list
    // without its end.
    put_list(rdram, c.cell, rom::kVertexDrawingList);
    call(func_80029070, rdram, ctx, c.cell);
    const TextBoxImage b = text_box_image(rdram, t);
    int32_t w = b.width, h = b.height;
    size_for_vertices(w, h, c.tflags, c.flags2);
    // The zoom follows the cap, so a text capped at 420 is still drawn 527 wide at a = 0.
    if ((c.flags2 & kNoZoom) == 0) {
        w = soft(w, c.a);
        h = soft(h, c.a);
    }
    // x and y are the centre at any zoom, since the corner uses the zoomed size. Only the text's
    // own width is taken from each row, unlike the reveal, which works on the whole stride.
    quads(rdram, ctx, stack, c.cell, b.image,
          {.x = c.x - w / 2,
           .y = c.y - h / 2,
           .used_w = b.width,
           .used_h = b.height,
           .drawn_w = w,
           .drawn_h = h,
           .stride = b.stride});
    put_list(rdram, c.cell, rom::kVertexDrawingEnd);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80091FDC, 0x260, func_80091FDC);

// From the left a * stride / 255 columns show, mapped onto the drawn width;
// from the bottom a * height / 255 rows, their top moving up.
extern "C" void func_8009223C(uint8_t* rdram, xlate_context* ctx) {
    Reveal r{.image = arg(ctx, 1), .cx = static_cast<int32_t>(arg(ctx, 2)), .cy = static_cast<int32_t>(arg(ctx, 3))};
    // Stack words 0 to 3 in the order call_reveal writes them; the two lists must change together.
    int32_t* const words[] = {&r.stride, &r.height, &r.width, &r.a};
    for (uint32_t i = 0; i < 4; i++) {
        *words[i] = static_cast<int32_t>(stack_word(rdram, ctx, i));
    }
    r.tflags = stack_word(rdram, ctx, 4);
    r.flags2 = stack_word(rdram, ctx, 5);
    const uint32_t cell = arg(ctx, 0);
    const StackFrame stack(ctx, kFrame);
    reveal(rdram, ctx, stack, cell, r);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009223C, 0x254, func_8009223C);

namespace {

void call_reveal(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cell, const Reveal& r) {
    const uint32_t words[] = {static_cast<uint32_t>(r.stride),
                              static_cast<uint32_t>(r.height),
                              static_cast<uint32_t>(r.width),
                              static_cast<uint32_t>(r.a),
                              r.tflags,
                              r.flags2};
    for (uint32_t i = 0; i < 6; i++) {
        stack.set_argument(rdram, i, words[i]);
    }
    call(func_8009223C, rdram, ctx, cell, r.image, static_cast<uint32_t>(r.cx), static_cast<uint32_t>(r.cy));
}

} // namespace

// The whole stride is revealed, mapped onto the text's width.
extern "C" void func_80092490(uint8_t* rdram, xlate_context* ctx) {
    const TextCall c = text_call(rdram, ctx);
    const StackFrame stack(ctx, kFrame);
    const uint32_t t = call(func_800B65E4, rdram, ctx, c.key, c.tflags | kTextBoxFlag);
    if (t == 0) {
        return;
    }
    put_list(rdram, c.cell, rom::kVertexDrawingList);
    call(func_80029070, rdram, ctx, c.cell);
    const TextBoxImage b = text_box_image(rdram, t);
    // The stride decides which texels show and b.width how wide they land. If a is too small to
    // reveal anything, the opening and closing lists are still written around nothing.
    call_reveal(rdram, ctx, stack, c.cell, {b.image, c.x, c.y, b.stride, b.height, b.width, c.a, c.tflags, c.flags2});
    put_list(rdram, c.cell, rom::kVertexDrawingEnd);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80092490, 0xEC, func_80092490);

extern "C" void func_8009257C(uint8_t* rdram, xlate_context* ctx) {
    // Copied out before the new frame opens and then stored again as its arguments, because the
    // drawers called below read their stack words from the current frame. The four register
    // arguments pass through untouched.
    const uint32_t words[] = {stack_word(rdram, ctx, 0), stack_word(rdram, ctx, 1), stack_word(rdram, ctx, 2)};
    const StackFrame stack(ctx, kFrame);
    for (uint32_t i = 0; i < 3; i++) {
        stack.set_argument(rdram, i, words[i]);
    }
    // The vertex path wins when both path bits are set; with neither, the banded blit is used.
    if ((words[1] & kVertexPath) != 0) {
        func_80091FDC(rdram, ctx);
    } else if ((words[1] & kRevealPath) != 0) {
        func_80092490(rdram, ctx);
    } else {
        func_80091E8C(rdram, ctx);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009257C, 0xB0, func_8009257C);

// Picture file 127 with its own 16 colours, revealed.
extern "C" void func_8009262C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const auto cx = static_cast<int32_t>(arg(ctx, 1)), cy = static_cast<int32_t>(arg(ctx, 2));
    const auto a = static_cast<int32_t>(arg(ctx, 3));
    const uint32_t tflags = stack_word(rdram, ctx, 0), flags2 = stack_word(rdram, ctx, 1);
    const StackFrame stack(ctx, kFrame);
    // Two words of this frame that the lookup fills with the addresses of the texels and the
    // palette; they are read back only after its result is known to be non-zero.
    const uint32_t texels = stack.at(0x30), palette = stack.at(0x34);
    const uint32_t h = call(func_800B72E8, rdram, ctx, kRevealedPicture, texels, palette);
    if (h == 0) {
        return;
    }
    put_list(rdram, cell, rom::kVertexDrawingList);
    put_palette_load(rdram, cell, xlate::rd_u32(rdram, palette), kSmallPalette);
    const int32_t w = xlate::read(rdram, h, PalettedImage::width);
    // The picture's width serves as both stride and drawn width, so its columns map one to one
    // unless the flags widen or double it or the cap applies.
    call_reveal(
        rdram, ctx, stack, cell,
        {xlate::rd_u32(rdram, texels), cx, cy, w, xlate::read(rdram, h, PalettedImage::height), w, a, tflags, flags2});
    put_list(rdram, cell, rom::kVertexDrawingEnd);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009262C, 0x178, func_8009262C);

// The caption in black with alpha a, centred across and kept centred on
// line 16 + h / 2 while it is drawn taller.
extern "C" void func_80093744(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const auto a = static_cast<int32_t>(arg(ctx, 1));
    const StackFrame stack(ctx, kFrame);
    const uint32_t t = call(func_800B65E4, rdram, ctx,
                            xlate::read(rdram, kOverlayLayers.address, OverlayLayers::caption), kTextBoxFlag);
    if (t == 0) {
        return;
    }
    const TextBoxImage b = text_box_image(rdram, t);
    // Same stretch as tall(). For b.height = 20 and a = 0, dh is 40 and the top moves from 16 to
    // 6, so the middle stays on 26.
    const int32_t dh = (512 - a) * b.height / 255;
    // Only the alpha byte is set, which leaves red, green and blue at 0. The mask keeps a from
    // spilling into the colour bytes.
    put_command(rdram, cell, dl::primitive_colour(static_cast<uint32_t>(a) & 0xFF));
    put_command(rdram, cell, dl::environment_colour(0));
    call(func_80029070, rdram, ctx, cell);
    banded(rdram, ctx, stack, cell, b.image, (kScreenWidth - b.width) / 2, kCaptionTop - (dh - b.height) / 2, b.stride,
           b.height, dh);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80093744, 0x13C, func_80093744);
