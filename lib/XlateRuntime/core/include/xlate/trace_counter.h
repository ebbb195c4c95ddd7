// Traces of events that come every frame or every call, kept to a few lines:
// a counter that lets through the first ones and then every Nth, and a flag
// that lets through one. Both may be used from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace xlate {

// An occurrence is due when it is one of the first `first`, or when the number
// of occurrences before it is a multiple of `every` (0: none after the first).
class TraceEvery {
public:
    constexpr explicit TraceEvery(uint64_t every, uint64_t first = 0) : every_(every), first_(first) {}

    // Counts one occurrence; true when it is due. `index` gets the number of
    // occurrences before it.
    bool due(uint64_t& index) {
        index = count_.fetch_add(1, std::memory_order_relaxed);
        return index < first_ || (every_ != 0 && index % every_ == 0);
    }
    bool due() {
        uint64_t index = 0;
        return due(index);
    }
    // The occurrences counted so far.
    uint64_t count() const { return count_.load(std::memory_order_relaxed); }

private:
    uint64_t every_;
    uint64_t first_;
    std::atomic<uint64_t> count_{0};
};

class TraceOnce {
public:
    // True for the first call only.
    bool first() { return !done_.exchange(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> done_{false};
};

} // namespace xlate
