#include "xlateui/ui_callbacks.h"

#include <concurrentqueue/concurrentqueue.h>

namespace xlateui {

namespace {

// Built during static initialisation, gone at process exit; the implicit
// per-thread producers keep each thread's records in order.
moodycamel::ConcurrentQueue<QueuedCallback>& queue() {
    static moodycamel::ConcurrentQueue<QueuedCallback> q(1024);
    return q;
}
[[maybe_unused]] const bool g_queue_built = (queue(), true);

} // namespace

void queue_ui_callback(ResourceId resource, const Event& event, const CallbackEntry& entry) {
    // enqueue reports false when no producer or block can be had; the
    // record is then dropped.
    (void)queue().enqueue(QueuedCallback{resource, event.type, event.payload, entry});
}

bool try_take_ui_callback(QueuedCallback& out) {
    return queue().try_dequeue(out);
}

std::size_t ui_callback_count_approx() {
    return queue().size_approx();
}

} // namespace xlateui
