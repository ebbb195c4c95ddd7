// Calling translated functions the way game code calls them: arguments in
// a0..a3, f12/f14 and the caller's stack words from sp + 0x10.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "xlate/xlate_context.h"

namespace xlate::test {

// Stack top used when a call names none; well inside the console's 8 MB.
inline constexpr uint32_t kDefaultTestSp = 0x807FFF00;

// A zeroed context with f_odd in the 32-bit float mode pairing, like the
// runtime makes for every game thread.
xlate_context make_context(uint32_t sp = kDefaultTestSp);

struct CallArgs {
    uint64_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    float f12 = 0.0f, f14 = 0.0f;
    // Arguments 5, 6, ...: words at sp + 0x10, sp + 0x14, ...
    std::vector<uint32_t> stack;
    uint32_t sp = kDefaultTestSp;
};

// Arguments in a0..a3 only, as registers hold them.
inline CallArgs regs(uint64_t a0 = 0, uint64_t a1 = 0, uint64_t a2 = 0, uint64_t a3 = 0) {
    CallArgs args;
    args.a0 = a0;
    args.a1 = a1;
    args.a2 = a2;
    args.a3 = a3;
    return args;
}

// The same with arguments 5, 6, ... on the stack.
inline CallArgs with_stack(CallArgs args, std::vector<uint32_t> stack) {
    args.stack = std::move(stack);
    return args;
}

struct CallResult {
    uint64_t v0 = 0;
    uint64_t v1 = 0;
    float f0 = 0.0f;
    double f0_double = 0.0;
    // The 64-bit result a function returns in v0 (high) and v1 (low).
    uint64_t v0_v1() const { return (v0 << 32) | (v1 & 0xFFFFFFFFu); }
    uint32_t v0_u32() const { return static_cast<uint32_t>(v0); }
    int32_t v0_s32() const { return static_cast<int32_t>(v0); }
};

// Sign-extends a 32-bit value the way a register holds it.
constexpr uint64_t sx(uint32_t v) { return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v))); }

CallResult call(xlate_func_t* fn, uint8_t* rdram, const CallArgs& args);
// The same on a caller-supplied context (kept for inspection afterwards).
CallResult call(xlate_func_t* fn, uint8_t* rdram, xlate_context& ctx, const CallArgs& args);

} // namespace xlate::test
