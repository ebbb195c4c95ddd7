// Wrappers of the OS layer's threads, messages, events, video, time and
// signal-processor calls.
#include <cstdio>

#include "kestrel/clock.h"
#include "kestrel/events.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/os_task.h"
#include "kestrel/threads.h"
#include "kestrel/timers.h"
#include "xlate/calling.h"
#include "xlate/os_wrappers.h"
#include "xlate/trace_counter.h"

namespace xlate::os {

namespace {
// Game threads run one at a time, so plain counters.
int g_gfx_tasks = 0;
// Running totals since the process started; nothing resets them.
int g_audio_tasks = 0;
xlate::TraceEvery g_task_trace(64);
} // namespace

// The first four arguments come from registers a0 to a3. The fifth and sixth, the thread's stack
// pointer and its priority, do not fit there and are taken from the caller's stack.
void osCreateThread(uint8_t* rdram, xlate_context* ctx) {
    kestrel::osCreateThread(rdram, arg(ctx, 0), static_cast<int32_t>(arg(ctx, 1)), arg(ctx, 2), arg(ctx, 3),
                            stack_word(rdram, ctx, 0), static_cast<int32_t>(stack_word(rdram, ctx, 1)));
}

void osStartThread(uint8_t* rdram, xlate_context* ctx) {
    kestrel::osStartThread(rdram, arg(ctx, 0));
}

void osSetThreadPri(uint8_t* rdram, xlate_context* ctx) {
    kestrel::osSetThreadPri(rdram, arg(ctx, 0), static_cast<int32_t>(arg(ctx, 1)));
}

void osGetThreadPri(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = n64_reg(static_cast<uint32_t>(kestrel::osGetThreadPri(rdram, arg(ctx, 0))));
}

void osCreateMesgQueue(uint8_t* rdram, xlate_context* ctx) {
    kestrel::osCreateMesgQueue(rdram, arg(ctx, 0), arg(ctx, 1), arg(ctx, 2));
}

void osSendMesg(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = n64_reg(static_cast<uint32_t>(kestrel::osSendMesg(rdram, arg(ctx, 0), arg(ctx, 1), arg(ctx, 2))));
}

void osRecvMesg(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = n64_reg(static_cast<uint32_t>(kestrel::osRecvMesg(rdram, arg(ctx, 0), arg(ctx, 1), arg(ctx, 2))));
}

// Puts a message at the front of a queue. It is built from mesg_send rather than a ready-made
// runtime call, so it has to do the steps around the send itself: external messages first, then
// the send, then the check of the running queue.
void osJamMesg(uint8_t* rdram, xlate_context* ctx) {
    if (kestrel::is_game_thread()) {
        kestrel::deliver_external_messages(rdram);
    }
    // The first flag asks for the front of the queue, the second for waiting when the queue is
    // full. Any third argument other than kMesgBlock means no waiting, and a message that was not
    // sent gives -1.
    const bool sent = kestrel::mesg_send(rdram, arg(ctx, 0), arg(ctx, 1), true, arg(ctx, 2) == kestrel::kMesgBlock);
    kestrel::check_running_queue(rdram);
    ctx->r2 = n64_reg(sent ? 0 : static_cast<uint32_t>(-1));
}

// Sends to the back of the queue without waiting, so a full queue gives -1 at once. Unlike
// osJamMesg it neither delivers external messages nor checks the running queue afterwards.
void post_event_message(uint8_t* rdram, xlate_context* ctx) {
    const bool sent = kestrel::mesg_send(rdram, arg(ctx, 0), arg(ctx, 1), false, false);
    ctx->r2 = n64_reg(sent ? 0 : static_cast<uint32_t>(-1));
}

void idle_loop(uint8_t* rdram, xlate_context*) {
    kestrel::pause_self(rdram);
}

void osSetEventMesg(uint8_t*, xlate_context* ctx) {
    kestrel::osSetEventMesg(static_cast<int32_t>(arg(ctx, 0)), arg(ctx, 1), arg(ctx, 2));
}

void osViSetEvent(uint8_t*, xlate_context* ctx) {
    kestrel::osViSetEvent(arg(ctx, 0), arg(ctx, 1), arg(ctx, 2));
}

void osViSetMode(uint8_t* rdram, xlate_context* ctx) {
    kestrel::osViSetMode(rdram, arg(ctx, 0));
}

void osViBlack(uint8_t*, xlate_context* ctx) {
    // The flag is a single byte in the OS interface, so the register's higher bits are dropped:
    // 0x101 counts as 1 and 0x100 as 0.
    kestrel::osViBlack(arg(ctx, 0) & 0xFF);
}

void osViSetSpecialFeatures(uint8_t*, xlate_context* ctx) {
    kestrel::osViSetSpecialFeatures(arg(ctx, 0));
}

void osViGetCurrentFramebuffer(uint8_t*, xlate_context* ctx) {
    ctx->r2 = n64_reg(kestrel::osViGetCurrentFramebuffer());
}

void osViGetNextFramebuffer(uint8_t*, xlate_context* ctx) {
    ctx->r2 = n64_reg(kestrel::osViGetNextFramebuffer());
}

void osViSwapBuffer(uint8_t*, xlate_context* ctx) {
    kestrel::osViSwapBuffer(arg(ctx, 0));
}

void osGetCount(uint8_t*, xlate_context* ctx) {
    ctx->r2 = kestrel::osGetCount(); // zero-extended
}

void osGetTime(uint8_t*, xlate_context* ctx) {
    // A 64-bit result takes two registers in this calling convention, so r2 alone cannot carry it.
    set_result64(ctx, kestrel::osGetTime());
}

void osVirtualToPhysical(uint8_t*, xlate_context* ctx) {
    ctx->r2 = kestrel::osVirtualToPhysical(arg(ctx, 0)); // zero-extended
}

// Lets host code convert an address through the same wrapper the game calls, so both get the same
// answer. The wrapper takes its argument from the context, which is why a context is needed here.
uint32_t virtual_to_physical(uint8_t* rdram, xlate_context* ctx, uint32_t address) {
    return call(osVirtualToPhysical, rdram, ctx, address);
}

void osSpTaskStartGo(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t task = arg(ctx, 0);
    // The type is read from the task record in RDRAM. It serves the totals alone: a task that is
    // neither graphics nor audio is left out of them but is still submitted below.
    const uint32_t type = xlate::read(rdram, task, kestrel::OSTaskRecord::type);
    if (type == kestrel::kTaskTypeGraphics) {
        g_gfx_tasks++;
    } else if (type == kestrel::kTaskTypeAudio) {
        g_audio_tasks++;
    }
    if (g_task_trace.due()) {
        std::fprintf(stderr, "[brx][sp] task totals: gfx=%d aud=%d\n", g_gfx_tasks, g_audio_tasks);
    }
    kestrel::submit_rsp_task(rdram, task);
}

void osSpTaskYielded(uint8_t*, xlate_context* ctx) {
    // Reports that the task did not yield. This agrees with the wrapper table, where osSpTaskYield
    // has no effect.
    ctx->r2 = 0;
}

void osPiDeviceBusy(uint8_t*, xlate_context* ctx) {
    ctx->r2 = n64_reg(static_cast<uint32_t>(kestrel::__osPiDeviceBusy()));
}

// Leaves r2 as it was, so a caller that reads a result sees whatever the register held before the
// call.
void no_effect(uint8_t*, xlate_context*) {}

} // namespace xlate::os
