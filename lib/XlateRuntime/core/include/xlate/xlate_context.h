// The register context of translated code and the translated-function type.
// The layout is shared with native mod libraries: every offset is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint64_t gpr;

union fpr {
    double d;
    float fl;
    uint32_t u32l;
    uint64_t u64;
    struct {
        uint32_t lo;
        uint32_t hi;
    } w;
};

struct xlate_context {
    gpr r0, r1, r2, r3, r4, r5, r6, r7;
    gpr r8, r9, r10, r11, r12, r13, r14, r15;
    gpr r16, r17, r18, r19, r20, r21, r22, r23;
    gpr r24, r25, r26, r27, r28, r29, r30, r31;
    fpr f0, f1, f2, f3, f4, f5, f6, f7;
    fpr f8, f9, f10, f11, f12, f13, f14, f15;
    fpr f16, f17, f18, f19, f20, f21, f22, f23;
    fpr f24, f25, f26, f27, f28, f29, f30, f31;
    uint64_t unused[2];
    // Base of the odd float registers: odd register k is the word at f_odd + 8 * (k - 1).
    uint32_t* f_odd;
    uint32_t status;
    uint8_t mips3_float_mode;
};

using xlate_func_t = void(uint8_t* rdram, xlate_context* ctx);

static_assert(sizeof(xlate_context) == 544);
static_assert(offsetof(xlate_context, r0) == 0x000);
static_assert(offsetof(xlate_context, r2) == 0x010);
static_assert(offsetof(xlate_context, r3) == 0x018);
static_assert(offsetof(xlate_context, r4) == 0x020);
static_assert(offsetof(xlate_context, r7) == 0x038);
static_assert(offsetof(xlate_context, r29) == 0x0E8);
static_assert(offsetof(xlate_context, r31) == 0x0F8);
static_assert(offsetof(xlate_context, f0) == 0x100);
static_assert(offsetof(xlate_context, f12) == 0x160);
static_assert(offsetof(xlate_context, f31) == 0x1F8);
static_assert(offsetof(xlate_context, unused) == 0x200);
static_assert(offsetof(xlate_context, f_odd) == 0x210);
static_assert(offsetof(xlate_context, status) == 0x218);
static_assert(offsetof(xlate_context, mips3_float_mode) == 0x21C);

namespace xlate {

inline constexpr uint32_t kStatusFR = 0x04000000;
inline constexpr std::size_t kFOddFr0Offset = 0x104;

// General register r (0..31) of a context.
inline gpr& reg(xlate_context* ctx, unsigned r) {
    return (&ctx->r0)[r];
}
inline fpr& fpr_slot(xlate_context* ctx, unsigned k) {
    return (&ctx->f0)[k];
}
// Odd float register k (1, 3, ..., 31) as a 32-bit word, through f_odd.
inline uint32_t& fpr_odd(xlate_context* ctx, unsigned k) {
    return ctx->f_odd[2 * (k - 1)];
}

// Zeroes a context and points f_odd at the 32-bit float mode pairing.
inline void reset_context(xlate_context* ctx) {
    *ctx = xlate_context{};
    ctx->f_odd = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(ctx) + kFOddFr0Offset);
    ctx->mips3_float_mode = 0;
}

// Coprocessor-0 status register, as the mod system hands it to mod code.
// A write that changes any bit other than FR ends the process.
void cop0_status_write(xlate_context* ctx, uint32_t value);
uint32_t cop0_status_read(const xlate_context* ctx);

} // namespace xlate
