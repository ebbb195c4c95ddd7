// Kinds 0x74, 0x75 and 0x77: rows of the scrolling tables, shaded brighter
// down the table, with their captions and numbers, the working record's
// summary row, and the scroll bar with its arrows and thumb. A table of no
// rows shades its rows 0 and shows no thumb.
#include "display_list/commands.h"
#include "element_quads.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/roster.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/grid_pages.h"
#include "game/front_end/images.h"
#include "game/front_end/menu_flow_records.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/screen_records.h"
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

constexpr uint32_t kNoPalette = 0x80000000;
constexpr uint32_t kColumnFlags = kNoPalette | 0x18;
constexpr uint32_t kShownRows = 6; // beside the table's own rows
constexpr int32_t kWideCaption = 128;
constexpr int32_t kWideName = 96;
// The five words of a record placed at 0x18 end at 0x2C, inside the 0x30 bytes, and stay clear of
// 0x10, where the MIPS o32 convention puts a fifth argument.
constexpr uint32_t kFrame = 0x30;
constexpr uint32_t kFrameRecord = 0x18;
constexpr uint32_t kRatioScale = 1000;

// For the two-pair table this is the item count less 6 and can be negative; for the ranking it is
// the full count.
int32_t row_count(const uint8_t* rdram) {
    return xlate::read(rdram, kMenuInputWords.address, MenuInputWords::list_length);
}
int32_t first_row(const uint8_t* rdram) {
    return xlate::read(rdram, kMenuInputWords.address, MenuInputWords::list_offset);
}
int32_t row_word(const uint8_t* rdram, uint32_t k) {
    return xlate::read(rdram, kRowWords, TableRows::word[k]);
}
int32_t second_row_word(const uint8_t* rdram, uint32_t k) {
    return xlate::read(rdram, kRowWords, TableRows::second_word[k]);
}

// Odd rows 64 brighter, all rows brighter down the table; 0 over no rows.
uint32_t shade(int32_t r, int32_t scale, int32_t divisor) {
    // Both tables get the same ramp: one passes 128 over twice its rows, the other 64 over its
    // rows, so a row inside the table stays below 64 before the odd step. Row 3 of 10 gives 128 *
    // 3 / 20 = 19, plus 64 makes 83.
    if (divisor == 0) {
        return 0;
    }
    return static_cast<uint32_t>(scale * r / divisor + ((r & 1) != 0 ? 64 : 0)) & 0xFF;
}

// Draws the backing in grey at half the element's alpha, then puts the element's full colour back,
// so that the text and numbers that follow do not take on the grey.
void put_row_backing(uint8_t* rdram, uint32_t cell, uint32_t e, uint32_t s, const rom::RomData& list) {
    const uint32_t a = xlate::read(rdram, e, ScreenElement::alpha);
    put_command(rdram, cell, dl::primitive_colour(dl::rgba(s, s, s, a >> 1)));
    // The mask drops the segment bits of the CPU address and leaves the physical address for the
    // display list.
    put_command(rdram, cell, dl::call_list(list.address & 0x1FFFFFFF));
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
}

// func_8009E4AC with its fifth argument on the stack.
void put_number(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t k, uint32_t minimum, uint32_t value,
                uint32_t flags) {
    // Has to stay open across the call, because the callee reads the flags from the stack.
    const StackFrame frame(ctx, kFrame);
    frame.set_argument(rdram, 0, flags);
    call(func_8009E4AC, rdram, ctx, cell, k, minimum, value);
}

// Four numbers from slot 4 widened from `minimum` texels on, the fifth on
// quad 5.
void put_record(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t r, uint32_t minimum,
                const uint32_t (&flags)[4]) {
    // Slots count vertices, four to a quad, so the four numbers land on quads 1 to 4 and quad 0
    // stays free for the caller's name or caption.
    for (uint32_t k = 0; k < 4; k++) {
        put_number(rdram, ctx, cell, 4 + 4 * k, minimum, xlate::rd_u32(rdram, r + 4 * k), flags[k]);
    }
    call(func_800B7E70, rdram, ctx, cell, xlate::rd_u32(rdram, r + 16), kNoPalette | 0x2018);
    put_quad(rdram, cell, 5);
}

