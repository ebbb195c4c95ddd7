// A buffer uploader moving a CPU array into a DEFAULT buffer (the whole
// protocol: submit, record, the thread's copy, the GPU copy) against one
// memcpy of the same bytes on the calling thread, in the same run. The first
// upload, which makes the buffers, is counted apart from the warm ones.
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "headless_device.h"
#include "strata/render_interface.h"
#include "workers/buffer_uploader.h"
#include "workers/render_worker.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_UploaderAgainstMemcpy(benchmark::State& state) {
    HeadlessDevice& shared = headlessDevice();
    if (shared.device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    std::vector<uint8_t> source(bytes, 0x5A);
    std::vector<uint8_t> copy(bytes);
    Glint::RenderWorker worker(shared.device.get(), "Bench Upload", strata::RenderCommandListType::DIRECT);
    Glint::BufferUploader uploader(shared.device.get());
    Glint::BufferPair pair;
    const std::vector<Glint::BufferUploader::Upload> uploads = {
        {source.data(), 0, bytes, 1, strata::RenderBufferFlags::STORAGE, {}, &pair}};
    const auto upload = [&] {
        const Clock::time_point uploadStart = Clock::now();
        {
            Glint::RenderWorkerExecution execution(&worker);
            uploader.submit(&worker, uploads);
            uploader.recordBarriersBeforeCopy(&worker);
            uploader.recordCopies(&worker);
            uploader.recordBarriersAfterCopy(&worker);
            uploader.waitForIdle();
        }
        return millisecondsSince(uploadStart);
    };
    const auto copyOnce = [&] {
        const Clock::time_point copyStart = Clock::now();
        std::memcpy(copy.data(), source.data(), bytes);
        benchmark::DoNotOptimize(copy.data());
        return millisecondsSince(copyStart);
    };
    // The first upload makes the pair's buffers, whose fresh memory faults in
    // page by page; it is reported apart, and the loop times the warm ones.
    const double firstUploadMs = upload();
    double uploadMs = 0;
    double memcpyMs = 0;
    for (auto _ : state) {
        memcpyMs += copyOnce();
        const double ms = upload();
        uploadMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    uploader.stop();
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["upload_ms"] = uploadMs / n;
    state.counters["memcpy_ms"] = memcpyMs / n;
    state.counters["upload_vs_memcpy"] = uploadMs / memcpyMs;
    state.counters["first_upload_ms"] = firstUploadMs;
    state.counters["first_upload_vs_memcpy"] = firstUploadMs / (memcpyMs / n);
}
BENCHMARK(BM_UploaderAgainstMemcpy)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
