// The texture cache's hot paths beside their baselines in the same run: the
// TMEM hasher on a 4 KiB TMEM (a hash already queued, and one forgotten each
// time) against one-shot XXH3-64 of 4,096 bytes; a lookup in the texture map
// against a bare unordered_map find; and the upload thread's copy and decode
// of 256 textures of 64 x 64 against memcpy of the same TMEM bytes.
#include <chrono>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "headless_device.h"
#include "shaders/shader_library.h"
#include "textures/texture_cache.h"
#include "textures/texture_map.h"
#include "textures/tmem_hasher.h"
#include "workers/render_worker.h"

namespace {

using Clock = std::chrono::steady_clock;

double nanosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// Stands in for the texture cache behind the hasher. The vector keeps its capacity between calls,
// so after the first upload of a given size the copy needs no allocation.
struct DiscardingQueue : Glint::TextureUploadQueue {
    void queueGPUUpload(uint64_t, uint64_t, const uint8_t* bytes, int32_t count, uint32_t, uint32_t, uint32_t,
                        const Glint::TileDescriptor&, bool) override {
        // What the cache does with the bytes: one copy.
        copy.assign(bytes, bytes + count);
    }
    std::vector<uint8_t> copy;
};

std::vector<uint8_t> tmemPattern() {
    std::vector<uint8_t> tmem(4096);
    for (size_t i = 0; i < tmem.size(); i++) {
        // The multiplication binds before the shift, so the byte is bits 24 to 31 of the product:
        // 0 for i = 0, 158 for i = 1 and 60 for i = 2.
        tmem[i] = uint8_t(i * 2654435761u >> 24);
    }
    return tmem;
}

// range(0): 0 hit, 1 miss.
void BM_GlintHashAndQueueAgainstOneShotHash(benchmark::State& state) {
    const bool miss = state.range(0) == 1;
    const std::vector<uint8_t> tmem = tmemPattern();
    std::vector<Glint::LoadOperation> loads(Glint::kTMEMWords);
    // Holds plain pointers into tmem and loads, so both vectors must outlive it and must not be
    // resized.
    const Glint::TMEMContents contents = {tmem.data(), loads.data(), nullptr, 0};
    Glint::TileDescriptor tile;
    // 16-bit texels with 8 words of 8 bytes per row make 32 texels a row; 64 rows then cover 4,096
    // bytes, the same amount the one-shot hash reads.
    tile.siz = 2;
    tile.line = 8;
    Glint::TMEMHasher hasher;
    DiscardingQueue queue;
    double hasherNs = 0, oneShotNs = 0;
    for (auto _ : state) {
        const Clock::time_point oneShot = Clock::now();
        benchmark::DoNotOptimize(XXH3_64bits(tmem.data(), tmem.size()));
        oneShotNs += nanosecondsSince(oneShot);
        const Clock::time_point hashed = Clock::now();
        const uint64_t hash = hasher.hashAndQueue(contents, tile, queue, 1, 32, 64, 0);
        benchmark::DoNotOptimize(hash);
        if (miss) {
            // Forgetting the hash makes the next iteration queue the same bytes again; the erase
            // itself is timed. Without it the hash is new to the hasher just once, in the first
            // iteration of the run.
            hasher.queuedHashes.erase(hash);
        }
        hasherNs += nanosecondsSince(hashed);
    }
    const double n = double(state.iterations());
    state.counters["hasher_ns"] = hasherNs / n;
    state.counters["xxh3_4k_ns"] = oneShotNs / n;
    state.counters["hasher_vs_xxh3"] = hasherNs / oneShotNs;
}
BENCHMARK(BM_GlintHashAndQueueAgainstOneShotHash)->Arg(0)->Arg(1);

void BM_GlintUseTextureAgainstMapFind(benchmark::State& state) {
    constexpr uint32_t kTextures = 1024;
    Glint::TextureMap map;
    std::unordered_map<uint64_t, uint32_t> bare;
    for (uint32_t i = 0; i < kTextures; i++) {
        auto texture = std::make_unique<Glint::Texture>();
        texture->width = texture->height = 32;
        const uint64_t hash = XXH3_64bits(&i, sizeof(i));
        // The map takes over the texture here, so the local pointer is empty afterwards. The bare
        // map gets the same key, which gives both sides the same set to search.
        map.add(hash, 0, std::move(texture));
        bare[hash] = i;
    }
    // Hashes are computed ahead of the timed loops, so those measure lookups and not hashing.
    std::vector<uint64_t> hashes;
    for (uint32_t i = 0; i < kTextures; i++) {
        hashes.push_back(XXH3_64bits(&i, sizeof(i)));
    }
    double useNs = 0, findNs = 0;
    uint64_t frame = 1;
    for (auto _ : state) {
        const Clock::time_point found = Clock::now();
        for (const uint64_t hash : hashes) {
            benchmark::DoNotOptimize(bare.find(hash));
        }
        findNs += nanosecondsSince(found);
        const Clock::time_point used = Clock::now();
        Glint::TextureLookup lookup;
        for (const uint64_t hash : hashes) {
            benchmark::DoNotOptimize(map.use(hash, frame, lookup));
        }
        useNs += nanosecondsSince(used);
        // Each pass over the map uses a new frame number, as successive frames would.
        frame++;
    }
    const double n = double(state.iterations()) * kTextures;
    state.counters["use_ns"] = useNs / n;
    state.counters["find_ns"] = findNs / n;
    state.counters["use_vs_find"] = useNs / findNs;
}
BENCHMARK(BM_GlintUseTextureAgainstMapFind);

void BM_GlintUploadThreadAgainstMemcpy(benchmark::State& state) {
    HeadlessDevice& shared = headlessDevice();
    if (shared.device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    constexpr uint32_t kUploads = 256;
    Glint::ShaderLibrary library(false, false);
    library.setupCommonShaders(*shared.interface, *shared.device);
    Glint::RenderWorker direct(shared.device.get(), "Bench Texture Direct", strata::RenderCommandListType::DIRECT);
    Glint::RenderWorker copyWorker(shared.device.get(), "Bench Texture Copy", strata::RenderCommandListType::COPY);
    // Declared after the workers and the library it points to, so it is destroyed before them.
    Glint::TextureCache cache(&direct, &copyWorker, 1, &library);
    const std::vector<uint8_t> tmem = tmemPattern();
    // 256 copies of 4,096 bytes need 1 MiB. Each copy has its own destination, while the source is
    // the same 4 KiB.
    std::vector<uint8_t> copies(size_t(kUploads) * tmem.size());
    Glint::TileDescriptor tile;
    // 8-bit texels with 8 words of 8 bytes per row make 64 texels a row, so a 64 x 64 texture uses
    // all 4,096 bytes.
    tile.siz = 1;
    tile.line = 8;
    // Runs on across iterations, so no hash is queued twice.
    uint64_t next = 1;
    double uploadNs = 0, memcpyNs = 0;
    for (auto _ : state) {
        const Clock::time_point copied = Clock::now();
        for (uint32_t i = 0; i < kUploads; i++) {
            std::memcpy(copies.data() + size_t(i) * tmem.size(), tmem.data(), tmem.size());
        }
        benchmark::DoNotOptimize(copies.data());
        memcpyNs += nanosecondsSince(copied);
        const Clock::time_point uploaded = Clock::now();
        for (uint32_t i = 0; i < kUploads; i++) {
            cache.queueGPUUpload(next++, 1, tmem.data(), int32_t(tmem.size()), 64, 64, 0, tile, true);
        }
        // Must stay inside the timed span: queueing hands work to another thread, and without the
        // wait the copy and decode would be missed.
        cache.waitForGPUUploads();
        const double ns = nanosecondsSince(uploaded);
        uploadNs += ns;
        // The benchmark takes its time from this call, in seconds, because it is registered with
        // UseManualTime.
        state.SetIterationTime(ns / 1e9);
        // Eviction runs after the time has been taken, so it adds nothing to either counter.
        std::vector<uint64_t> evicted;
        cache.getEvictionCandidates(1000, evicted);
        cache.incrementLock();
        cache.decrementLock();
    }
    // Counts the TMEM bytes handed in, not the size of the decoded textures, so both throughputs
    // share one basis.
    const double bytes = double(state.iterations()) * kUploads * double(tmem.size());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["upload_MiB_s"] = bytes / (uploadNs / 1e9) / (1 << 20);
    state.counters["memcpy_MiB_s"] = bytes / (memcpyNs / 1e9) / (1 << 20);
    // A ratio of times, so uploads at a quarter of the memcpy speed give 4.
    state.counters["upload_vs_memcpy"] = uploadNs / memcpyNs;
}
BENCHMARK(BM_GlintUploadThreadAgainstMemcpy)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
