// The mod-config thread's queue on a clock the test moves: a timed wait ends
// only once the test has moved the clock past its deadline, so the debounce
// of "mods.json" is tested without waiting for it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "xlate/mods/mod_context.h"

namespace xlate::mods::test {

class ManualConfigQueue : public ModConfigQueue {
public:
    void send(const ModConfigQueueItem& item) override;
    bool take(ModConfigQueueItem& item, std::optional<std::chrono::milliseconds> timeout) override;

    // Returns once the thread waits with nothing left to take.
    void settle();
    // Settles, moves the clock on and returns once the thread has acted on it
    // (written, when its wait ended) and waits again.
    void advance(std::chrono::milliseconds step);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ModConfigQueueItem> items_;
    int64_t now_ms_ = 0;
    bool waiting_ = false;
    uint64_t waits_ = 0;
};

} // namespace xlate::mods::test
