// The cursors of the present and workload rings: four slots the producer
// fills in turn and one thread takes. Each cursor is an atomic slot index,
// written only under the ring's mutex.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Glint::ring {

constexpr uint32_t kSlots = 4;

constexpr uint32_t next(uint32_t cursor) {
    return (cursor + 1) % kSlots;
}

constexpr uint32_t previous(uint32_t cursor) {
    return cursor == 0 ? kSlots - 1 : cursor - 1;
}

// Publishes the slot at `write`: waits while the next one is `held`, the slot
// the thread has not given back yet (it does so within a frame, so short lock
// and unlock pairs), then moves `write` onto it and wakes the thread.
inline void advance(std::atomic<uint32_t>& write, const std::atomic<uint32_t>& held, std::mutex& mutex,
                    std::condition_variable& condition) {
    const uint32_t slot = next(write.load());
    for (;;) {
        std::unique_lock lock(mutex);
        if (held.load() != slot) {
            break;
        }
        lock.unlock();
        std::this_thread::yield();
    }
    std::lock_guard lock(mutex);
    write.store(slot);
    condition.notify_all();
}

// Moves `read` onto the newest published slot, the one before `write`, so
// the thread takes that one next.
inline void skipToLatest(std::atomic<uint32_t>& read, const std::atomic<uint32_t>& write, std::mutex& mutex,
                         std::condition_variable& condition) {
    std::lock_guard lock(mutex);
    read.store(previous(write.load()));
    condition.notify_all();
}

} // namespace Glint::ring
