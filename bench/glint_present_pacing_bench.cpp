// Present intervals of the present thread's pacing step at a target rate of
// 60 and 144 Hz: each frame costs 1 ms of work (the submission and its wait),
// then the thread sleeps until the last present plus one period with the
// precise sleep, against std::this_thread::sleep_until pacing in the same run.
// Reported: the mean, the 99th percentile and the largest distance of an
// interval from the ideal period.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "utilities/precise_sleep.h"

namespace {

constexpr int kPresents = 120;

struct Distribution {
    double meanUs = 0;
    double p99Us = 0;
    double maxUs = 0;
};

template <typename Sleep>
Distribution intervals(uint64_t periodNs, Sleep sleep) {
    std::vector<double> errors;
    uint64_t lastPresent = 0;
    for (int i = 0; i <= kPresents; ++i) {
        const uint64_t workEnd = Glint::steadyClockNanoseconds() + 1'000'000;
        while (Glint::steadyClockNanoseconds() < workEnd) {
        }
        if (lastPresent != 0) {
            sleep(lastPresent + periodNs);
        }
        const uint64_t now = Glint::steadyClockNanoseconds();
        if (lastPresent != 0) {
            errors.push_back(std::fabs(static_cast<double>(now - lastPresent) - static_cast<double>(periodNs)) / 1e3);
        }
        lastPresent = now;
    }
    std::sort(errors.begin(), errors.end());
    Distribution d;
    for (double e : errors) {
        d.meanUs += e / static_cast<double>(errors.size());
    }
    d.p99Us = errors[static_cast<size_t>(0.99 * static_cast<double>(errors.size() - 1))];
    d.maxUs = errors.back();
    return d;
}

void BM_PresentPacingIntervals(benchmark::State& state) {
    const uint64_t periodNs = 1'000'000'000ull / static_cast<uint64_t>(state.range(0));
    for (auto _ : state) {
        const Distribution precise = intervals(periodNs, [](uint64_t t) { Glint::preciseSleepUntil(t); });
        const Distribution plain = intervals(periodNs, [](uint64_t t) {
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(std::chrono::nanoseconds(t)));
        });
        state.counters["precise_mean_us"] = precise.meanUs;
        state.counters["precise_p99_us"] = precise.p99Us;
        state.counters["precise_max_us"] = precise.maxUs;
        state.counters["sleep_until_mean_us"] = plain.meanUs;
        state.counters["sleep_until_p99_us"] = plain.p99Us;
        state.counters["sleep_until_max_us"] = plain.maxUs;
        state.counters["mean_vs_sleep_until"] = precise.meanUs / std::max(plain.meanUs, 1e-3);
    }
}
// Target rates in Hz.
BENCHMARK(BM_PresentPacingIntervals)->Arg(60)->Arg(144)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
