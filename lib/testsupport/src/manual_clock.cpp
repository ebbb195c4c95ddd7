/*
 * Puts a hand-driven counter in place of the kestrel clock, as nanoseconds since time_start(). The
 * counter is a global because the clock source is a plain function without an object.
 */
#include "testsupport/manual_clock.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "kestrel/clock.h"

namespace xlate::test {

namespace {

std::atomic<int64_t> g_since_start_ns{0};
std::atomic<bool> g_installed{false};

kestrel::steady_time manual_now() {
    return kestrel::time_start() + std::chrono::nanoseconds(g_since_start_ns.load());
}

} // namespace

ManualClock::ManualClock() {
    // The exchange tests and claims in one step, so two threads cannot both install.
    if (g_installed.exchange(true)) {
        std::fprintf(stderr, "ManualClock: only one may be installed at a time\n");
        std::abort();
    }
    g_since_start_ns.store(0);
    kestrel::set_clock_source(manual_now);
}

ManualClock::~ManualClock() {
    // Unhook before giving up the claim, or this could remove a successor's source.
    kestrel::set_clock_source(nullptr);
    g_installed.store(false);
}

void ManualClock::set_since_start(std::chrono::nanoseconds since_start) {
    g_since_start_ns.store(since_start.count());
}

void ManualClock::advance(std::chrono::nanoseconds step) {
    g_since_start_ns.fetch_add(step.count());
}

std::chrono::nanoseconds ManualClock::since_start() const {
    return std::chrono::nanoseconds(g_since_start_ns.load());
}

} // namespace xlate::test
