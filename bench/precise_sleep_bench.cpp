// How late Glint::preciseSleepUntil wakes at the present loop's periods
// (60 Hz and 144 Hz) against std::this_thread::sleep_until in the same run,
// with the CPU time each costs the sleeping thread.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include <benchmark/benchmark.h>

#include "utilities/precise_sleep.h"

namespace {

// One pace of 90 wakes takes about 1.5 s at 16.7 ms and 0.62 s at 6.9 ms.
constexpr int kWakes = 90;

// Counts only the calling thread's CPU time, so blocked time adds nothing while spinning shows in
// full.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Run {
    double meanLateUs = 0;
    double maxLateUs = 0;
    double cpuMs = 0;
};

// Deadlines lie on a fixed grid, each one period after the last deadline and not after the last
// wake, so small delays do not add up. The sleep passed in must not return before its deadline:
// the lateness is an unsigned difference, and an early wake would wrap to a huge value.
template <typename Sleep>
Run pace(uint64_t periodNs, Sleep sleep) {
    Run run;
    const double cpuStart = threadCpuMs();
    uint64_t deadline = Glint::steadyClockNanoseconds() + periodNs;
    for (int i = 0; i < kWakes; i++) {
        sleep(deadline);
        const double lateUs = static_cast<double>(Glint::steadyClockNanoseconds() - deadline) / 1e3;
        run.meanLateUs += lateUs / kWakes;
        run.maxLateUs = std::max(run.maxLateUs, lateUs);
        deadline += periodNs;
    }
    run.cpuMs = threadCpuMs() - cpuStart;
    return run;
}

void BM_PreciseSleepAgainstSleepUntil(benchmark::State& state) {
    // The argument is in units of 100,000 ns, so 167 becomes 16,700,000 ns.
    const uint64_t periodNs = static_cast<uint64_t>(state.range(0)) * 100'000;
    for (auto _ : state) {
        const Run precise = pace(periodNs, [](uint64_t deadline) { Glint::preciseSleepUntil(deadline); });
        const Run plain = pace(periodNs, [](uint64_t deadline) {
            // The deadline is taken as nanoseconds since steady_clock's epoch, so
            // steadyClockNanoseconds has to count from the same one.
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(deadline)));
        });
        state.counters["precise_late_us"] = precise.meanLateUs;
        state.counters["precise_late_max_us"] = precise.maxLateUs;
        state.counters["precise_cpu_ms"] = precise.cpuMs;
        state.counters["sleep_until_late_us"] = plain.meanLateUs;
        state.counters["sleep_until_late_max_us"] = plain.maxLateUs;
        state.counters["sleep_until_cpu_ms"] = plain.cpuMs;
        // The floor of 0.001 keeps the ratios finite when the plain sleep measures as zero.
        state.counters["late_vs_sleep_until"] = precise.meanLateUs / std::max(plain.meanLateUs, 1e-3);
        state.counters["cpu_vs_sleep_until"] = precise.cpuMs / std::max(plain.cpuMs, 1e-3);
    }
}
// Periods in tenths of a millisecond: 16.7 ms and 6.9 ms.
BENCHMARK(BM_PreciseSleepAgainstSleepUntil)->Arg(167)->Arg(69)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
