// What the event threads and the VI calls share. One instance for the
// process, never destroyed: the threads may still touch it while it ends.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "kestrel/event_threads.h"
#include "kestrel/vi_state.h"

namespace kestrel {

struct EventRegistration {
    uint32_t mq = 0;
    uint32_t msg = 0;
};

struct EventState {
    // The events mutex (leaf): the registrations, both VI states, dp_count.
    std::mutex mutex;
    EventRegistration sp;
    EventRegistration si;
    EventRegistration ai;
    EventRegistration dp;
    std::array<ViState, 2> vi;
    int cur_state = 0;
    int dp_count = 0; // DP events posted, for the VI trace

    ViState& current() { return vi[cur_state]; }
    ViState& next() { return vi[cur_state ^ 1]; }

    // Consumed by the Gfx Thread.
    moodycamel::BlockingConcurrentQueue<GraphicsAction> graphics_actions;
    // Consumed by the SP Task Thread; a null task stops it.
    moodycamel::BlockingConcurrentQueue<const OSTask*> tasks;

    // Written by the Gfx Thread.
    std::atomic<renderer::SetupResult> setup_result{renderer::SetupResult::Ready};
    std::atomic<renderer::GraphicsApi> chosen_api{renderer::GraphicsApi::Automatic};
    std::atomic<int> display_framerate{0};
    std::atomic<float> resolution_scale{0.0f};
};

EventState& event_state();

// Posts a registered event unless its queue is 0. The caller holds the
// events mutex.
void post_event(const EventRegistration& event, bool requeue);

} // namespace kestrel