void put_header_row(uint8_t* rdram, xlate_context* ctx, uint32_t cell, uint32_t e) {
    struct Title {
        uint32_t message, flags, slot;
        int32_t width;
    };
    constexpr Title kTitles[] = {
        {624, 24, 4, 64}, {625, kColumnFlags, 8, 64}, {626, kColumnFlags, 12, 72}, {627, kColumnFlags, 16, 72}};
    put_command(rdram, cell, dl::primitive_colour(backing_colour(rdram, e)));
    put_command(rdram, cell, dl::call_list(rom::kHeaderRowList.address & 0x1FFFFFFF));
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    for (const Title& t : kTitles) {
        call(func_80095718, rdram, ctx, cell, t.message, t.flags);
        // The width is fixed per title instead of measured. It has to be set before the quad is
        // put, since the triangles take the vertices as they stand at that point.
        put_text_width(rdram, cell, t.slot, t.slot + 2, t.width);
        put_quad(rdram, cell, t.slot / 4);
    }
}

} // namespace

// The number value at the quad of slot k, its right corners widened to the
// number from `minimum` texels on.
extern "C" void func_8009E4AC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), k = arg(ctx, 1);
    const auto minimum = static_cast<int32_t>(arg(ctx, 2));
    const uint32_t t = call(func_800B7E70, rdram, ctx, cell, arg(ctx, 3), stack_word(rdram, ctx, 0));
    // With no image there is no width to measure, and the quad is left out altogether.
    if (t == 0) {
        return;
    }
    const int32_t w = text_box_image(rdram, t).width;
    if (w >= minimum) {
        // S goes in the upper half of the word and T in the lower. With a minimum of 38, a number
        // 40 texels wide is sampled over 47, while one of 30 keeps the coordinates its vertices
        // already have. Positions do not change, so a wide number is squeezed into the same quad.
        const uint32_t s = static_cast<uint32_t>(kTexel * w + 7 * kTexel) << 16;
        put_command(rdram, cell, dl::modify_vertex(k, dl::kVertexTexture, s));
        put_command(rdram, cell, dl::modify_vertex(k + 2, dl::kVertexTexture, s | (kTexel * kTextRows)));
    }
    put_command(rdram, cell, quad_triangles(k));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009E4AC, 0x11C, func_8009E4AC);

// A statistics record's five numbers.
extern "C" void func_8009EB94(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint32_t kFlags[4] = {kColumnFlags, kColumnFlags, kColumnFlags, kColumnFlags};
    put_record(rdram, ctx, arg(ctx, 0), arg(ctx, 1), 38, kFlags);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009EB94, 0xF4, func_8009EB94);

// The summary's five numbers, each column in its own palette.
extern "C" void func_8009EC88(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint32_t kFlags[4] = {kNoPalette | 0x3018, kNoPalette | 0x4018, kNoPalette | 0x5018, kNoPalette | 0x6018};
    // Widening starts at 50 texels here, against 38 in func_8009EB94.
    put_record(rdram, ctx, arg(ctx, 0), arg(ctx, 1), 50, kFlags);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009EC88, 0xF4, func_8009EC88);

