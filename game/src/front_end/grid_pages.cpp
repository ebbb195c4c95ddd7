// Pages of the character grid composed into one text: six lines, each a
// marker cell and one row of fifteen cells, blank from the row that ends
// every page on; the row of a code; the fixed names; and the images of
// message texts.
#include "game/front_end/grid_pages.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/grid_page_records.h"
#include "game/front_end/images.h"
#include "game/front_end/text_items.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;

namespace {

constexpr uint32_t kFrame = 0x20;
constexpr uint32_t kLocalList = 0x18; // the copy of the list pointer the loader advances
constexpr uint32_t kCellBytes = 2;
constexpr uint32_t kPageCode = 0x80;

uint32_t row_address(uint32_t r) {
    return rom::kGridRows.address + GridRow::size * r;
}
uint16_t code_entry(const uint8_t* rdram, uint32_t k) {
    return xlate::rd_u16(rdram, rom::kGridCodes.address + kCellBytes * k);
}

// Cells go a byte at a time: after a line's newline they start at odd addresses.
struct Pen {
    uint8_t* rdram;
    uint32_t at;
    void byte(uint32_t b) { xlate::wr_u8(rdram, at++, static_cast<uint8_t>(b)); }
    void cell(uint16_t c) {
        byte(c >> 8);
        byte(c);
    }
};

// The marker when the line's row carries code entry u, then the row's
// cells; from the end row on every cell is blank and v stays.
void put_line(Pen& pen, uint32_t& v, uint32_t& u, uint32_t end) {
    const uint8_t* rdram = pen.rdram;
    const uint16_t blank = xlate::rd_u16(rdram, rom::kGridBlankCell.address);
    if (v != end && code_entry(rdram, u) == xlate::rd_u16(rdram, v)) {
        pen.cell(xlate::read(rdram, rom::kGridMarkers.address + GridMarker::size * u, GridMarker::cell));
        u++;
    } else {
        pen.cell(blank);
    }
    for (uint32_t i = 0; i < kGridCells; i++) {
        if (v == end) {
            pen.cell(blank);
        } else {
            pen.cell(xlate::rd_u16(rdram, v));
            v += kCellBytes;
        }
    }
    pen.byte('\n');
}

} // namespace

// The row table is scanned until a row whose first byte is 0, which is not compared.
extern "C" void func_800951D8(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t code = xlate::rd_u16(rdram, arg(ctx, 0));
    uint32_t at = rom::kGridRows.address;
    while (xlate::rd_u8(rdram, at) != 0 && xlate::read(rdram, at, GridRow::code) != code) {
        at += GridRow::size;
    }
    ctx->r2 = xlate::n64_reg(xlate::rd_u8(rdram, at) != 0 ? at : rom::kGridRows.address);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800951D8, 0x50, func_800951D8);

extern "C" void func_80095228(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t row = call(func_800951D8, rdram, ctx, rom::kGridCodes.address + kCellBytes * arg(ctx, 0));
    ctx->r2 = xlate::n64_reg((row - rom::kGridRows.address) / GridRow::size);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80095228, 0x44, func_80095228);

// The code entries met walking rows 0..m, each row matched against the next entry.
extern "C" void func_8009526C(uint8_t* rdram, xlate_context* ctx) {
    const auto m = static_cast<int32_t>(arg(ctx, 0));
    uint32_t matched = 0;
    for (int32_t r = 0; r < m + 1; r++) {
        if (xlate::read(rdram, row_address(static_cast<uint32_t>(r)), GridRow::code) == code_entry(rdram, matched)) {
            matched++;
        }
    }
    ctx->r2 = xlate::n64_reg(matched);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x8009526C, 0x12C, func_8009526C);

// The page of row n, kept until another row's page is asked for; rows 1 and
// 3 end it with "()", rows 2 and 3 with "<>".
extern "C" void func_80095398(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = arg(ctx, 1);
    ctx->r2 = xlate::n64_reg(kGridPage.address);
    if (static_cast<int32_t>(n) == xlate::read(rdram, kGridPageRow.address, GridPageRow::row)) {
        return;
    }
    xlate::write(rdram, kGridPageRow.address, GridPageRow::row, static_cast<int32_t>(n));
    const uint32_t end = call(func_800951D8, rdram, ctx, rom::kGridEndCode.address);
    const uint32_t m = call(func_8009526C, rdram, ctx, n);
    uint32_t v = row_address(n);
    uint32_t u = code_entry(rdram, m - 1) == xlate::rd_u16(rdram, v) ? m - 1 : m;
    Pen pen{rdram, kGridPage.address};
    for (uint32_t line = 0; line < kGridLines; line++) {
        put_line(pen, v, u, end);
    }
    if ((n & 1) != 0) {
        pen.byte('(');
        pen.byte(')');
    }
    if ((n & 2) != 0) {
        pen.byte('<');
        pen.byte('>');
    }
    pen.byte(0);
    ctx->r2 = xlate::n64_reg(kGridPage.address);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80095398, 0x310, func_80095398);

// A code value with bit 0x80 names a page, any other a fixed name.
extern "C" void func_800956A8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t j = arg(ctx, 0);
    if ((j & kPageCode) != 0) {
        ctx->r2 = xlate::n64_reg(call(func_80095398, rdram, ctx, j & 0x7F, arg(ctx, 1)));
        return;
    }
    ctx->r2 = xlate::n64_reg(xlate::rd_u32(rdram, rom::kFixedNames.address + 4 * (j & 0xFF)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800956A8, 0x48, func_800956A8);

extern "C" void func_800956F0(uint8_t* rdram, xlate_context* ctx) {
    call(func_80095398, rdram, ctx, 0, arg(ctx, 0));
    ctx->r2 = xlate::n64_reg(xlate::rd_u32(rdram, rom::kGridPageText.address));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800956F0, 0x28, func_800956F0);

// The loader advances a copy of the list pointer, stored back after it.
extern "C" void func_80095718(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cell = arg(ctx, 0), n = arg(ctx, 1), palette = arg(ctx, 2);
    const StackFrame frame(ctx, kFrame);
    const uint32_t local = frame.at(kLocalList);
    xlate::wr_u32(rdram, local, xlate::rd_u32(rdram, cell));
    const uint32_t message = call(func_80095790, rdram, ctx, n);
    const uint32_t box = call(func_800B7A24, rdram, ctx, local, message, palette);
    xlate::wr_u32(rdram, cell, xlate::rd_u32(rdram, local));
    ctx->r2 = xlate::n64_reg(box);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80095718, 0x4C, func_80095718);

extern "C" void func_80095764(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t flags = arg(ctx, 1);
    const uint32_t message = call(func_80095790, rdram, ctx, arg(ctx, 0));
    ctx->r2 = xlate::n64_reg(call(func_800B65E4, rdram, ctx, message, flags));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80095764, 0x2C, func_80095764);
