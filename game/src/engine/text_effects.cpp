// Effects on a freshly drawn text image, in place: the slant that shears rows
// to the right, the bold stroke, the fill of small gaps and the outline. The
// image is 4 bits per pixel, width / 2 bytes a row, the left pixel high.
#include <cstdint>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;

namespace {

// A snapshot of a box's image in bytes. at() checks no bounds, so callers keep k below row_bytes
// and r below rows.
struct Image {
    uint32_t address;
    uint32_t row_bytes; // B
    uint32_t rows;

    uint32_t at(uint32_t k, uint32_t r) const { return address + r * row_bytes + k; }
};

Image image_of(const uint8_t* rdram, uint32_t box) {
    return {xlate::read(rdram, box, TextBox::image), xlate::read(rdram, box, TextBox::width) / 2u,
            xlate::read(rdram, box, TextBox::height)};
}

// Coordinates are signed and 64 bits wide so that the byte left of column 0 arrives as -1 instead
// of wrapping. Anything outside the image reads as two empty pixels.
uint8_t byte_or_zero(const uint8_t* rdram, const Image& m, int64_t k, int64_t r) {
    if (k < 0 || r < 0 || k >= m.row_bytes || r >= m.rows) {
        return 0;
    }
    return xlate::rd_u8(rdram, m.at(static_cast<uint32_t>(k), static_cast<uint32_t>(r)));
}

// Packs two counts into one byte, the left pixel's in bits 4 to 7 and the right pixel's in bits 0
// to 3. A pixel that is not empty counts 0. With own 0x0F, up 0xF0, the rest 0 and t 0xFF, the
// left pixel has two neighbours at 15 and the right one is taken, giving 0x20.
uint32_t neighbour_counts(const uint8_t* rdram, const Image& m, uint32_t k, uint32_t r, uint8_t t) {
    const int64_t kk = k, rr = r;
    const uint8_t own = byte_or_zero(rdram, m, kk, rr);
    const uint8_t up = byte_or_zero(rdram, m, kk, rr - 1);
    const uint8_t down = byte_or_zero(rdram, m, kk, rr + 1);
    const uint8_t left = byte_or_zero(rdram, m, kk - 1, rr);
    const uint8_t right = byte_or_zero(rdram, m, kk + 1, rr);
    const auto hi = [](uint8_t b) { return b >> 4; };
    const auto lo = [](uint8_t b) { return b & 15; };
    uint32_t high = 0, low = 0;
    if (hi(own) == 0) {
        high = (hi(up) >= hi(t)) + (hi(down) >= hi(t)) + (lo(left) >= lo(t)) + (lo(own) >= lo(t));
    }
    if (lo(own) == 0) {
        low = (lo(up) >= lo(t)) + (lo(down) >= lo(t)) + (hi(own) >= hi(t)) + (hi(right) >= hi(t));
    }
    return high * 16 + low;
}

// Every empty pixel with at least `needed` neighbours at the threshold gets
// `value`; each byte is written back before the next is counted.
void mark_empty_pixels(uint8_t* rdram, uint32_t box, uint8_t threshold, uint32_t needed, uint8_t value) {
    const Image m = image_of(rdram, box);
    for (uint32_t r = 0; r < m.rows; r++) {
        for (uint32_t k = 0; k < m.row_bytes; k++) {
            const uint32_t counts = neighbour_counts(rdram, m, k, r, threshold);
            uint8_t b = xlate::rd_u8(rdram, m.at(k, r));
            // needed must be at least 1: a taken pixel counts 0, and only that keeps the value
            // from being ORed into it.
            if ((counts >> 4) >= needed) {
                b = static_cast<uint8_t>(b | value << 4);
            }
            if ((counts & 15) >= needed) {
                b = static_cast<uint8_t>(b | value);
            }
            xlate::wr_u8(rdram, m.at(k, r), b);
        }
    }
}

} // namespace

