// The thread cleaner: joins the host threads of finished game threads and
// frees their contexts.
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "kestrel/external_messages.h"
#include "kestrel/kestrel.h"
#include "platform/platform.h"
#include "thread_registry.h"
#include "xlate/run_state.h"

namespace kestrel {

namespace {

constexpr auto kCleanerPoll = std::chrono::milliseconds(10);

// Never destroyed: host threads may still use them while the process exits.
struct Registry {
    // Leaf lock over `live` and `stopping`.
    std::mutex mutex;
    std::unordered_set<UltraThreadContext*> live;
    // Raised while stop_game_threads waits: a thread created meanwhile by
    // the one still in game code is stopped from the start (osCreateThread
    // wakes it once it is ready).
    bool stopping = false;
    // Filled by finishing game threads, drained by the cleaner.
    moodycamel::BlockingConcurrentQueue<UltraThreadContext*> cleanup;
    // Filled by stopped threads, drained by stop_game_threads alone: the
    // thread still in game code may hand the CPU to any of them, so their
    // contexts are freed only once it has ended too.
    moodycamel::BlockingConcurrentQueue<UltraThreadContext*> stopped;
    // Joined stopped threads whose contexts are not freed yet.
    std::vector<UltraThreadContext*> stopped_ended;
    // Guards `cleaner` against a start and a join at once.
    std::mutex cleaner_mutex;
    std::thread cleaner;
};

Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

void forget_context(UltraThreadContext* context) {
    {
        std::lock_guard lock(registry().mutex);
        registry().live.erase(context);
    }
    delete context;
}

void free_context(UltraThreadContext* context) {
    // The thread has queued its context as its last act: it has ended or is
    // about to.
    context->host_thread.join();
    forget_context(context);
}

void keep_stopped(Registry& r, UltraThreadContext* context) {
    context->host_thread.join();
    r.stopped_ended.push_back(context);
}

// Frees what finished normally, joins what was stopped; true once no live
// thread is left that has not ended.
bool collect_ended(Registry& r) {
    UltraThreadContext* context = nullptr;
    while (r.cleanup.try_dequeue(context)) {
        free_context(context);
    }
    while (r.stopped.try_dequeue(context)) {
        keep_stopped(r, context);
    }
    return live_game_threads() == r.stopped_ended.size();
}

void cleaner_body() {
    Registry& r = registry();
    while (!xlate::is_exited()) {
        UltraThreadContext* context = nullptr;
        if (!r.cleanup.wait_dequeue_timed(context, kCleanerPoll)) {
            continue;
        }
        do {
            free_context(context);
        } while (r.cleanup.try_dequeue(context));
    }
}

} // namespace

void register_live_context(UltraThreadContext* context) {
    std::lock_guard lock(registry().mutex);
    registry().live.insert(context);
    if (registry().stopping) {
        context->stopping.store(true);
    }
}

void queue_for_cleanup(UltraThreadContext* context, bool stopped) {
    (stopped ? registry().stopped : registry().cleanup).enqueue(context);
}

void for_each_live_context(const std::function<void(UltraThreadContext*)>& fn) {
    std::lock_guard lock(registry().mutex);
    for (UltraThreadContext* context : registry().live) {
        fn(context);
    }
}

std::size_t live_game_threads() {
    std::lock_guard lock(registry().mutex);
    return registry().live.size();
}

bool stop_game_threads(std::chrono::milliseconds limit) {
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        r.stopping = true;
        for (UltraThreadContext* context : r.live) {
            context->stopping.store(true);
            context->running.signal();
        }
    }
    // A thread parked in pause_self waits for an external message instead.
    enqueue_external_message(0, 0, false, false);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!collect_ended(r)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        UltraThreadContext* context = nullptr;
        if (r.stopped.wait_dequeue_timed(context, kCleanerPoll)) {
            keep_stopped(r, context);
        }
    }
    for (UltraThreadContext* context : r.stopped_ended) {
        forget_context(context);
    }
    r.stopped_ended.clear();
    {
        std::lock_guard lock(r.mutex);
        r.stopping = false;
    }
    // Nothing of the game runs any more: the next one starts on an empty run queue.
    clear_run_queue();
    return true;
}

void init_thread_cleanup() {
    Registry& r = registry();
    std::lock_guard lock(r.cleaner_mutex);
    if (!r.cleaner.joinable()) {
        r.cleaner = platform::start_thread(cleaner_body);
    }
}

void join_thread_cleaner_thread() {
    Registry& r = registry();
    std::lock_guard lock(r.cleaner_mutex);
    if (r.cleaner.joinable()) {
        r.cleaner.join();
    }
}

} // namespace kestrel
