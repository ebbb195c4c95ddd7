// The thread cleaner: joins the host threads of finished game threads and
// frees their contexts.
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "kestrel/kestrel.h"
#include "platform/platform.h"
#include "thread_registry.h"
#include "xlate/run_state.h"

namespace kestrel {

namespace {

constexpr auto kCleanerPoll = std::chrono::milliseconds(10);

// Never destroyed: host threads may still use them while the process exits.
struct Registry {
    // Leaf lock over `live`.
    std::mutex mutex;
    std::unordered_set<UltraThreadContext*> live;
    // Filled by finishing game threads, drained by the cleaner.
    moodycamel::BlockingConcurrentQueue<UltraThreadContext*> cleanup;
    // Guards `cleaner` against a start and a join at once.
    std::mutex cleaner_mutex;
    std::thread cleaner;
};

Registry& registry() {
    static Registry* instance = new Registry;
    return *instance;
}

void free_context(UltraThreadContext* context) {
    // The thread has queued its context as its last act: it has ended or is
    // about to.
    context->host_thread.join();
    {
        std::lock_guard lock(registry().mutex);
        registry().live.erase(context);
    }
    delete context;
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
}

void queue_for_cleanup(UltraThreadContext* context) {
    registry().cleanup.enqueue(context);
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