// Kind 0x74: the header row (parameter 0) or row f + value of the two-pair
// table, whose rows past the table show only their backing.
extern "C" void func_8009E5C8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t p = parameter_of(rdram, e);
    if (p == 0) {
        put_header_row(rdram, ctx, cell, e);
        return;
    }
    const int32_t c = row_count(rdram), f = first_row(rdram);
    const int32_t r = f + xlate::read(rdram, e, ScreenElement::value);
    // Comes before the row test so that a table of fewer than six items still shows its shaded
    // rows. The divisor 2c + 12 is twice the item count.
    put_row_backing(rdram, cell, e, shade(r, 128, 2 * c + 12), rom::kPairRowList);
    // c + 6 is the item count. With 4 items c is -2, and rows 4 and 5 stop here before any words
    // past the table are read.
    if (r >= c + static_cast<int32_t>(kShownRows)) {
        put_command(rdram, cell, dl::end_list());
        return;
    }
    // The parameter already includes the category's start and a one-based row, so only the scroll
    // offset is added. In a category starting at 10 the third row, scrolled by 2, takes caption 10
    // + 3 + 2 = 15 while r is 4.
    const uint32_t caption = xlate::rd_u16(rdram, rom::kRowCaptions.address + 2 * static_cast<uint32_t>(f + p));
    put_stretched_text(rdram, cell, call(func_80095718, rdram, ctx, cell, caption, kTextBoxFlag), 0, kWideCaption);
    const auto row = static_cast<uint32_t>(r);
    // A row owns two neighbouring words in either array: row 4 reads words 8 and 9 of both.
    put_number(rdram, ctx, cell, 4, 38, second_row_word(rdram, 2 * row), kColumnFlags);
    put_number(rdram, ctx, cell, 8, 38, second_row_word(rdram, 2 * row + 1), kColumnFlags);
    call(func_800B7E70, rdram, ctx, cell, row_word(rdram, 2 * row), kNoPalette | 0x2018);
    put_quad(rdram, cell, 3);
    call(func_800B7E70, rdram, ctx, cell, row_word(rdram, 2 * row + 1), kNoPalette | 0x2018);
    put_quad(rdram, cell, 4);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009E5C8, 0x5CC, func_8009E5C8);

// Kind 0x75 row f + k: the record's name and its statistics.
extern "C" void func_8009ED7C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const int32_t r = first_row(rdram) + static_cast<int32_t>(arg(ctx, 2));
    // The length is the full row count for this table, so it serves as the divisor unchanged.
    put_row_backing(rdram, cell, e, shade(r, 64, row_count(rdram)), rom::kRecordRowList);
    // One number selects both the name and the win-loss record, which keeps the two matched
    // whatever order the list is in.
    const auto n = static_cast<uint32_t>(second_row_word(rdram, static_cast<uint32_t>(r)));
    const uint32_t name = call(func_80029544, rdram, ctx, call(func_8002980C, rdram, ctx, n), 0);
    put_stretched_text(rdram, cell, call(func_800B7A24, rdram, ctx, cell, name, kTextBoxFlag), 0, kWideName);
    call(func_8009EB94, rdram, ctx, cell, engine::kWinLoss.at(n));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009ED7C, 0x1FC, func_8009ED7C);

// Kind 0x75 parameter 0: the working record's counts, two of them swapped
// by the value, and the per-mille share of the second.
extern "C" void func_8009EF78(uint8_t* rdram, xlate_context* ctx) {
    using engine::WinLossRecord;
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t w = RecordWorkArea::win_loss.at(kRecordWorkArea.address);
    const uint32_t a = xlate::read(rdram, w, WinLossRecord::total);
    uint32_t x = xlate::read(rdram, w, WinLossRecord::counts[0]);
    uint32_t y = xlate::read(rdram, w, WinLossRecord::counts[1]);
    // Only the local copies trade places; the working record stays as it was.
    if (xlate::read(rdram, e, ScreenElement::value) != 0) {
        std::swap(x, y);
    }
    // func_8009EC88 takes the address of five words in the emulated memory, so they are laid out
    // in a stack frame that has to last until that call returns.
    const StackFrame frame(ctx, kFrame);
    const uint32_t record = frame.at(kFrameRecord);
    // The share follows the swap: for a total of 10 with counts 6 and 3, value 0 gives 300 and any
    // other value 600. A total of 0 gives 0.
    const uint32_t words[5] = {a, x, y, xlate::read(rdram, w, WinLossRecord::counts[2]),
                               a != 0 ? y * kRatioScale / a : 0};
    for (uint32_t k = 0; k < 5; k++) {
        xlate::wr_u32(rdram, record + 4 * k, words[k]);
    }
    put_command(rdram, cell, dl::primitive_colour(backing_colour(rdram, e)));
    put_command(rdram, cell, dl::call_list(rom::kSummaryRowList.address & 0x1FFFFFFF));
    put_command(rdram, cell, dl::primitive_colour(full_colour(rdram, e)));
    call(func_80095718, rdram, ctx, cell, 588, kTextBoxFlag);
    put_quad(rdram, cell, 0);
    call(func_8009EC88, rdram, ctx, cell, record);
    call(func_80095718, rdram, ctx, cell, 594, kNoPalette | kTextBoxFlag);
    put_quad(rdram, cell, 6);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009EF78, 0x1F4, func_8009EF78);

