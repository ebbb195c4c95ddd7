#include "kestrel/threads.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "kestrel/callbacks.h"
#include "kestrel/external_messages.h"
#include "kestrel/kestrel.h"
#include "kestrel/os_records.h"
#include "platform/platform.h"
#include "thread_registry.h"
#include "xlate/rdram.h"
#include "xlate/run_state.h"

namespace kestrel {

namespace {

std::atomic<int> g_run_spins{10000};

// Head word of the run queue. Plain memory: only the game thread holding the
// CPU touches it, and every hand-over orders the next holder after it. It has
// a cache line of its own, since it changes at every hand-over while
// read-mostly counters would otherwise share its line.
struct alignas(64) RunQueueHead {
    uint32_t word = 0;
};
RunQueueHead g_run_queue;
uint32_t& g_run_queue_head = g_run_queue.word;

thread_local bool t_is_game_thread = false;
thread_local uint32_t t_thread_self = 0;
thread_local UltraThreadContext* t_context = nullptr;

int32_t priority_of(const uint8_t* rdram, uint32_t thread) {
    return xlate::read(rdram, thread, OSThread::priority);
}

uint32_t next_of(const uint8_t* rdram, uint32_t thread) {
    return xlate::read(rdram, thread, OSThread::next);
}

void set_next(uint8_t* rdram, uint32_t thread, uint32_t next) {
    xlate::write(rdram, thread, OSThread::next, next);
}

void set_state(uint8_t* rdram, uint32_t thread, ThreadState state) {
    xlate::write(rdram, thread, OSThread::state, state);
}

uint32_t load_head(const uint8_t* rdram, uint32_t queue) {
    return queue == kRunQueue ? g_run_queue_head : xlate::rd_u32(rdram, queue);
}

void store_head(uint8_t* rdram, uint32_t queue, uint32_t thread) {
    if (queue == kRunQueue) {
        g_run_queue_head = thread;
    } else {
        xlate::wr_u32(rdram, queue, thread);
    }
}

void release_running(const uint8_t* rdram, uint32_t thread) {
    thread_context(rdram, thread)->running.signal();
}

// Pops the run queue's head, puts the caller on the run queue and hands the
// CPU to the head.
void preempt_self(uint8_t* rdram, uint32_t self) {
    const uint32_t head = thread_queue_pop(rdram, kRunQueue);
    thread_queue_insert(rdram, kRunQueue, self);
    set_state(rdram, self, ThreadState::queued);
    swap_to_thread(rdram, head);
}

bool run_queue_head_outranks(const uint8_t* rdram, uint32_t self) {
    return g_run_queue_head != 0 && priority_of(rdram, self) < priority_of(rdram, g_run_queue_head);
}

void thread_body(uint8_t* rdram, uint32_t thread, uint32_t entry, uint32_t arg, UltraThreadContext* context) {
    std::fprintf(stderr, "[brx][thread] id=%d entry=0x%08X pri=%d\n", xlate::read(rdram, thread, OSThread::id), entry,
                 priority_of(rdram, thread));
    t_thread_self = thread;
    t_is_game_thread = true;
    t_context = context;
    set_native_thread_name(get_thread_name(rdram, thread));
    context->initialized.signal();

    try {
        wait_for_resumed(rdram, context);
        if (thread_context(rdram, thread) == context) {
            const uint32_t sp = xlate::read(rdram, thread, OSThread::sp);
            xlate::run_thread_function(rdram, entry, xlate::n64_reg(sp), xlate::n64_reg(arg));
        }
    } catch (const thread_terminated&) {
    }

    // Still the owner: the game function returned, so the CPU goes on to the
    // run queue's head. A thread that lost its record, or is being stopped
    // while another may still run, just ends.
    const bool stopped = context->stopping.load();
    if (!stopped && thread_context(rdram, thread) == context) {
        set_thread_context(rdram, thread, nullptr);
        if (thread_queue_empty(rdram, kRunQueue)) {
            throw std::runtime_error("No threads left to run!\n");
        }
        release_running(rdram, thread_queue_pop(rdram, kRunQueue));
    }
    queue_for_cleanup(context, stopped);
}

} // namespace

uint32_t blocking_caller() {
    if (t_thread_self == 0) {
        throw std::runtime_error("Blocking call outside a game thread!\n");
    }
    return t_thread_self;
}

// ---- OS calls ----------------------------------------------------------------

void osCreateThread(uint8_t* rdram, uint32_t thread, int32_t id, uint32_t entry, uint32_t arg, uint32_t sp,
                    int32_t priority) {
    set_next(rdram, thread, 0);
    xlate::write(rdram, thread, OSThread::queue, 0);
    xlate::write(rdram, thread, OSThread::priority, priority);
    xlate::write(rdram, thread, OSThread::id, id);
    set_state(rdram, thread, ThreadState::stopped);
    xlate::write(rdram, thread, OSThread::sp, sp - kOSThreadStackHome);

    auto* context = new UltraThreadContext(g_run_spins.load(std::memory_order_relaxed));
    context->thread = thread;
    set_thread_context(rdram, thread, context);
    context->host_thread = platform::start_thread([=] { thread_body(rdram, thread, entry, arg, context); });
    // Counted once its host thread is set: whoever wakes it may join it as
    // soon as it ends.
    register_live_context(context);
    context->initialized.wait();
    // Created while the game's threads are being stopped: it ends at its
    // first wait.
    if (context->stopping.load()) {
        context->running.signal();
    }
}

void osStartThread(uint8_t* rdram, uint32_t thread) {
    if (t_thread_self != 0) {
        schedule_running_thread(rdram, thread);
        check_running_queue(rdram);
        return;
    }
    // The boot: the started thread runs at once beside the caller, which goes
    // back to its host code without touching game threads again.
    set_state(rdram, thread, ThreadState::queued);
    release_running(rdram, thread);
}

void osSetThreadPri(uint8_t* rdram, uint32_t thread, int32_t priority) {
    const uint32_t self = t_thread_self;
    if (thread == 0) {
        thread = self;
    }
    if (thread == 0 || priority_of(rdram, thread) == priority) {
        return;
    }
    xlate::write(rdram, thread, OSThread::priority, priority);
    if (thread != self && xlate::read(rdram, thread, OSThread::state) != ThreadState::stopped) {
        // Only a thread that stands in its queue is re-sorted there; one that
        // was popped (queue 0) stays out of every queue.
        const uint32_t queue = xlate::read(rdram, thread, OSThread::queue);
        if (thread_queue_remove(rdram, queue, thread)) {
            thread_queue_insert(rdram, queue, thread);
        }
    }
    check_running_queue(rdram);
}

int32_t osGetThreadPri(uint8_t* rdram, uint32_t thread) {
    if (thread == 0) {
        thread = t_thread_self;
    }
    return thread == 0 ? 0 : priority_of(rdram, thread);
}

// ---- Thread queues -----------------------------------------------------------

void thread_queue_insert(uint8_t* rdram, uint32_t queue, uint32_t thread) {
    const int32_t priority = priority_of(rdram, thread);
    uint32_t prev = 0;
    uint32_t cur = load_head(rdram, queue);
    while (cur != 0 && priority_of(rdram, cur) > priority) {
        prev = cur;
        cur = next_of(rdram, cur);
    }
    set_next(rdram, thread, cur);
    if (prev == 0) {
        store_head(rdram, queue, thread);
    } else {
        set_next(rdram, prev, thread);
    }
    xlate::write(rdram, thread, OSThread::queue, queue);
}

uint32_t thread_queue_pop(uint8_t* rdram, uint32_t queue) {
    const uint32_t head = load_head(rdram, queue);
    store_head(rdram, queue, next_of(rdram, head));
    xlate::write(rdram, head, OSThread::queue, 0);
    return head;
}

bool thread_queue_remove(uint8_t* rdram, uint32_t queue, uint32_t thread) {
    if (queue == 0) {
        return false;
    }
    uint32_t prev = 0;
    for (uint32_t cur = load_head(rdram, queue); cur != 0; prev = cur, cur = next_of(rdram, cur)) {
        if (cur != thread) {
            continue;
        }
        if (prev == 0) {
            store_head(rdram, queue, next_of(rdram, cur));
        } else {
            set_next(rdram, prev, next_of(rdram, cur));
        }
        return true;
    }
    return false;
}

bool thread_queue_empty(uint8_t* rdram, uint32_t queue) {
    return load_head(rdram, queue) == 0;
}

uint32_t thread_queue_peek(uint8_t* rdram, uint32_t queue) {
    return load_head(rdram, queue);
}

// ---- Hand-over ---------------------------------------------------------------

void schedule_running_thread(uint8_t* rdram, uint32_t thread) {
    thread_queue_insert(rdram, kRunQueue, thread);
    set_state(rdram, thread, ThreadState::queued);
}

void check_running_queue(uint8_t* rdram) {
    // The boot's host thread has no OSThread and is never preempted.
    const uint32_t self = t_thread_self;
    if (self != 0 && run_queue_head_outranks(rdram, self)) {
        preempt_self(rdram, self);
    }
}

void yield_self(uint8_t* rdram) {
    blocking_caller();
    if (thread_queue_empty(rdram, kRunQueue)) {
        throw std::runtime_error("No threads left to run!\n");
    }
    release_running(rdram, thread_queue_pop(rdram, kRunQueue));
    wait_for_resumed(rdram, t_context);
}

void swap_to_thread(uint8_t* rdram, uint32_t thread) {
    release_running(rdram, thread);
    wait_for_resumed(rdram, t_context);
}

void wait_for_resumed(uint8_t* rdram, UltraThreadContext* context) {
    context->running.wait();
    if (context->stopping.load() || thread_context(rdram, t_thread_self) != context) {
        throw thread_terminated{};
    }
}

void pause_self(uint8_t* rdram) {
    const uint32_t self = t_thread_self;
    for (;;) {
        wait_for_external_message(rdram);
        if (self == 0) {
            continue;
        }
        // A host that abandoned or stops the game's threads wakes a parked
        // one with a message; it ends like any thread that lost its record.
        if (t_context->stopping.load() || thread_context(rdram, self) != t_context) {
            throw thread_terminated{};
        }
        if (run_queue_head_outranks(rdram, self)) {
            preempt_self(rdram, self);
        }
    }
}

// ---- Thread-local state ------------------------------------------------------

void set_main_thread() {
    t_is_game_thread = true;
}

bool is_game_thread() {
    return t_is_game_thread;
}

uint32_t this_thread() {
    return t_thread_self;
}

UltraThreadContext* this_thread_context() {
    return t_context;
}

// ---- Names and host priorities -----------------------------------------------

std::string get_thread_name(uint8_t* rdram, uint32_t thread) {
    if (const auto& cb = get_thread_callbacks(); cb.get_game_thread_name != nullptr) {
        return cb.get_game_thread_name(thread);
    }
    return "Game Thread " + std::to_string(xlate::read(rdram, thread, OSThread::id));
}

void set_native_thread_priority(uint32_t priority_class) {
    if (priority_class >= 5) {
        throw std::runtime_error("Invalid thread priority!");
    }
}

// ---- Records -----------------------------------------------------------------

UltraThreadContext* thread_context(const uint8_t* rdram, uint32_t thread) {
    UltraThreadContext* context;
    std::memcpy(&context, xlate::host_ptr(rdram, thread + kOSThreadContext), sizeof(context));
    return context;
}

void set_thread_context(uint8_t* rdram, uint32_t thread, UltraThreadContext* context) {
    static_assert(sizeof(context) == 8, "the record keeps a 64-bit native address");
    std::memcpy(xlate::host_ptr(rdram, thread + kOSThreadContext), &context, sizeof(context));
}

// ---- Host-side control -------------------------------------------------------

void abandon_game_threads(uint8_t* rdram) {
    for_each_live_context([rdram](UltraThreadContext* context) {
        if (thread_context(rdram, context->thread) == context) {
            set_thread_context(rdram, context->thread, nullptr);
        }
        context->running.signal();
    });
    g_run_queue_head = 0;
    // A thread parked in pause_self waits for an external message instead.
    enqueue_external_message(0, 0, false, false);
}

void clear_run_queue() {
    g_run_queue_head = 0;
}

void set_run_semaphore_spins(int spins) {
    g_run_spins.store(spins < 0 ? 0 : spins, std::memory_order_relaxed);
}

} // namespace kestrel
