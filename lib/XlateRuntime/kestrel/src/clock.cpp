/*
 * Derives the runtime's time from one steady clock, which set_clock_source can replace: steady_now
 * picks the source, time_since_start subtracts the start time, and osGetTime and osGetCount turn
 * the result into N64 counts. The sleeping calls wait in the host's real time even when a source
 * is set.
 */
#include "kestrel/clock.h"

#include <atomic>
#include <thread>

namespace kestrel {

namespace {

std::atomic<clock_source> g_clock_source{nullptr};

// Forces the start time to be taken while the program loads, before main.
[[maybe_unused]] const steady_time g_loaded_at = time_start();

} // namespace

void set_clock_source(clock_source source) {
    g_clock_source.store(source, std::memory_order_release);
}

steady_time steady_now() {
    if (clock_source source = g_clock_source.load(std::memory_order_acquire); source != nullptr) {
        return source();
    }
    return std::chrono::steady_clock::now();
}

int64_t steady_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(steady_now().time_since_epoch()).count();
}

steady_time time_start() {
    // Read from the host's clock directly, so a replacement source has to return points on that
    // same scale.
    static const steady_time start = std::chrono::steady_clock::now();
    return start;
}

int64_t time_since_start() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(steady_now() - time_start()).count();
}

uint64_t osGetTime() {
    // The offset that osGetTime subtracts is 0: nothing in this program sets it.
    const int64_t ns = time_since_start();
    // Scaling before the last division keeps fractions of a millisecond: 1,500,999 ns become 1500
    // us, then 1.5 milliseconds' worth of counts.
    return static_cast<uint64_t>(ns / 1000) * kCountsPerMillisecond / 1000;
}

uint32_t osGetCount() {
    return static_cast<uint32_t>(osGetTime());
}

int get_speed_multiplier() {
    return 1;
}

void sleep_milliseconds(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::chrono::milliseconds sleep_duration_until(steady_time point, steady_time now) {
    const int64_t remaining = std::chrono::duration_cast<std::chrono::nanoseconds>(point - now).count();
    if (remaining <= 0) {
        return std::chrono::milliseconds(0);
    }
    // Rounds up so that the sleep does not end before the point: 1 ns left gives 1 ms, 1,000,001
    // ns give 2 ms.
    return std::chrono::milliseconds((remaining + 999'999) / 1'000'000);
}

void sleep_until(steady_time point) {
    const std::chrono::milliseconds duration = sleep_duration_until(point, steady_now());
    if (duration.count() > 0) {
        std::this_thread::sleep_for(duration);
    }
}

} // namespace kestrel
