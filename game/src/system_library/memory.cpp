// Byte clear and copy, the pseudo-random generator and the vertical scale of
// the next video state.
#include "game/system_library/memory.h"

#include <algorithm>

#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/kernel.h"
#include "game/system_library/vi_records.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;

namespace {

// Clears below this length go byte by byte.
constexpr int32_t kClearShortLength = 12;
constexpr uint32_t kClearBlock = 32;

void copy_bytes_forward(uint8_t* rdram, uint32_t& src, uint32_t& dst, uint32_t count) {
    for (; count != 0; count--) {
        xlate::wr_u8(rdram, dst++, xlate::rd_u8(rdram, src++));
    }
}

void copy_bytes_backward(uint8_t* rdram, uint32_t& src_end, uint32_t& dst_end, uint32_t count) {
    for (; count != 0; count--) {
        xlate::wr_u8(rdram, --dst_end, xlate::rd_u8(rdram, --src_end));
    }
}

} // namespace

// Byte-range clear (address a0, length a1): the game's zero fill of overlay
// BSS and records.
extern "C" void func_800120C0(uint8_t* rdram, xlate_context* ctx) {
    uint32_t addr = arg(ctx, 0);
    int32_t length = static_cast<int32_t>(arg(ctx, 1));
    if (length >= kClearShortLength) {
        // Up to the word boundary, 32-byte blocks, whole words.
        const uint32_t head = (0u - addr) & 3;
        length -= static_cast<int32_t>(head);
        for (uint32_t i = 0; i < head; i++) {
            xlate::wr_u8(rdram, addr++, 0);
        }
        for (; length >= static_cast<int32_t>(kClearBlock); length -= kClearBlock) {
            for (uint32_t i = 0; i < kClearBlock; i += 4) {
                xlate::wr_u32(rdram, addr + i, 0);
            }
            addr += kClearBlock;
        }
        for (; length >= 4; length -= 4) {
            xlate::wr_u32(rdram, addr, 0);
            addr += 4;
        }
    }
    for (; length > 0; length--) {
        xlate::wr_u8(rdram, addr++, 0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800120C0, 0xA0, func_800120C0);

// Overlap-safe byte copy (source a0, destination a1, length a2); v0 = the
// destination. Runs backwards when the destination lies inside the source
// range above its start. Source and destination of equal alignment within a
// word move by whole words between the unaligned ends (the game's 32- and
// 16-byte steps move the same words in the same order); others byte by byte.
// A negative length, which the game's loop would run over all of memory,
// copies nothing.
extern "C" void func_80012CA0(uint8_t* rdram, xlate_context* ctx) {
    uint32_t src = arg(ctx, 0);
    uint32_t dst = arg(ctx, 1);
    const int32_t length = static_cast<int32_t>(arg(ctx, 2));
    ctx->r2 = xlate::n64_reg(dst);
    if (length <= 0 || src == dst) {
        return;
    }
    uint32_t count = static_cast<uint32_t>(length);
    const bool same_alignment = ((src ^ dst) & 3) == 0;
    const bool backward = dst > src && uint64_t{dst} < uint64_t{src} + count;
    if (!backward) {
        if (same_alignment) {
            const uint32_t head = std::min((0u - src) & 3, count);
            copy_bytes_forward(rdram, src, dst, head);
            count -= head;
            for (; count >= 4; count -= 4, src += 4, dst += 4) {
                xlate::wr_u32(rdram, dst, xlate::rd_u32(rdram, src));
            }
        }
        copy_bytes_forward(rdram, src, dst, count);
        return;
    }
    uint32_t src_end = src + count;
    uint32_t dst_end = dst + count;
    if (same_alignment) {
        const uint32_t tail = std::min(src_end & 3, count);
        copy_bytes_backward(rdram, src_end, dst_end, tail);
        count -= tail;
        for (; count >= 4; count -= 4) {
            src_end -= 4;
            dst_end -= 4;
            xlate::wr_u32(rdram, dst_end, xlate::rd_u32(rdram, src_end));
        }
    }
    copy_bytes_backward(rdram, src_end, dst_end, count);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80012CA0, 0x310, func_80012CA0);

// Pseudo-random generator: advances the seed and returns it.
extern "C" void func_80011BF0(uint8_t* rdram, xlate_context* ctx) {
    uint32_t x = xlate::rd_u32(rdram, kRandomSeed) * 4 + 2;
    x = x * (x + 1);
    x >>= 2;
    xlate::wr_u32(rdram, kRandomSeed, x);
    ctx->r2 = xlate::n64_reg(x);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80011BF0, 0x30, func_80011BF0);

// Vertical scale (f12) of the next video state, which the graphics thread
// sets when the pre-reset message arrives.
extern "C" void func_80013D00(uint8_t* rdram, xlate_context* ctx) {
    const float scale = ctx->f12.fl;
    disable_interrupts(rdram, ctx);
    const uint32_t next = xlate::read(rdram, kViNextContext);
    xlate::write(rdram, next, ViContext::y_factor, scale);
    xlate::write(rdram, next, ViContext::flags, xlate::read(rdram, next, ViContext::flags) | kViFlagYScale);
    restore_interrupts(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013D00, 0x60, func_80013D00);
