// The VI Thread's 60 Hz schedule over ten seconds of real time: how late
// each tick wakes against its ideal instant, and whether that lateness grows.
// The schedule sleeps to absolute wake times, so the last second's ticks
// should be no later than the first second's.
#include <algorithm>
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "kestrel/clock.h"
#include "kestrel/event_threads.h"

namespace {

constexpr auto kRun = std::chrono::seconds(10);
constexpr std::size_t kTicksPerSecond = 60;

double mean(const std::vector<double>& values, std::size_t from, std::size_t count) {
    double sum = 0;
    for (std::size_t i = from; i < from + count; i++) {
        sum += values[i];
    }
    return sum / static_cast<double>(count);
}

void BM_ViScheduleDrift(benchmark::State& state) {
    for (auto _ : state) {
        kestrel::ViSchedule schedule;
        std::vector<double> late_ms;
        std::vector<uint64_t> ticks;
        late_ms.reserve(kTicksPerSecond * 12);
        schedule.wait(); // the first wait only finds the grid
        const auto until = kestrel::steady_now() + kRun;
        while (kestrel::steady_now() < until) {
            const uint64_t n = schedule.wait();
            const auto woke = kestrel::steady_now();
            const auto ideal = kestrel::time_start() + std::chrono::nanoseconds(n * 1'000'000'000 / kTicksPerSecond);
            late_ms.push_back(std::chrono::duration<double, std::milli>(woke - ideal).count());
            ticks.push_back(n);
        }
        if (late_ms.size() < 2 * kTicksPerSecond) {
            state.SkipWithError("too few ticks to compare the first and the last second");
            return;
        }
        const double first = mean(late_ms, 0, kTicksPerSecond);
        const double last = mean(late_ms, late_ms.size() - kTicksPerSecond, kTicksPerSecond);
        state.counters["ticks"] = static_cast<double>(late_ms.size());
        state.counters["skipped"] = static_cast<double>(ticks.back() - ticks.front() + 1 - ticks.size());
        state.counters["late_first_s_ms"] = first;
        state.counters["late_last_s_ms"] = last;
        state.counters["drift_ms"] = last - first;
        state.counters["late_max_ms"] = *std::max_element(late_ms.begin(), late_ms.end());
    }
}
BENCHMARK(BM_ViScheduleDrift)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
