// Closures posted to the UI thread (ui_state.h).
#include <mutex>
#include <vector>

#include "xlateui/ui_state.h"

namespace xlateui {

namespace {

std::mutex g_posted_mutex;
std::vector<std::function<void()>> g_posted;

} // namespace

void post_to_ui_thread(std::function<void()> closure) {
    const std::lock_guard lock(g_posted_mutex);
    g_posted.push_back(std::move(closure));
}

void run_posted_ui_closures() {
    std::vector<std::function<void()>> batch;
    {
        const std::lock_guard lock(g_posted_mutex);
        batch.swap(g_posted);
    }
    // Unlocked: a closure may post again, for the next frame.
    for (const std::function<void()>& closure : batch) {
        closure();
    }
}

} // namespace xlateui
