// The element interpreter: the drawer of the element's kind with its
// arguments, or an early end for an element with nothing to show, then the
// call of the placement's triangles.
#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/roster.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/grid_pages.h"
#include "game/front_end/images.h"
#include "game/front_end/menu_support.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screens.h"
#include "game/front_end/transitions.h"
#include "game/rom_data.h"
#include "pending_routines.h"
#include "screen_lists.h"
#include "screen_setup.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;

namespace {

// Turns one screen element into display list commands: the high byte of its type selects a drawer,
// and the low byte is that drawer's parameter. func_80096D00 copies the caller's write pointer
// into its own stack frame, and the drawers receive the address of that copy, so whatever they
// append moves it on. Kinds that need only list and element go through a lookup, and the rest
// through a switch that prepares their arguments. Drawers mostly set up the image, while the shape
// comes from the placement's triangles, called last. An element with nothing to show gets an end
// command ahead of that call.
constexpr uint32_t kKseg0 = 0x80000000;
constexpr uint32_t kFrame = 0x30;
constexpr uint32_t kLocalList = 0x20; // the local copy of the write pointer
constexpr uint32_t kRecordText = 0x80061068;
constexpr uint32_t kRecordSecondText = 0x80061078;
// Stands in when the lookup of a record's picture gives 0, so callers don't have to handle a
// missing picture themselves.
constexpr uint32_t kNoPicture = 166;
constexpr uint32_t kQuadVertices = 18;
constexpr uint32_t kFramePicture = 20;
constexpr uint32_t kWideFramePicture = 22;

// What a drawer needs for one element, built afresh for each call of func_80096D00. It holds the
// stack frame by reference, so it must not outlive that call.
struct Draw {
    uint8_t* rdram;
    xlate_context* ctx;
    const StackFrame& stack;
    uint32_t e;
    uint32_t type;
    // The address of the cell holding the write pointer, not the pointer itself. Passing the cell
    // lets a called routine append commands and leave the pointer behind them.
    uint32_t list() const { return stack.at(kLocalList); }
    uint32_t p() const { return type & 0xFF; }
    // An end here: nothing behind it is drawn this frame.
    void hide() const { put_command(rdram, list(), dl::end_list()); }
    // Keys are 16-bit entries, hence two bytes per index; the index isn't checked against the
    // table's size.
    uint32_t key(const rom::RomData& table, uint32_t index) const {
        return xlate::rd_u16(rdram, table.address + 2 * index);
    }
    uint32_t picture(uint32_t index) const { return rom::kPictureEntries.address + 8 * index; }
};

// func_800B7244 (list, 1, 80, 41, v, 168): v0 = the image, 0 for none.
uint32_t record_picture(const Draw& d, uint32_t v) {
    // The fifth and sixth arguments travel on the stack and must be in the frame before the call;
    // the first four go with the call itself.
    d.stack.set_argument(d.rdram, 0, v);
    d.stack.set_argument(d.rdram, 1, 168);
    return call(func_800B7244, d.rdram, d.ctx, d.list(), 1, 80, 41);
}

uint32_t picture_of_record(const Draw& d, uint32_t record) {
    const uint32_t v = call(func_800294E0, d.rdram, d.ctx, record);
    return v == 0 ? kNoPicture : v;
}

void draw_generic(const Draw& d) {
    // This one type takes a routine of its own with fixed arguments. The others reaching here use
    // the whole type, not just the low byte, as index into the image keys.
    if (d.type == 0x0022) {
        call(func_800B745C, d.rdram, d.ctx, d.list(), 33, 125);
        return;
    }
    call(func_800B7344, d.rdram, d.ctx, d.list(), d.key(rom::kImageKeys, d.type));
    const uint8_t pulse = xlate::read(d.rdram, kScreenDriver.address, ScreenDriver::pulse);
    // Type 0x0016 disappears while the pulse's top bit is set, at 0x80 to 0xFF. The end lands
    // behind the image's commands but ahead of the triangles, so the image is set up without being
    // drawn.
    if (d.type == 0x0016 && (pulse & 0x80) != 0) {
        d.hide();
    }
}

void draw_picture_or_text(const Draw& d) {
    // Kinds 1 to 4 share this drawer, but pictures end at 0x0139. Type 0x0139 takes picture 57,
    // while 0x013A and all of kinds 2 to 4 take the other route, which passes the full type.
    if (d.type > 0x0139) {
        call(func_80095718, d.rdram, d.ctx, d.list(), d.type, 8);
        call(func_800A1B0C, d.rdram, d.ctx, d.list(), d.e);
        return;
    }
    uint32_t p = d.p();
    if (d.type == 0x012A) {
        const uint16_t mode = xlate::read(d.rdram, engine::kGameSetup.address, engine::GameSetupRecord::mode);
        // Only the mode's high nibble counts here: mode 0x23 gives picture 20, mode 0x13 gives
        // picture 18. The low byte 0x2A itself is not used as a picture index.
        p = (mode & 0xF0) == 0x20 ? 20 : 18;
    }
    call(func_800B7848, d.rdram, d.ctx, d.list(), d.picture(p));
}

void draw_framed_box(const Draw& d) {
    // Bit 7 of the parameter selects the wide box and the low nibble its inner picture. Type
    // 0x0C83 draws picture 22 on slots 8 to 11, then picture 33 on slots 12 to 15; type 0x0C03
    // draws pictures 20 and 33 on slots 0 to 3 and 4 to 7.
    const bool wide = (d.p() & 0x80) != 0;
    call(func_800B7848, d.rdram, d.ctx, d.list(), d.picture(wide ? kWideFramePicture : kFramePicture));
    put_command(d.rdram, d.list(), wide ? dl::triangles({9, 11, 10}, {9, 10, 8}) : dl::triangles({1, 3, 2}, {1, 2, 0}));
    // The frame's triangles may still be in the pipeline; the sync lets them finish before the
    // inner picture changes the state they use.
    put_command(d.rdram, d.list(), dl::pipe_sync());
    call(func_800B7848, d.rdram, d.ctx, d.list(), d.picture(30 + (d.p() & 0x0F)));
    put_command(d.rdram, d.list(),
                wide ? dl::triangles({13, 15, 14}, {13, 14, 12}) : dl::triangles({5, 7, 6}, {5, 6, 4}));
}

void draw_tile(const Draw& d, uint32_t x, uint32_t size, uint32_t key) {
    call(func_800B74F0, d.rdram, d.ctx, d.list(), x, size, key);
}

void draw_record_image(const Draw& d) {
    const uint16_t r = xlate::read(d.rdram, d.e, ScreenElement::value);
    // The zero test comes first, so an empty value triggers no lookup. A record without a picture
    // still asks for picture 166, and the element is hidden only if that gives no image either.
    if (r == 0 || record_picture(d, picture_of_record(d, r)) == 0) {
        d.hide();
        return;
    }
    if (call(func_800B85EC, d.rdram, d.ctx, -1, -1) == 0) {
        call(func_800A62FC, d.rdram, d.ctx, r);
        call(func_800A6334, d.rdram, d.ctx, r);
    }
}

void draw_gauge(const Draw& d) {
    const auto b = static_cast<int8_t>(xlate::read(d.rdram, d.e, ScreenElement::slot));
    const auto c = static_cast<int8_t>(xlate::read(d.rdram, d.e, ScreenElement::clamped_slot));
    const uint32_t base = xlate::rd_u32(d.rdram, rom::kGaugeBases.address + 8 * d.p());
    // The even one of two neighbouring slots goes first, whichever way round they are stored.
    // Slots 3 and 4 give first 4 and second 3; slots 4 and 5 give first 4 and second 5. Slot 4
    // thus keeps its place as the pair moves on.
    const uint32_t low = static_cast<uint32_t>((b & 1) != 0 ? c : b);
    const uint32_t high = static_cast<uint32_t>((b & 1) != 0 ? b : c);
    // Slots are signed, so the sum is cut to a byte before it indexes the keys: slot -1 with base
    // 5 gives 4.
    const uint32_t first = (low + base) & 0xFF;
    const uint32_t second = (high + base) & 0xFF;
    call(func_800A1624, d.rdram, d.ctx, d.list(), d.e, d.key(rom::kGaugeKeys, first), d.key(rom::kGaugeKeys, second));
}

void draw_quad_picture(const Draw& d) {
    // Only parameters 0 to 3 have a picture here, at image keys 28 to 31.
    if (d.p() > 3) {
        d.hide();
        return;
    }
    // Starts 16 bytes in, one vertex further than the load in the element's head, so slot 0 now
    // holds the placement's second vertex. This must precede the triangles, which use whatever the
    // slots hold.
    const uint32_t vertices = xlate::read(d.rdram, placement_of(d.rdram, d.e), ElementPlacement::vertices);
    put_command(d.rdram, d.list(),
                {dl::vertex_load(0, kQuadVertices), xlate::os::virtual_to_physical(d.rdram, d.ctx, vertices + 16)});
    call(func_800B75CC, d.rdram, d.ctx, d.list(), 0, d.key(rom::kImageKeys, 28 + d.p()));
}

void draw_player_word(const Draw& d, bool bars) {
    // A negative word hides the element in both forms. Otherwise the tile form takes a 24-wide
    // piece at 24 times the word, so word 2 starts at 48; a nonzero element value raises word 0 to
    // 1.
    auto w = static_cast<int32_t>(call(func_800A5D24, d.rdram, d.ctx, d.p()));
    if (w < 0) {
        d.hide();
    } else if (bars) {
        call(func_8009BDF8, d.rdram, d.ctx, d.list(), d.e);
    } else {
        if (xlate::read(d.rdram, d.e, ScreenElement::value) != 0 && w == 0) {
            w = 1;
        }
        draw_tile(d, static_cast<uint32_t>(24 * w), 24, 163);
    }
}

// Kinds whose drawer takes (list, element) and nothing else.
xlate_func_t* element_drawer(uint32_t kind) {
    switch (kind) {
        case 0x10:
            return func_800A1F0C;
        case 0x12:
        case 0x22:
        case 0x32:
            return func_8009B94C;
        case 0x48:
            return func_8009B9D8;
        case 0x54:
            return func_800A2F0C;
        case 0x64:
            return func_800A0B60;
        case 0x65:
            return func_800A1318;
        case 0x67:
            return func_8009CB70;
        case 0x70:
            return func_8009CE50;
        case 0x71:
            return func_8009DE4C;
        case 0x72:
            return func_8009D3C4;
        case 0x73:
            return func_8009E374;
        case 0x74:
            return func_8009E5C8;
        case 0x76:
            return func_800A1BF4;
        case 0x77:
            return func_8009D544;
        case 0x78:
            return func_8009F16C;
        case 0x79:
            return func_800A08AC;
        case 0x7C:
            return func_8009F360;
        case 0x7D:
            return func_800A0034;
        case 0x7E:
            return func_800A05E4;
        default:
            return nullptr;
    }
}

void draw_kind(const Draw& d) {
    const uint32_t kind = d.type >> 8;
    const uint32_t p = d.p();
    // The lookup comes before the switch, so a kind listed in both would never reach its case
    // below.
    if (xlate_func_t* drawer = element_drawer(kind)) {
        call(drawer, d.rdram, d.ctx, d.list(), d.e);
        return;
    }
    switch (kind) {
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
            return draw_picture_or_text(d);
        case 0x05:
            call(func_80099790, d.rdram, d.ctx, d.list(), d.e, 170);
            return;
        case 0x06:
            return draw_tile(d, 64 * p, 64, 169);
        case 0x07:
            call(func_800B7344, d.rdram, d.ctx, d.list(), 171);
            return;
        case 0x0C:
            return draw_framed_box(d);
        case 0x0D:
            call(func_80099790, d.rdram, d.ctx, d.list(), d.e, p == 0 ? 0x66 : 0x67);
            return;
        case 0x11:
        case 0x31:
            // The low three bits pick a tile after the first two: parameter 3 gives 64 * 5 = 320.
            // Kind 0x21 first reduces the parameter modulo 5, so 7 becomes 2 and gives 256.
            return draw_tile(d, 64 * ((p & 7) + 2), 64, 169);
        case 0x21:
            return draw_tile(d, 64 * (((p % 5) & 7) + 2), 64, 169);
        case 0x13: {
            // League points are consecutive signed 16-bit values, with the parameter as index; the
            // sign is kept when the value is passed on.
            const uint32_t at = engine::kGameSetup.address + engine::GameSetupRecord::league_points.offset + 2 * p;
            call(func_800A2940, d.rdram, d.ctx, d.list(), d.e, widened(xlate::rd_s16(d.rdram, at)), 0x7000);
            return;
        }
        case 0x23:
            call(func_80099CD4, d.rdram, d.ctx, d.list(), p);
            return;
        case 0x33:
            call(func_8009A148, d.rdram, d.ctx, d.list(), p);
            return;
        case 0x40:
            // The result is ignored, so unlike kind 0x56 this one leaves the placement's triangles
            // in force when no image is found.
            record_picture(d, call(func_800A5CB0, d.rdram, d.ctx, p));
            return;
        case 0x41:
            call(func_8009C6A0, d.rdram, d.ctx, d.list(), call(func_800A5CE8, d.rdram, d.ctx, p));
            return;
        case 0x42:
            return draw_player_word(d, true);
        case 0x43:
            return draw_player_word(d, false);
        case 0x50: {
            const uint32_t v = picture_of_record(d, xlate::read(d.rdram, d.e, ScreenElement::value));
            // One past the record's picture, so a record without one ends up at 167.
            call(func_800B7344, d.rdram, d.ctx, d.list(), v + 1);
            return;
        }
        case 0x52:
            call(func_800B7344, d.rdram, d.ctx, d.list(), d.key(rom::kImageKeys, 23 + p));
            return;
        case 0x53:
            return draw_quad_picture(d);
        case 0x55:
            call(func_800B7344, d.rdram, d.ctx, d.list(), d.key(rom::kImageKeys, 20 + p));
            return;
        case 0x56:
            return draw_record_image(d);
        case 0x58:
            call(func_8009B438, d.rdram, d.ctx, d.list(), d.e, p != 0 ? kRecordSecondText : kRecordText, 0x10000);
            return;
        case 0x59:
        case 0x5A:
            call(func_800A2940, d.rdram, d.ctx, d.list(), d.e, p + 1, 0);
            return;
        case 0x5B:
            call(func_800A2B00, d.rdram, d.ctx, d.list(), d.e, placement_of(d.rdram, d.e));
            return;
        case 0x60:
            call(func_800A1800, d.rdram, d.ctx, d.list(), d.e, 1);
            return;
        case 0x61:
            call(func_800A1800, d.rdram, d.ctx, d.list(), d.e, -1);
            return;
        case 0x63:
            call(func_800A1800, d.rdram, d.ctx, d.list(), d.e, 0);
            return;
        case 0x62:
            return draw_gauge(d);
        case 0x66:
            return draw_tile(d, 24 * p, 24, 163);
        case 0x75:
            // Parameter 0 has its own routine; the others are passed on counting from 0, so 1
            // becomes 0.
            if (p != 0) {
                call(func_8009ED7C, d.rdram, d.ctx, d.list(), d.e, p - 1);
            } else {
                call(func_8009EF78, d.rdram, d.ctx, d.list(), d.e);
            }
            return;
        default:
            return draw_generic(d);
    }
}

} // namespace

// (list cell, element): the kind's drawer over a local copy of the write
// pointer, then the placement's triangles; the pointer goes back to the cell.
extern "C" void func_80096D00(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0);
    const uint32_t e = arg(ctx, 1);
    const StackFrame stack(ctx, kFrame);
    // Until the end of this function the caller's cell keeps its old value. Commands written
    // through that cell in the meantime would be overwritten or lost when the local pointer is
    // stored back.
    xlate::wr_u32(rdram, stack.at(kLocalList), xlate::rd_u32(rdram, cell));
    draw_kind({rdram, ctx, stack, e, xlate::read(rdram, e, ScreenElement::type)});
    const uint32_t triangles = xlate::read(rdram, placement_of(rdram, e), ElementPlacement::display_list);
    // Written even after a drawer has hidden the element; the end command ahead of it keeps it
    // from being reached.
    put_command(rdram, stack.at(kLocalList), dl::call_list(triangles + kKseg0));
    // Without this the caller's next command, such as the end func_800978E8 adds, would overwrite
    // everything drawn here.
    xlate::wr_u32(rdram, cell, xlate::rd_u32(rdram, stack.at(kLocalList)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80096D00, 0xBE8, func_80096D00);
