// The console scheduler's thread-queue routines and the message jam. The
// game's own scheduler words (run queue, active-thread list, running thread)
// stay in RDRAM, unused: this system's scheduler is the OS layer's. A queue
// is the address of its head word; threads link through their first word,
// and the game's queues end in a sentinel thread of priority -1 (a link of 0
// ends a queue too, so that no routine follows a null link).
#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/kernel.h"
#include "kestrel/os_records.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;
using kestrel::OSThread;
using kestrel::ThreadState;

namespace {

// The game's scheduler words: the run queue's head, the active-thread list
// and the running thread, one after the other.
constexpr uint32_t kRunQueue = 0x80033A88;
constexpr xlate::Global<uint32_t, 0x80033A8C> kActiveThreads{};
constexpr xlate::Global<uint32_t, 0x80033A90> kRunningThread{};
// The active-thread list's link in a thread record.
constexpr xlate::Field<uint32_t, 0x0C> kThreadActiveNext{};
constexpr int32_t kSentinelPriority = -1;

uint32_t next(const uint8_t* rdram, uint32_t thread) {
    return xlate::read(rdram, thread, OSThread::next);
}

uint32_t active_next(const uint8_t* rdram, uint32_t thread) {
    return xlate::read(rdram, thread, kThreadActiveNext);
}

int32_t priority(const uint8_t* rdram, uint32_t thread) {
    return xlate::read(rdram, thread, OSThread::priority);
}

} // namespace

// Queues the running thread and switches to the next one: the host's
// scheduler does this, the body is empty.
extern "C" void func_8001D39C(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D39C, 0x100, func_8001D39C);

// Thread-queue insert (queue a0, thread a1): behind every thread of equal or
// higher priority; the thread records the queue.
extern "C" void func_8001D49C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t thread = arg(ctx, 1);
    const int32_t own = priority(rdram, thread);
    uint32_t pred = queue;
    uint32_t succ = next(rdram, pred);
    while (succ != 0 && priority(rdram, succ) >= own) {
        pred = succ;
        succ = next(rdram, pred);
    }
    xlate::write(rdram, thread, OSThread::next, succ);
    xlate::write(rdram, pred, OSThread::next, thread);
    xlate::write(rdram, thread, OSThread::queue, queue);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D49C, 0x48, func_8001D49C);

// Thread-queue pop (queue a0): v0 = the first thread, which leaves the queue.
// An empty head word gives 0 and leaves the queue as it is.
extern "C" void func_8001D4E4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t first = xlate::rd_u32(rdram, queue);
    if (first != 0) {
        xlate::wr_u32(rdram, queue, next(rdram, first));
    }
    ctx->r2 = xlate::n64_reg(first);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D4E4, 0x10, func_8001D4E4);

// Runs the next thread of the run queue: the host's scheduler does this, the
// body is empty.
extern "C" void func_8001D4F4(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D4F4, 0x184, func_8001D4F4);

// Thread-queue unlink (queue a0, thread a1); a thread not in the queue leaves
// it as it is.
extern "C" void func_8001D740(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t thread = arg(ctx, 1);
    uint32_t pred = queue;
    for (uint32_t succ = next(rdram, pred); succ != 0; succ = next(rdram, pred)) {
        if (succ == thread) {
            xlate::write(rdram, pred, OSThread::next, next(rdram, thread));
            return;
        }
        pred = succ;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D740, 0x40, func_8001D740);

// Message jam (queue a0, message a1, flag a2): the message goes in front of
// the oldest; a full queue makes a blocking caller wait, else v0 = -1. The
// queues are the OS layer's, so the jam is the OS layer's too: its wrapper
// waits and readies a waiting receiver the way every message call does here.
extern "C" void func_8001E100(uint8_t* rdram, xlate_context* ctx) {
    xlate::os::osJamMesg(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001E100, 0x150, func_8001E100);

// Thread destruction (a0; 0 for the running thread): out of its queue unless
// it is stopped (the OS layer's state values decide), out of the active-thread list, and the next thread runs when
// it was the running one.
extern "C" void func_80025A90(uint8_t* rdram, xlate_context* ctx) {
    uint32_t thread = arg(ctx, 0);
    disable_interrupts(rdram, ctx);
    const uint32_t running = xlate::read(rdram, kRunningThread);
    if (thread == 0) {
        thread = running;
    } else if (xlate::read(rdram, thread, OSThread::state) != ThreadState::stopped) {
        call(func_8001D740, rdram, ctx, xlate::read(rdram, thread, OSThread::queue), thread);
    }
    if (thread != 0) {
        const uint32_t active = xlate::read(rdram, kActiveThreads);
        if (active == thread) {
            xlate::write(rdram, kActiveThreads, active_next(rdram, thread));
        } else {
            for (uint32_t pred = active; pred != 0 && priority(rdram, pred) != kSentinelPriority;) {
                const uint32_t succ = active_next(rdram, pred);
                if (succ == thread) {
                    xlate::write(rdram, pred, kThreadActiveNext, active_next(rdram, thread));
                    break;
                }
                pred = succ;
            }
        }
        if (thread == running) {
            func_8001D4F4(rdram, ctx);
        }
    }
    restore_interrupts(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025A90, 0xF8, func_80025A90);

// Yield: the running thread becomes runnable (queued, in the one encoding of
// the state halfword) and switches through the run queue.
extern "C" void func_80025CE0(uint8_t* rdram, xlate_context* ctx) {
    disable_interrupts(rdram, ctx);
    const uint32_t running = xlate::read(rdram, kRunningThread);
    if (running != 0) {
        xlate::write(rdram, running, OSThread::state, ThreadState::queued);
        call(func_8001D39C, rdram, ctx, kRunQueue);
    }
    restore_interrupts(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025CE0, 0x4C, func_80025CE0);
