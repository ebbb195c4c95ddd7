// The OS layer's one time base: the count register the game reads, the
// millisecond stamps of external messages and the host sleeps. Every "now"
// comes from one steady clock, which tests may replace.
#pragma once

#include <chrono>
#include <cstdint>

namespace kestrel {

using steady_time = std::chrono::steady_clock::time_point;

// The CPU count register runs at 46.875 MHz.
inline constexpr uint64_t kCountsPerMillisecond = 46875;

// Replaces the steady clock behind every time the OS layer takes; null puts
// the host's clock back. Meant for tests (see testsupport's ManualClock).
using clock_source = steady_time (*)();
void set_clock_source(clock_source source);

steady_time steady_now();
// steady_now() in whole milliseconds of the clock's epoch.
int64_t steady_now_ms();

// Taken once when the program is loaded; never changes.
steady_time time_start();
// Nanoseconds from time_start() to now.
int64_t time_since_start();

// The count register: (ns since start / 1000) * 46875 / 1000; the game sees
// the low 32 bits, osGetTime the whole count.
uint32_t osGetCount();
uint64_t osGetTime();

// Multiplies the 60 Hz retrace rate.
int get_speed_multiplier();

void sleep_milliseconds(uint32_t milliseconds);
// One host sleep of the time left until the point, rounded up to whole
// milliseconds; returns at once when the point is not in the future.
void sleep_until(steady_time point);
// What sleep_until sleeps for a point seen at `now`.
std::chrono::milliseconds sleep_duration_until(steady_time point, steady_time now);

} // namespace kestrel
