// A stopwatch with a ring of the last samples, in milliseconds. Used by one
// thread at a time; it takes no locks.
#pragma once

#include <cstdint>
#include <vector>

namespace Glint {

class ProfilingTimer {
public:
    // `sampleCount` slots, zero-filled; at least one.
    explicit ProfilingTimer(uint32_t sampleCount);

    void reset() { accumulated = 0.0; }
    void start();
    // Adds the time since start() to the accumulated time and returns it.
    double end();
    // Stores the accumulated time in the ring.
    void log();
    void logValue(double milliseconds);
    // Stores the time since the previous call: called once per event, the
    // ring holds the intervals between events (the first one about 0).
    void logAndRestart();

    uint32_t cursor() const { return cursor_; }
    uint32_t size() const { return static_cast<uint32_t>(samples.size()); }
    const double* data() const { return samples.data(); }
    // Over every slot, the never written ones counting as 0.
    double average() const;

private:
    void advance();

    std::vector<double> samples;
    uint32_t cursor_ = 0;
    double accumulated = 0.0;
    uint64_t startTime = 0; // steady-clock nanoseconds; 0 when not running
};

} // namespace Glint
