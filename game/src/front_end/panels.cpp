// The curtain bars that frame the overlay layers, the set-up panel with the
// participants' portraits and names, and the renderer of text-item lists,
// which sends each item by its key's class to a drawer.
#include "game/front_end/panels.h"
#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/text.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/image_records.h"
#include "game/front_end/images.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/overlay_layers.h"
#include "game/front_end/panel_records.h"
#include "game/front_end/text_drawers.h"
#include "game/front_end/text_item_records.h"
#include "game/front_end/text_items.h"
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

// Size of the guest stack frame that the drawing entry points here open. Calls pass four arguments
// in registers, so set_argument index 0 is the fifth argument, 1 the sixth and 2 the seventh.
constexpr uint32_t kFrame = 0x38;
constexpr int32_t kScreenWidth = 480;
constexpr uint32_t kHorizontal = uint32_t{1} << 24; // an orientation word of the line, not a command
// White with an alpha byte of 0. Adding an alpha from 0 to 255 completes the colour: 0xFFFFFF00 +
// 0x80 is 0xFFFFFF80.
constexpr uint32_t kWhite = 0xFFFFFF00;

// The length is the fifth argument of func_80090F30, so it has to be in the caller's stack frame
// before the call is made.
void put_line(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cell, uint32_t orientation,
              int32_t x, int32_t y, uint32_t length) {
    stack.set_argument(rdram, 0, length);
    call(func_80090F30, rdram, ctx, cell, orientation, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

} // namespace

// The upper bar's lower edge at A, the lower bar's upper edge at B; white
// edge lines while the opening is not closed.
extern "C" void func_8009104C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const StackFrame stack(ctx, kFrame);
    const int32_t a = xlate::read(rdram, kOverlayLayers.address, OverlayLayers::position_a);
    const int32_t b = xlate::read(rdram, kOverlayLayers.address, OverlayLayers::position_b);
    // The triangles below also use corners 0, 1, 6 and 7, which are not placed here, so this list
    // has to come first and supply them.
    put_command(rdram, cell, dl::call_list(physical_texture(rom::kCurtainList.address)));
    // Corners 2 and 3 follow position A and corners 4 and 5 follow position B. Moving these two
    // edges is what opens and closes the curtain.
    put_corner(rdram, cell, 2, 0, a);
    put_corner(rdram, cell, 3, kScreenWidth, a);
    put_corner(rdram, cell, 4, 0, b);
    put_corner(rdram, cell, 5, kScreenWidth, b);
    // Corners 0 to 3 make the upper bar and corners 4 to 7 the lower one, two triangles for each.
    put_command(rdram, cell, dl::triangles({1, 3, 2}, {1, 2, 0}));
    put_command(rdram, cell, dl::triangles({5, 7, 6}, {5, 6, 4}));
    // With A at 120 and B at 240 there is a gap and both edges get a line. Once A reaches or
    // passes B there is no gap and the lines are left out.
    if (a < b) {
        put_command(rdram, cell, dl::primitive_colour(0xFFFFFFFF));
        put_line(rdram, ctx, stack, cell, kHorizontal, 0, a, kScreenWidth);
        put_line(rdram, ctx, stack, cell, kHorizontal, 0, b, kScreenWidth);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009104C, 0x1BC, func_8009104C);

namespace {

constexpr uint32_t kPanelFrameSlots = 13, kNameSlots = 8;
constexpr uint32_t kNameFont = 0x108;
// Half of the width is the 50 that put_portraits subtracts to centre a portrait; change the two
// together.
constexpr int32_t kPortraitWidth = 100, kPortraitHeight = 69;

// One entry of the mode's layout. Both coordinates being zero marks a position the mode does not
// use, so a panel at x = 0 needs a y other than 0 to count as present.
struct Participant {
    int32_t x, y, name_dy;
    bool present() const { return x != 0 || y != 0; }
};
Participant participant(const uint8_t* rdram, uint32_t layout, uint32_t i) {
    const uint32_t at = layout + PanelPosition::size * i;
    return {xlate::read(rdram, at, PanelPosition::x), xlate::read(rdram, at, PanelPosition::y),
            xlate::read(rdram, at, PanelPosition::name_dy)};
}
// The screen x of a panel position, `left` pixels to its left.
int32_t screen_x(const uint8_t* rdram, int32_t x, double left) {
    // The sum is done in double and cut to a whole pixel at the end. 240 is the middle of the
    // 480-pixel screen, so x = 0 with left = 50 gives 190, and a 100-pixel portrait spans 190 to
    // 290.
    return static_cast<int32_t>(static_cast<double>(x * 106) / xlate::rd_f64(rdram, rom::kPanelPositionScale.address) +
                                240.0 - left);
}
int32_t screen_y(int32_t y, int32_t top) {
    // Integer scaling by 34/32, rounded toward zero: y = 64 with top = 68 gives 68 + 68 = 136.
    return y * 34 / 32 + top;
}

// Position i selects both the layout entry and the picture, so the two lists have to be in the
// same order. Unused positions are skipped before their picture is requested.
void put_portraits(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t cell) {
    put_vertices(rdram, ctx, cell, kPanelFrameSlots, rom::kFrameVertices);
    const uint32_t layout = call(func_800A36E8, rdram, ctx);
    for (uint32_t i = 0; i < kPanelPositions; i++) {
        const Participant p = participant(rdram, layout, i);
        if (p.present()) {
            stack.set_argument(rdram, 0, kPortraitWidth);
            stack.set_argument(rdram, 1, kPortraitHeight);
            stack.set_argument(rdram, 2, 0);
            const uint32_t picture = call(func_800A5CB0, rdram, ctx, i);
            call(func_800927A4, rdram, ctx, cell, picture, static_cast<uint32_t>(screen_x(rdram, p.x, 50.0)),
                 static_cast<uint32_t>(screen_y(p.y, 68)));
        }
    }
}

// Loads its own vertices first, since the portraits used another set, and then goes through the
// same layout to place the names.
void put_names(uint8_t* rdram, xlate_context* ctx, uint32_t cell) {
    put_vertices(rdram, ctx, cell, kNameSlots, rom::kBlitVertices);
    call(func_80029070, rdram, ctx, cell);
    const uint32_t layout = call(func_800A36E8, rdram, ctx);
    for (uint32_t i = 0; i < kPanelPositions; i++) {
        const Participant p = participant(rdram, layout, i);
        // Each lookup depends on the one before: an unused position asks for no key, key 0 asks
        // for no text, and text 0 draws nothing.
        const uint32_t key = p.present() ? call(func_800A5CE8, rdram, ctx, i) : 0;
        const uint32_t text = key != 0 ? call(func_800B65E4, rdram, ctx, key, kNameFont) : 0;
        if (text != 0) {
            // name_dy is added before the scaling, so it is in layout units and not in pixels: y =
            // 0 with name_dy = 32 lands at 34 + 102 = 136.
            call(func_8009312C, rdram, ctx, cell, text, static_cast<uint32_t>(screen_x(rdram, p.x, 0.0)),
                 static_cast<uint32_t>(screen_y(p.y + p.name_dy, 102)));
        }
    }
}

} // namespace

// In grey level c at the layer's alpha: the frame, then each participant's
// portrait and name where the current mode's layout places them.
extern "C" void func_80093880(uint8_t* rdram, xlate_context* ctx) {
    // The grey level is cut to one byte because it is used for red, green and blue alike; the
    // alpha is passed on as received.
    const uint32_t cell = arg(ctx, 0), grey = arg(ctx, 1) & 0xFF, alpha = arg(ctx, 2);
    const StackFrame stack(ctx, kFrame);
    put_command(rdram, cell, dl::primitive_colour(dl::rgba(grey, grey, grey, alpha)));
    put_command(rdram, cell, dl::environment_colour(kWhite));
    stack.set_argument(rdram, 0, 50);
    call(func_800935C4, rdram, ctx, cell, 201, 83, 77);
    // Drawing follows command order, so the portraits go over the frame and the names over both.
    put_portraits(rdram, ctx, stack, cell);
    put_names(rdram, ctx, cell);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80093880, 0x2B8, func_80093880);

namespace {

constexpr uint32_t kPlainKey = 0x10000000;
// Leaves out bit 31, which put_item tests first, and bit 28, the kPlainKey bit. A key therefore
// has the same class with or without kPlainKey.
constexpr uint32_t kClassMask = 0x6F000000;
constexpr uint32_t kLineClass = uint32_t{1} << 24; // a key class, not a command
constexpr uint32_t kRosterClass = 0x08000000;
constexpr uint32_t kTargetA = 0x01000010, kTargetB = 0x01000020;
// These bounds split the plain numbers: 0 to 299 and 314 are pictures, 300 to 307 labels, 308 to
// 312 icons, 313 the revealed picture, and 315 upwards messages.
constexpr uint32_t kFirstLabel = 300, kFirstIcon = 308, kRevealedPicture = 313, kLatePicture = 314;
constexpr uint32_t kFirstMessage = 315;
constexpr uint32_t kCentreUp = 0x20000, kCentreLeft = 0x40000;

// An item unpacked for the drawers. The meaning of options depends on the class: a length for a
// line, centring bits for a picture, and a value passed through for text and roster items.
struct Item {
    uint32_t cell, key, n;
    int32_t x, y;
    uint32_t options, alpha, flags;
};

// The key is a separate parameter because a message item draws the key looked up for its number,
// not its own.
void put_text(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, const Item& i, uint32_t key) {
    stack.set_argument(rdram, 0, i.alpha);
    stack.set_argument(rdram, 1, i.options);
    stack.set_argument(rdram, 2, i.flags);
    call(func_8009257C, rdram, ctx, i.cell, key, static_cast<uint32_t>(i.x), static_cast<uint32_t>(i.y));
}

void put_line_item(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, const Item& i) {
    const uint32_t which = i.key & 0x01FFFFFF;
    // The two target keys draw nothing here. Their y goes to func_80096614, as first or second
    // argument, with -1 in the other place.
    if (which == kTargetA) {
        call(func_80096614, rdram, ctx, static_cast<uint32_t>(i.y), widened(-1));
    } else if (which == kTargetB) {
        call(func_80096614, rdram, ctx, widened(-1), static_cast<uint32_t>(i.y));
    } else {
        put_command(rdram, i.cell, dl::primitive_colour(kWhite + i.alpha));
        // n keeps the class bit and serves as the orientation word, so key 0x01000000 gives a
        // horizontal line of options pixels.
        put_line(rdram, ctx, stack, i.cell, i.n, i.x, i.y, i.options);
    }
}

// Takes the item by value because centring changes its x and y. n indexes the picture records
// directly, so 314 uses record 314 of the same table.
void put_picture(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, Item i) {
    const uint32_t r = rom::kPictureRecords.address + PictureRecord::size * i.n;
    // A height of 40 moves the picture up by 20, which puts its middle at the item's y; the width
    // works the same way to the left.
    if ((i.options & kCentreUp) != 0) {
        i.y -= xlate::read(rdram, r, PictureRecord::height) / 2;
    }
    if ((i.options & kCentreLeft) != 0) {
        i.x -= xlate::read(rdram, r, PictureRecord::width) / 2;
    }
    stack.set_argument(rdram, 0, i.alpha);
    call(func_80091DA0, rdram, ctx, i.cell, r, static_cast<uint32_t>(i.x), static_cast<uint32_t>(i.y));
}

// The first class that matches; n is the key without its kind-1 bit, compared unsigned.
void put_item(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, const Item& i) {
    const auto x = static_cast<uint32_t>(i.x), y = static_cast<uint32_t>(i.y);
    // Bit 31 makes the signed key negative. It has to be tested before the classes, whose mask
    // ignores that bit.
    if (static_cast<int32_t>(i.key) < 0) {
        put_text(rdram, ctx, stack, i, i.n);
    } else if ((i.key & kClassMask) == kLineClass) {
        put_line_item(rdram, ctx, stack, i);
    } else if ((i.key & kClassMask) == kRosterClass) {
        stack.set_argument(rdram, 0, i.alpha);
        stack.set_argument(rdram, 1, i.options);
        call(func_80092AE0, rdram, ctx, i.cell, i.n & 0xFFF, x, y);
    } else if (i.n < kFirstLabel || i.n == kLatePicture) {
        put_picture(rdram, ctx, stack, i);
    } else if (i.n < kFirstIcon) {
        stack.set_argument(rdram, 0, i.alpha);
        call(func_80092C6C, rdram, ctx, i.cell, i.n - kFirstLabel, x, y);
    } else if (i.n < kRevealedPicture) {
        call(func_80092F90, rdram, ctx, i.cell, i.n - kFirstIcon, x, y);
    } else if (i.n == kRevealedPicture) {
        stack.set_argument(rdram, 0, i.options);
        stack.set_argument(rdram, 1, i.flags);
        call(func_8009262C, rdram, ctx, i.cell, x, y, i.alpha);
    } else if (i.n >= kFirstMessage) {
        put_text(rdram, ctx, stack, i, call(func_80095790, rdram, ctx, i.n));
    }
}

} // namespace

// Black with the request's alpha, then every item of the descriptor.
extern "C" void func_80093B38(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), d = arg(ctx, 1), alpha = arg(ctx, 2), flags = arg(ctx, 3);
    const StackFrame stack(ctx, kFrame);
    // The colour word is the bare alpha, so red, green and blue are 0. A line item replaces this
    // colour for what follows it in the display list.
    put_command(rdram, cell, dl::primitive_colour(alpha));
    put_command(rdram, cell, dl::environment_colour(kWhite));
    const uint32_t items = xlate::read(rdram, d, TextItemDescriptor::items);
    // The count is read again before each item while the list address is read once. A count of 0
    // leaves just the two colour commands.
    for (uint32_t k = 0; k < xlate::read(rdram, d, TextItemDescriptor::count); k++) {
        const uint32_t at = items + TextItem::size * k;
        const uint32_t key = xlate::read(rdram, at, TextItem::key);
        put_item(rdram, ctx, stack,
                 {cell, key, key & ~kPlainKey, xlate::read(rdram, at, TextItem::x), xlate::read(rdram, at, TextItem::y),
                  xlate::read(rdram, at, TextItem::options), alpha, flags});
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80093B38, 0x354, func_80093B38);
