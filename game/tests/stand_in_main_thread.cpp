/*
 * Registers two host routines at the game addresses of the main thread's creation and body. The
 * creation makes the thread with the body's game address as its entry, and the body calls whatever
 * function the test has stored in g_body. That function can in turn call run_main_thread_set_ups
 * to go through the game's first steps.
 */
#include "stand_in_main_thread.h"

#include <utility>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/audio_manager.h"
#include "game/engine/frame.h"
#include "game/engine/pads.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

namespace brx::test {

namespace {

constexpr uint32_t kCreateAddress = 0x800110D0;
constexpr uint32_t kBodyAddress = 0x80011134;
constexpr uint32_t kFrameWidth = 480;

MainThreadBody g_body;

void stand_in_create_main_thread(uint8_t* rdram, xlate_context* ctx) {
    // Read first, since r4 is reused below for the thread's address.
    const uint32_t boot_arg = static_cast<uint32_t>(ctx->r4);
    ctx->r29 -= 0x20;
    const uint32_t sp = static_cast<uint32_t>(ctx->r29);
    ctx->r4 = xlate::n64_reg(kMainThread);
    ctx->r5 = kMainThreadId;
    ctx->r6 = xlate::n64_reg(kBodyAddress);
    ctx->r7 = xlate::n64_reg(boot_arg);
    // The calling convention puts the fifth and sixth arguments on the stack, at sp + 0x10 and sp
    // + 0x14.
    xlate::wr_u32(rdram, sp + 0x10, kMainThreadStackTop);
    xlate::wr_u32(rdram, sp + 0x14, kMainThreadPriority);
    xlate::os::osCreateThread(rdram, ctx);
    if (xlate::rd_u32(rdram, kMainThreadGate) == 0) {
        ctx->r4 = xlate::n64_reg(kMainThread);
        xlate::os::osStartThread(rdram, ctx);
    }
    ctx->r29 += 0x20;
}

void stand_in_main_thread(uint8_t* rdram, xlate_context* ctx) {
    // An empty std::function throws when called, so the body must be set before the thread runs.
    g_body(rdram, ctx);
}

} // namespace

void set_main_thread_body(MainThreadBody body) {
    g_body = std::move(body);
}

void run_main_thread_set_ups(uint8_t* rdram, xlate_context* ctx) {
    const brx::StackFrame frame(ctx, brx::kCallFrame);
    brx::call_with(func_800014B0, rdram, ctx, kFrameWidth);
    brx::call_with(func_80003700, rdram, ctx);
    brx::call_with(func_800052B0, rdram, ctx);
}

XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kCreateAddress, 0, stand_in_create_main_thread);
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kBodyAddress, 0, stand_in_main_thread);

} // namespace brx::test
