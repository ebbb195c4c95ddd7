// Byte strings of the text printer and the text composers: copies and
// appends that return where the next write goes, the two copies that split a
// marked text, '#' advance pairs, base-36 digits and the number formatter.
#include <cstdint>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/rom_data.h"
#include "text_printer_walk.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;

namespace {

constexpr uint32_t kNumberFormatMask = static_cast<uint32_t>(TextFlags::number_format);
constexpr uint32_t kSeparatorFormat = 0x2000;
constexpr uint32_t kNegativeBit = 0x80000;
constexpr uint32_t kNumberMask = 0xFFFFF;

// Copies the string at src to dst with its terminator; returns the address
// of the copied terminator.
uint32_t copy_string(uint8_t* rdram, uint32_t dst, uint32_t src) {
    for (;;) {
        const uint8_t c = xlate::rd_u8(rdram, src++);
        xlate::wr_u8(rdram, dst, c);
        if (c == 0) {
            return dst;
        }
        dst++;
    }
}

// A two-byte character is copied whole; one whose second byte is the
// terminator ends the text there instead of reading past it.
enum class Step { copy_one, copy_pair, skip, end };

// One step of the marked copies over the byte at p, with the copy switch `on`
// updated by the markers. `marked` selects which markers switch.
Step marked_step(const uint8_t* rdram, uint32_t p, bool marked, bool& on) {
    const uint8_t c = xlate::rd_u8(rdram, p);
    switch (c) {
        case 0:
            return Step::end;
        case '{':
            on = marked;
            return Step::skip;
        case '}':
            on = !marked;
            return Step::skip;
        case '<':
            if (marked) {
                on = true;
            }
            return Step::skip;
        case '>':
            if (marked) {
                on = false;
            }
            return Step::skip;
        default:
            break;
    }
    if (c >= 0x80) {
        return xlate::rd_u8(rdram, p + 1) == 0 ? Step::end : Step::copy_pair;
    }
    return Step::copy_one;
}

uint32_t marked_copy(uint8_t* rdram, uint32_t dst, uint32_t src, bool marked, uint32_t limit = UINT32_MAX) {
    bool on = !marked;
    for (uint32_t written = 0;;) {
        const Step step = marked_step(rdram, src, marked, on);
        if (step == Step::end) {
            return dst;
        }
        const uint32_t length = step == Step::copy_pair ? 2 : 1;
        if (on && step != Step::skip) {
            if (limit - written < length) {
                return dst;
            }
            written += length;
            for (uint32_t i = 0; i < length; i++) {
                xlate::wr_u8(rdram, dst++, xlate::rd_u8(rdram, src + i));
            }
        }
        src += length;
    }
}

char upper_base36(uint32_t v) {
    return static_cast<char>(v < 10 ? '0' + v : 'A' + (v - 10));
}

uint32_t leading_divisor(uint32_t m, uint32_t flags) {
    uint32_t d = 1;
    while (m / d >= 10) {
        d *= 10;
    }
    if ((flags & kNumberFormatMask) == kSeparatorFormat && d == 1) {
        d = 10;
    }
    return d;
}

uint32_t suffix_address(uint32_t flags) {
    const uint32_t format = (flags & kNumberFormatMask) >> 12;
    if (format >= 1 && format <= 7) {
        return rom::kNumberSuffixes.address + 4 * (format - 1);
    }
    return rom::kNumberSuffixes.address + 0x24;
}

} // namespace

uint32_t brx::engine::marked_text_copy(uint8_t* rdram, uint32_t dst, uint32_t text, bool marked, uint32_t limit) {
    return marked_copy(rdram, dst, text, marked, limit);
}

extern "C" void func_8002718C(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(copy_string(rdram, arg(ctx, 0), arg(ctx, 1)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002718C, 0x28, func_8002718C);

extern "C" void func_800271B4(uint8_t* rdram, xlate_context* ctx) {
    uint32_t end = arg(ctx, 0);
    while (xlate::rd_u8(rdram, end) != 0) {
        end++;
    }
    copy_string(rdram, end, arg(ctx, 1));
    ctx->r2 = xlate::n64_reg(end);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800271B4, 0x38, func_800271B4);

extern "C" void func_800271EC(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(marked_copy(rdram, arg(ctx, 0), arg(ctx, 1), true));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800271EC, 0xB0, func_800271EC);

extern "C" void func_8002729C(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(marked_copy(rdram, arg(ctx, 0), arg(ctx, 1), false));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002729C, 0xB8, func_8002729C);

// A negative count writes the pair of 0, as a count of 0 does.
extern "C" void func_80027354(uint8_t* rdram, xlate_context* ctx) {
    uint32_t dst = arg(ctx, 0);
    int32_t n = static_cast<int32_t>(arg(ctx, 1));
    do {
        const int32_t v = n <= 0 ? 0 : (n < 35 ? n : 35);
        xlate::wr_u8(rdram, dst++, '#');
        xlate::wr_u8(rdram, dst++, static_cast<uint8_t>(upper_base36(static_cast<uint32_t>(v))));
        n -= v;
    } while (n > 0);
    xlate::wr_u8(rdram, dst, 0);
    ctx->r2 = xlate::n64_reg(dst);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027354, 0x50, func_80027354);

extern "C" void func_800276D4(uint8_t*, xlate_context* ctx) {
    const uint8_t c = static_cast<uint8_t>(arg(ctx, 0));
    uint32_t v = 0;
    if (c >= '0' && c <= '9') {
        v = c - '0';
    } else if (c >= 'a' && c <= 'z') {
        v = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'Z') {
        v = c - 'A' + 10;
    }
    ctx->r2 = xlate::n64_reg(v);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800276D4, 0x6C, func_800276D4);

extern "C" void func_80027178(uint8_t*, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(rom::kDigitCharacters.address + (arg(ctx, 0) & 15));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80027178, 0x14, func_80027178);

extern "C" void func_8002842C(uint8_t*, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(leading_divisor(arg(ctx, 0), arg(ctx, 1) & 0xFFFF));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002842C, 0x70, func_8002842C);

extern "C" void func_80028384(uint8_t*, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(suffix_address(arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80028384, 0xA8, func_80028384);

// A value with bit 19 clear is printed as it stands, its 32 bits taken as
// unsigned: the digit loop then never meets a negative quotient.
extern "C" void func_8002849C(uint8_t* rdram, xlate_context* ctx) {
    uint32_t p = arg(ctx, 0);
    const uint32_t value = arg(ctx, 1);
    const uint32_t flags = arg(ctx, 2) & 0xFFFF;
    const uint32_t format = flags & kNumberFormatMask;
    uint32_t m = value;
    if ((value & kNegativeBit) != 0) {
        xlate::wr_u8(rdram, p++, '-');
        m = (0u - value) & kNumberMask;
    }
    for (uint32_t d = leading_divisor(m, flags); d > 0; d /= 10) {
        if (d == 1 && format == kSeparatorFormat) {
            xlate::wr_u8(rdram, p++, xlate::rd_u8(rdram, rom::kDecimalSeparator.address));
        }
        xlate::wr_u8(rdram, p++, xlate::rd_u8(rdram, rom::kDigitCharacters.address + (m / d) % 10));
        xlate::wr_u8(rdram, p, 0);
    }
    if (format != 0) {
        p = copy_string(rdram, p, suffix_address(flags));
    }
    ctx->r2 = xlate::n64_reg(p);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002849C, 0x178, func_8002849C);
