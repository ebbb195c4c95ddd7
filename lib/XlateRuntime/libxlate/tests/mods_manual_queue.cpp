/*
 * Runs the consuming thread in lockstep with a test, on a clock that moves only in advance().
 * take() fixes its deadline on entry and, before each wait, sets waiting_, raises waits_ and
 * notifies. settle() and advance() read these under the same mutex to see when the consumer is
 * idle.
 */
#include "mods_manual_queue.h"

#include <limits>

namespace xlate::mods::test {

void ManualConfigQueue::send(const ModConfigQueueItem& item) {
    const std::lock_guard lock(mutex_);
    items_.push_back(item);
    changed_.notify_all();
}

bool ManualConfigQueue::take(ModConfigQueueItem& item, std::optional<std::chrono::milliseconds> timeout) {
    std::unique_lock lock(mutex_);
    const int64_t deadline = timeout ? now_ms_ + timeout->count() : std::numeric_limits<int64_t>::max();
    for (;;) {
        if (!items_.empty()) {
            item = items_.front();
            items_.pop_front();
            return true;
        }
        if (now_ms_ >= deadline) {
            return false;
        }
        waiting_ = true;
        ++waits_;
        changed_.notify_all();
        changed_.wait(lock);
        waiting_ = false;
    }
}

void ManualConfigQueue::settle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ && items_.empty(); });
}

void ManualConfigQueue::advance(std::chrono::milliseconds step) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ && items_.empty(); });
    // waiting_ is still true just after the notify, so only a higher count proves that the
    // consumer has woken and waited again.
    const uint64_t seen = waits_;
    now_ms_ += step.count();
    changed_.notify_all();
    changed_.wait(lock, [&] { return waits_ > seen && waiting_ && items_.empty(); });
}

} // namespace xlate::mods::test
