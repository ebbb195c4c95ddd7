// The game's register convention as translated routines use it: argument
// words, the caller's stack words and a routine's own stack frame.
#pragma once

#include <bit>
#include <cstdint>

#include "xlate/rdram.h"
#include "xlate/xlate_context.h"

namespace brx {

// Stack arguments start at sp + 0x10, above the callee's home area.
inline constexpr uint32_t kStackArguments = 0x10;
// Frame of a routine that calls without stack arguments: home area and the
// saved return address.
inline constexpr uint32_t kCallFrame = 0x18;

inline uint32_t arg_word(gpr reg) { return static_cast<uint32_t>(reg); }
// A float passed in an integer register (it follows an integer argument).
inline float arg_float(gpr reg) { return std::bit_cast<float>(static_cast<uint32_t>(reg)); }
inline gpr float_reg(float f) { return xlate::n64_reg(std::bit_cast<uint32_t>(f)); }

// Argument 5 + index of the running routine: the caller's stack word.
inline uint32_t stack_word(const uint8_t* rdram, const xlate_context* ctx, uint32_t index) {
    return xlate::rd_u32(rdram, ctx->r29 + kStackArguments + 4 * index);
}
inline float stack_float(const uint8_t* rdram, const xlate_context* ctx, uint32_t index) {
    return std::bit_cast<float>(stack_word(rdram, ctx, index));
}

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
        xlate::wr_u32(rdram, sp() + kStackArguments + 4 * index, word);
    }

private:
    xlate_context* ctx_;
    uint32_t size_;
};

// Argument n (0..3) of the running routine: a0..a3's low 32 bits.
inline uint32_t arg(const xlate_context* ctx, unsigned n) { return static_cast<uint32_t>((&ctx->r4)[n]); }
inline uint32_t sp_of(const xlate_context* ctx) { return static_cast<uint32_t>(ctx->r29); }
// v0's low 32 bits.
inline uint32_t result(const xlate_context* ctx) { return static_cast<uint32_t>(ctx->r2); }
// A signed halfword or byte as the game passes it in a register.
inline uint32_t widened(int32_t v) { return static_cast<uint32_t>(v); }

// a0..a3 for a call; the ones not given become 0.
inline void set_args(xlate_context* ctx, uint32_t a0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
    ctx->r4 = xlate::n64_reg(a0);
    ctx->r5 = xlate::n64_reg(a1);
    ctx->r6 = xlate::n64_reg(a2);
    ctx->r7 = xlate::n64_reg(a3);
}

// A direct call with arguments in a0..a3, the ones not given 0; returns v0's
// low 32 bits.
inline uint32_t call_with(xlate_func_t* fn, uint8_t* rdram, xlate_context* ctx, uint32_t a0 = 0, uint32_t a1 = 0,
                          uint32_t a2 = 0, uint32_t a3 = 0) {
    set_args(ctx, a0, a1, a2, a3);
    fn(rdram, ctx);
    return result(ctx);
}

// A direct call: the arguments go to a0, a1, ... in order (the others keep
// what they hold); returns v0's low 32 bits.
template <typename... Args>
uint32_t call(xlate_func_t* fn, uint8_t* rdram, xlate_context* ctx, Args... args) {
    static_assert(sizeof...(Args) <= 4, "further arguments go on the stack");
    unsigned r = 4;
    ((xlate::reg(ctx, r++) = xlate::n64_reg(static_cast<uint32_t>(args))), ...);
    fn(rdram, ctx);
    return result(ctx);
}

} // namespace brx
