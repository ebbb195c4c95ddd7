// Closures posted from any thread to the one thread that runs them at a
// point of its own (the main thread's event pump, the UI thread's frame,
// which the toolkit above runs over the same queue).
#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace xlateinput {

class ClosureQueue {
public:
    void post(std::function<void()> closure) {
        const std::lock_guard lock(mutex_);
        posted_.push_back(std::move(closure));
    }

    // Runs what was posted before the call. Unlocked: a closure may post
    // again, for the next run.
    void run() {
        std::vector<std::function<void()>> batch;
        {
            const std::lock_guard lock(mutex_);
            batch.swap(posted_);
        }
        for (const std::function<void()>& closure : batch) {
            closure();
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
};

} // namespace xlateinput
