/*
 * Measures spans on the steady clock and writes them to a ring of samples. start() and end() add
 * up spans for log() to store, while logAndRestart() stores one span and opens the next.
 */
#include "utilities/profiling_timer.h"

#include <algorithm>
#include <numeric>

#include "utilities/precise_sleep.h"

namespace Glint {

namespace {
double elapsedMilliseconds(uint64_t since) {
    // Whole microseconds, as the timer's samples are kept.
    return static_cast<double>((steadyClockNanoseconds() - since) / 1000) / 1000.0;
}
} // namespace

ProfilingTimer::ProfilingTimer(uint32_t sampleCount) : samples(std::max<uint32_t>(sampleCount, 1), 0.0) {}

void ProfilingTimer::start() {
    startTime = steadyClockNanoseconds();
}

// Needs a start() before it: a startTime of 0 would count from the clock's epoch.
double ProfilingTimer::end() {
    accumulated += elapsedMilliseconds(startTime);
    startTime = 0;
    return accumulated;
}

void ProfilingTimer::log() {
    samples[cursor_] = accumulated;
    advance();
}

void ProfilingTimer::logValue(double milliseconds) {
    samples[cursor_] = milliseconds;
    advance();
}

void ProfilingTimer::logAndRestart() {
    // With no clock running there is no interval to store yet, so anything accumulated is dropped
    // and timing begins here.
    if (startTime == 0) {
        accumulated = 0.0;
        start();
    }
    samples[cursor_] = elapsedMilliseconds(startTime) + accumulated;
    advance();
    accumulated = 0.0;
    start();
}

double ProfilingTimer::average() const {
    return std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
}

// The cursor names the next slot to write, which holds the oldest sample once the ring is full.
void ProfilingTimer::advance() {
    cursor_ = cursor_ + 1 == samples.size() ? 0 : cursor_ + 1;
}

} // namespace Glint
