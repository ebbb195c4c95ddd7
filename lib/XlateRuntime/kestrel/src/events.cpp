// Event registration, the VI calls, task submission, and starting and
// joining the event threads.
#include "kestrel/events.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "debug_logs.h"
#include "event_state.h"
#include "kestrel/external_messages.h"
#include "kestrel/kestrel.h"
#include "kestrel/message_health.h"
#include "platform/platform.h"
#include "xlate/rdram.h"
#include "xlate/run_state.h"

namespace kestrel {

namespace {

constexpr int kTracedSwaps = 30;

struct EventThreads {
    std::thread gfx;
    std::thread task;
    std::thread vi;
    moodycamel::LightweightSemaphore gfx_ready;
    moodycamel::LightweightSemaphore task_ready;
};

// Used by the Game Start Thread (start) and the runtime's main thread (join),
// one after the other.
EventThreads& event_threads() {
    static auto* threads = new EventThreads;
    return *threads;
}

} // namespace

EventState& event_state() {
    static auto* state = new EventState;
    return *state;
}

void post_event(const EventRegistration& event, bool requeue) {
    if (event.mq != 0) {
        enqueue_external_message(event.mq, event.msg, false, requeue);
    }
}

void queue_graphics_action(const GraphicsAction& action) {
    event_state().graphics_actions.enqueue(action);
}

// ---- Registration ------------------------------------------------------------

void osSetEventMesg(int32_t event, uint32_t mq, uint32_t msg) {
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    std::fprintf(stderr, "[brx][osSetEventMesg] event=%d mq=0x%X msg=0x%X\n", event, mq, msg);
    const EventRegistration registration{mq, msg};
    switch (event) {
    case kEventSp:
        ev.sp = registration;
        break;
    case kEventSi:
        ev.si = registration;
        break;
    case kEventAi:
        ev.ai = registration;
        watch_delivery_queue(WatchedQueue::Ai, mq);
        break;
    case kEventDp:
        ev.dp = registration;
        break;
    default:
        break;
    }
}

void osViSetEvent(uint32_t mq, uint32_t msg, uint32_t retrace_count) {
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    for (ViState& state : ev.vi) {
        state.mq = mq;
        state.msg = msg;
        state.retrace_count = retrace_count;
    }
    watch_delivery_queue(WatchedQueue::Vi, mq);
    std::fprintf(stderr, "[brx][osViSetEvent] mq=0x%X msg=0x%X retrace_count=%u\n", mq, msg, retrace_count);
}

// ---- VI calls ----------------------------------------------------------------

void osViSwapBuffer(uint32_t framebuffer) {
    static int swaps = 0; // under the events mutex
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    health_count_swap();
    if (swaps < kTracedSwaps) {
        swaps++;
        std::fprintf(stderr, "[brx][viswap#%d] fb=0x%08X\n", swaps, framebuffer);
    }
    if (present_log_enabled()) {
        swap_log().line("%.1f,0x%X\n", steady_ms(), framebuffer);
    }
    ev.next().framebuffer = framebuffer;
}

void osViSetMode(uint8_t* rdram, uint32_t mode) {
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    ViState& next = ev.next();
    next.mode = xlate::host_ptr(rdram, mode);
    next.control = vi_mode_word(next.mode, kOSViModeControl);
}

void osViSetSpecialFeatures(uint32_t features) {
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    ViState& next = ev.next();
    uint32_t control = next.control;
    if (features & 0x01) {
        control |= 0x08; // gamma on
    }
    if (features & 0x02) {
        control &= ~0x08u;
    }
    if (features & 0x04) {
        control |= 0x04; // gamma dither on
    }
    if (features & 0x08) {
        control &= ~0x04u;
    }
    if (features & 0x10) {
        control |= 0x10; // divot on
    }
    if (features & 0x20) {
        control &= ~0x10u;
    }
    if (features & 0x40) {
        control = (control & ~0x300u) | 0x10000; // dither filter on, anti-aliasing off
    }
    if (features & 0x80) {
        const uint32_t mode_aa = next.mode != nullptr ? vi_mode_word(next.mode, kOSViModeControl) & 0x300 : 0;
        control = (control & ~0x10000u) | mode_aa;
    }
    next.control = control;
}

void osViBlack(uint32_t flag) {
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    ViState& next = ev.next();
    if ((flag & 0xFF) != 0) {
        next.flags |= kViFlagBlack;
    } else {
        next.flags &= ~kViFlagBlack;
    }
}

uint32_t osViGetNextFramebuffer() {
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    return ev.next().framebuffer;
}

uint32_t osViGetCurrentFramebuffer() {
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    return ev.current().framebuffer;
}

// ---- Tasks and posting -------------------------------------------------------

void submit_rsp_task(uint8_t* rdram, uint32_t task) {
    const uint8_t* record = xlate::host_ptr(rdram, task);
    EventState& ev = event_state();
    if (xlate::rd_u32(rdram, task) == kTaskTypeGraphics) {
        SpTaskAction action;
        std::memcpy(&action.task, record, sizeof(action.task));
        ev.graphics_actions.enqueue(action);
    } else {
        // RDRAM words are host-endian: the record reads as an OSTask in place.
        ev.tasks.enqueue(reinterpret_cast<const OSTask*>(record));
    }
}

void sp_complete() {
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    post_event(ev.sp, true);
}

void si_complete() {
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    post_event(ev.si, true);
}

void queue_update_config() {
    queue_graphics_action(UpdateConfigAction{});
}

// ---- Threads -----------------------------------------------------------------

void init_events(uint8_t* rdram, WindowHandle window) {
    EventThreads& threads = event_threads();
    EventState& ev = event_state();
    // Without a registered factory the Gfx Thread ends the process.
    threads.gfx =
        platform::start_thread([rdram, &threads, window] { gfx_thread_func(rdram, &threads.gfx_ready, window); });
    start_task_thread(rdram);
    threads.gfx_ready.wait();

    const renderer::SetupResult result = ev.setup_result.load();
    if (result == renderer::SetupResult::Ready) {
        threads.vi = platform::start_thread([rdram] { vi_thread_func(rdram); });
        return;
    }
    // A quit during the set-up can take the window from under it: the failure
    // is then the quit's own, and no error box waits for a user who left.
    if (xlate::is_exited()) {
        return;
    }
    show_startup_error(result, ev.chosen_api.load());
    throw std::runtime_error("Failed to initialize the renderer");
}

void start_task_thread(uint8_t* rdram) {
    EventThreads& threads = event_threads();
    threads.task = platform::start_thread([rdram, &threads] { task_thread_func(rdram, &threads.task_ready); });
    threads.task_ready.wait();
}

void join_event_threads() {
    EventThreads& threads = event_threads();
    if (threads.gfx.joinable()) {
        threads.gfx.join();
    }
    if (threads.vi.joinable()) {
        threads.vi.join();
    }
    if (threads.task.joinable()) {
        event_state().tasks.enqueue(nullptr);
        threads.task.join();
    }

    // The registrations and VI states start over: the mode points into the
    // RDRAM of the run that ended, and the next start must not inherit its
    // queues or the frame it last showed.
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    ev.sp = ev.si = ev.ai = ev.dp = EventRegistration{};
    ev.vi = {};
    ev.cur_state = 0;
    ev.dp_count = 0;
    watch_delivery_queue(WatchedQueue::Ai, 0);
    watch_delivery_queue(WatchedQueue::Vi, 0);
}

} // namespace kestrel
