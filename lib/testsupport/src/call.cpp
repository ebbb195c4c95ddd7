/*
 * Calls a translated function with arguments set in the context's registers and the emulated
 * stack, then collects its results from the same context.
 */
#include "testsupport/call.h"

#include "xlate/rdram.h"

namespace xlate::test {

xlate_context make_context(uint32_t sp) {
    xlate_context ctx;
    reset_context(&ctx);
    ctx.r29 = sx(sp);
    return ctx;
}

CallResult call(xlate_func_t* fn, uint8_t* rdram, xlate_context& ctx, const CallArgs& args) {
    ctx.r4 = args.a0;
    ctx.r5 = args.a1;
    ctx.r6 = args.a2;
    ctx.r7 = args.a3;
    ctx.f12.fl = args.f12;
    ctx.f14.fl = args.f14;
    ctx.r29 = sx(args.sp);
    // Stack arguments start above the 16 bytes kept for the four register arguments: stack[1] goes
    // to sp + 0x14.
    for (std::size_t i = 0; i < args.stack.size(); i++) {
        wr_u32(rdram, static_cast<uint32_t>(args.sp + 0x10 + 4 * i), args.stack[i]);
    }
    fn(rdram, &ctx);
    CallResult r;
    r.v0 = ctx.r2;
    r.v1 = ctx.r3;
    r.f0 = ctx.f0.fl;
    r.f0_double = ctx.f0.d;
    return r;
}

CallResult call(xlate_func_t* fn, uint8_t* rdram, const CallArgs& args) {
    xlate_context ctx = make_context(args.sp);
    return call(fn, rdram, ctx, args);
}

} // namespace xlate::test
