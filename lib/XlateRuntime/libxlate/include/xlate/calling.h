// The MIPS register convention as host code spells it: argument words, the
// caller's stack words, results, a routine's own stack frame and calls of
// other routines. Translated game code and the OS-call wrappers read and
// write registers only through these (game/README.md).
#pragma once

#include <bit>
#include <cstdint>

#include "xlate/rdram.h"
#include "xlate/xlate_context.h"

namespace xlate {

// Stack arguments start at sp + 0x10, above the callee's home area.
inline constexpr uint32_t kStackArguments = 0x10;
// Frame of a routine that calls without stack arguments: home area and the
// saved return address.
inline constexpr uint32_t kCallFrame = 0x18;

// ---- Arguments of the running routine ------------------------------------------

// Argument n (0..3): a0..a3's low 32 bits.
inline uint32_t arg(const xlate_context* ctx, unsigned n) {
    return static_cast<uint32_t>((&ctx->r4)[n]);
}
// A float argument in a0..a3 (one that follows an integer argument).
inline float arg_float(const xlate_context* ctx, unsigned n) {
    return std::bit_cast<float>(arg(ctx, n));
}
// A 64-bit argument in a register pair: the high word in argument `first`.
inline uint64_t arg64(const xlate_context* ctx, unsigned first) {
    return (uint64_t{arg(ctx, first)} << 32) | arg(ctx, first + 1);
}

// Argument 5 + index: the caller's stack word. Read these before the
// routine's own StackFrame lowers sp.
inline uint32_t stack_word(const uint8_t* rdram, const xlate_context* ctx, uint32_t index) {
    return rd_u32(rdram, static_cast<uint32_t>(ctx->r29) + kStackArguments + 4 * index);
}
inline float stack_float(const uint8_t* rdram, const xlate_context* ctx, uint32_t index) {
    return std::bit_cast<float>(stack_word(rdram, ctx, index));
}
// A 64-bit stack argument: words index (high) and index + 1 (low).
inline uint64_t stack_doubleword(const uint8_t* rdram, const xlate_context* ctx, uint32_t index) {
    return (uint64_t{stack_word(rdram, ctx, index)} << 32) | stack_word(rdram, ctx, index + 1);
}

// ---- Values as registers carry them -------------------------------------------

// A signed halfword or byte as the game passes it in a register.
inline uint32_t widened(int32_t v) {
    return static_cast<uint32_t>(v);
}
// A float passed in an integer register: its bits.
inline uint32_t float_word(float f) {
    return std::bit_cast<uint32_t>(f);
}

// ---- Results --------------------------------------------------------------------

// v0's low 32 bits.
inline uint32_t result(const xlate_context* ctx) {
    return static_cast<uint32_t>(ctx->r2);
}
// A 64-bit result: v0 the high word, v1 the low word.
inline uint64_t result64(const xlate_context* ctx) {
    return (uint64_t{static_cast<uint32_t>(ctx->r2)} << 32) | static_cast<uint32_t>(ctx->r3);
}
inline void set_result64(xlate_context* ctx, uint64_t value) {
    ctx->r2 = n64_reg(static_cast<uint32_t>(value >> 32));
    ctx->r3 = n64_reg(static_cast<uint32_t>(value));
}

// ---- The routine's stack frame ----------------------------------------------------

// A routine's own stack frame, for its locals and the stack arguments of its
// calls: sp goes down by `size` while the frame lives and is given back on
// every return.
class StackFrame {
public:
    StackFrame(xlate_context* ctx, uint32_t size) : ctx_(ctx), size_(size) { ctx_->r29 -= size_; }
    ~StackFrame() { ctx_->r29 += size_; }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

    uint32_t sp() const { return static_cast<uint32_t>(ctx_->r29); }
    // The N64 address of a frame slot.
    uint32_t at(uint32_t offset) const { return sp() + offset; }
    // Outgoing stack argument 5 + index of a call made from this frame.
    void set_argument(uint8_t* rdram, uint32_t index, uint32_t word) const {
        wr_u32(rdram, sp() + kStackArguments + 4 * index, word);
    }

private:
    xlate_context* ctx_;
    uint32_t size_;
};

// ---- Calls --------------------------------------------------------------------------

// A call of another routine, the one form translated code uses: the arguments
// go to a0, a1, ... in order, the other a-registers keep what they hold (as
// on the console, where a call sets only what it passes); returns v0's low 32
// bits. Float arguments in f12 / f14 are set before the call.
template <typename... Args>
uint32_t call(xlate_func_t* fn, uint8_t* rdram, xlate_context* ctx, Args... args) {
    static_assert(sizeof...(Args) <= 4, "further arguments go on the stack");
    unsigned r = 4;
    ((reg(ctx, r++) = n64_reg(static_cast<uint32_t>(args))), ...);
    fn(rdram, ctx);
    return result(ctx);
}

// A call from host code that has no caller's registers to pass on (test
// scenarios driving a routine): a0..a3 not given are set to 0, so nothing of
// the host's earlier calls reaches the routine. Translated code uses call().
inline uint32_t call_with(xlate_func_t* fn, uint8_t* rdram, xlate_context* ctx, uint32_t a0 = 0, uint32_t a1 = 0,
                          uint32_t a2 = 0, uint32_t a3 = 0) {
    return call(fn, rdram, ctx, a0, a1, a2, a3);
}

} // namespace xlate