namespace {

// Vertical edges in the units of the bar's vertices. The track runs from 6 to end.
struct Thumb {
    int32_t top, bottom, end;
    bool shown;
};

// A window of 8 rows over C on a track of 72, or of 6 over C + 6 on 48.
Thumb thumb(const uint8_t* rdram, bool long_layout) {
    const int32_t c = row_count(rdram), f = first_row(rdram);
    const int32_t track = long_layout ? 72 : 48, window = long_layout ? 8 : 6;
    const int32_t d = long_layout ? c : c + 6;
    const int32_t end = track + 6;
    if (d == 0) {
        return {6, 6, end, false};
    }
    // Summing before the division lets the last page reach the end exactly: 10 items at f = 4 give
    // (192 + 288) / 10 + 6 = 54, where two separate divisions would stop at 53. The cap is for
    // lists shorter than the window: 4 items come to 78 and are cut to 54.
    const int32_t bottom = (track * f + track * window) / d + 6;
    return {track * f / d + 6, bottom < end ? bottom : end, end, true};
}

} // namespace

// Kind 0x77: the bar's two arrows at their alphas by the type's flags, then
// the thumb and the track.
extern "C" void func_8009D544(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), e = arg(ctx, 1);
    const uint32_t t = xlate::read(rdram, e, ScreenElement::type);
    const uint32_t a = xlate::read(rdram, e, ScreenElement::alpha);
    // Flag 8 selects the layout and with it the second arrow: flag 4 on quad 2 when long, flag 2
    // on quad 1 otherwise. An arrow whose flag is clear is drawn at a quarter of the alpha, so
    // type 0x7702 lights quad 1 and dims quad 0.
    const bool long_layout = (t & 8) != 0;
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kTexturedCombine);
    call(func_800B74F0, rdram, ctx, cell, 0, 16, 212);
    put_command(rdram, cell, dl::primitive_colour((t & 1) != 0 ? a : a / 4));
    put_quad(rdram, cell, 0);
    if (long_layout) {
        put_command(rdram, cell, dl::primitive_colour((t & 4) != 0 ? a : a / 4));
        put_quad(rdram, cell, 2);
    } else {
        put_command(rdram, cell, dl::primitive_colour(a >> ((t & 2) != 0 ? 0 : 2)));
        put_quad(rdram, cell, 1);
    }
    // The arrows use the textured combine mode and the bar the shaded one; the RDP needs a pipe
    // sync before the mode changes behind primitives still being drawn.
    put_command(rdram, cell, dl::pipe_sync());
    put_command(rdram, cell, kShadedCombine);
    // Eight vertices from slot 12 on serve quads 3 and 4, the thumb's four first and the track's
    // four after them. The loops must keep this order, and a hidden thumb still puts its vertices
    // so that the track's land on slot 16.
    put_pool_load(rdram, ctx, cell, 12, 8);
    const Thumb b = thumb(rdram, long_layout);
    // The thumb is inset in the track: edges of 15 and 44 are drawn at 17 and 43, and its sides at
    // 208 and 218 lie within 206 and 220.
    for (const int32_t y : {b.top + 2, b.bottom - 1}) {
        put_pool_vertex(rdram, {.x = 208, .y = y});
        put_pool_vertex(rdram, {.x = 218, .y = y});
    }
    for (const int32_t y : {6, b.end}) {
        put_pool_vertex(rdram, {.x = 206, .y = y});
        put_pool_vertex(rdram, {.x = 220, .y = y});
    }
    if (b.shown) {
        put_command(rdram, cell, dl::primitive_colour(a));
        put_quad(rdram, cell, 3);
    }
    put_command(rdram, cell, dl::primitive_colour(a >> 2));
    put_quad(rdram, cell, 4);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009D544, 0x648, func_8009D544);