extern "C" void func_8002891C(uint8_t* rdram, xlate_context* ctx) {
    const Image m = image_of(rdram, arg(ctx, 0));
    const bool large = (arg(ctx, 1) & static_cast<uint32_t>(TextFlags::large_font)) != 0;
    const uint32_t line = large ? 24 : 14;
    for (uint32_t r = 0; r < m.rows; r++) {
        // The shift restarts with every text line and falls towards its foot: a large line goes
        // from 23 / 4 = 5 pixels to 0, a small one from 13 / 4 = 3 to 0.
        const uint32_t shift = (line - 1 - r % line) / 4;
        const uint32_t q = shift / 2;
        uint32_t cleared = m.row_bytes; // bytes 0..cleared-1 become 0
        // The first test keeps row_bytes - 1 from wrapping. A row too narrow for its shift is not
        // moved at all but cleared whole.
        if (m.row_bytes >= 1 && q < m.row_bytes - 1) {
            // Runs from the right end because sources lie at or left of k; going the other way
            // would read bytes already moved.
            for (uint32_t k = m.row_bytes - 1; k > q; k--) {
                uint8_t b = xlate::rd_u8(rdram, m.at(k - q, r));
                if (shift % 2 != 0) {
                    // An odd shift straddles bytes. For shift 5, q is 2, and byte k takes the low
                    // half of byte k - 3 and the high half of byte k - 2.
                    b = static_cast<uint8_t>((xlate::rd_u8(rdram, m.at(k - q - 1, r)) << 4) | (b >> 4));
                }
                xlate::wr_u8(rdram, m.at(k, r), b);
            }
            cleared = q + 1;
        }
        for (uint32_t k = 0; k < cleared; k++) {
            xlate::wr_u8(rdram, m.at(k, r), 0);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002891C, 0x200, func_8002891C);

extern "C" void func_80028B1C(uint8_t* rdram, xlate_context* ctx) {
    const Image m = image_of(rdram, arg(ctx, 0));
    for (uint32_t r = 0; r < m.rows; r++) {
        for (uint32_t k = 0; k < m.row_bytes; k++) {
            uint8_t b = xlate::rd_u8(rdram, m.at(k, r));
            // Only ink 15 thickens. Byte k + 1 is still unchanged here, so growth starts from the
            // drawn stroke and does not run on leftwards. Bytes 00 F0 away from the left edge
            // become FF F0: this step makes 0F, the next one FF.
            if (k + 1 < m.row_bytes && (b & 15) == 0 && (xlate::rd_u8(rdram, m.at(k + 1, r)) >> 4) == 15) {
                b |= 0x0F;
            }
            if (k > 0 && b == 0x0F) {
                b = 0xFF;
            }
            xlate::wr_u8(rdram, m.at(k, r), b);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80028B1C, 0xDC, func_80028B1C);

// Fills an empty pixel that has three of its four neighbours at 15. The 3 it writes is below that
// threshold, so filled pixels do not cause further filling.
extern "C" void func_800287EC(uint8_t* rdram, xlate_context* ctx) {
    mark_empty_pixels(rdram, arg(ctx, 0), 0xFF, 3, 3);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800287EC, 0x130, func_800287EC);

// One neighbour of 2 or more is enough, diagonals not counted. The outline's own 1 stays below the
// threshold, which keeps it one pixel wide, while the 3 from func_800287EC counts as ink.
extern "C" void func_80028BF8(uint8_t* rdram, xlate_context* ctx) {
    mark_empty_pixels(rdram, arg(ctx, 0), 0x22, 1, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80028BF8, 0x148, func_80028BF8);

extern "C" void func_80028194(uint8_t* rdram, xlate_context* ctx) {
    const Image m = image_of(rdram, arg(ctx, 0));
    ctx->r2 = xlate::n64_reg(neighbour_counts(rdram, m, arg(ctx, 1), arg(ctx, 2), static_cast<uint8_t>(arg(ctx, 3))));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80028194, 0x1F0, func_80028194);
