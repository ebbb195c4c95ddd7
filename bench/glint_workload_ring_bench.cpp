// CPU time the producer burns publishing into a full workload ring while the
// "Glint Workload" thread is slow (2 ms a workload): the queue's own
// advanceWriteCursor, which spins on short lock and unlock pairs, against a
// condition-variable wait on the same four-slot ring in the same run. The
// producer and the consumer run on two cores.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>

#include "queues/shared_resources.h"
#include "queues/workload_queue.h"

namespace {

constexpr int kWorkloads = 60;
constexpr auto kWorkloadTime = std::chrono::milliseconds(2);

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The producer's CPU milliseconds for kWorkloads through the real queue.
double spinningProducer() {
    Glint::SharedResources shared;
    {
        std::lock_guard lock(shared.mutex);
        shared.userConfigChanged = false;
        shared.resolutionChanged = false;
    }
    Glint::WorkloadQueue queue;
    std::atomic<int> processed{0};
    queue.setProcessFunction([&](Glint::WorkloadQueue&, const Glint::WorkloadQueue::ProcessArguments&) {
        std::this_thread::sleep_for(kWorkloadTime);
        processed.fetch_add(1);
    });
    Glint::WorkloadQueue::References refs;
    refs.sharedResources = &shared;
    queue.setup(refs);
    const double start = threadCpuMs();
    for (int i = 1; i <= kWorkloads; ++i) {
        Glint::Workload& w = queue.workloads[queue.writeCursor.load()];
        w.begin(static_cast<uint64_t>(i));
        w.gameFrameRate = 30;
        queue.advanceWriteCursor();
    }
    const double cpu = threadCpuMs() - start;
    queue.waitForProcessed(kWorkloads);
    return cpu;
}

// The same ring and cursors, the producer waiting on a condition variable
// that the consumer signals when it frees a slot.
double waitingProducer() {
    std::mutex mutex;
    std::condition_variable written;
    std::condition_variable freed;
    uint32_t readCursor = 0;
    uint32_t writeCursor = 0;
    uint32_t lastProcessed = 3;
    int done = 0;
    std::thread consumer([&] {
        for (int n = 0; n < kWorkloads; ++n) {
            {
                std::unique_lock lock(mutex);
                written.wait(lock, [&] { return writeCursor != readCursor; });
                readCursor = (readCursor + 1) % 4;
            }
            std::this_thread::sleep_for(kWorkloadTime);
            std::lock_guard lock(mutex);
            lastProcessed = (lastProcessed + 1) % 4;
            ++done;
            freed.notify_all();
        }
    });
    const double start = threadCpuMs();
    for (int i = 0; i < kWorkloads; ++i) {
        std::unique_lock lock(mutex);
        const uint32_t next = (writeCursor + 1) % 4;
        freed.wait(lock, [&] { return lastProcessed != next; });
        writeCursor = next;
        written.notify_all();
    }
    const double cpu = threadCpuMs() - start;
    consumer.join();
    return cpu;
}

void BM_WorkloadRingProducerCpu(benchmark::State& state) {
    for (auto _ : state) {
        const double spin = spinningProducer();
        const double wait = waitingProducer();
        state.counters["spin_cpu_ms"] = spin;
        state.counters["condition_cpu_ms"] = wait;
        state.counters["spin_vs_condition"] = spin / std::max(wait, 1e-3);
        state.counters["wall_ms_per_run"] = kWorkloads * 2.0;
    }
}
BENCHMARK(BM_WorkloadRingProducerCpu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
