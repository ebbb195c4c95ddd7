// Reading texture packs beside baselines in the same run: a 4 MiB deflate and
// a 4 MiB zstd member loaded through FileSystemZip against one-shot zlib and
// zstd decompression of the same raw streams, with 1, 2 and 4 threads reading
// at once; and the version-5 texture hash of a tile covering all 4,096 bytes
// of TMEM against one-shot XXH3-64 of those bytes; loading a folder pack of
// 1,000 entries with its low-mip cache against reading its two files into
// memory; and draining 1,000 queued texture-pack actions against a drain of
// an empty queue.
#include <zlib.h>
#include <zstd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include "glint/glint_context.h"
#include "headless_device.h"
#include "low_mip_writer.h"
#include "testsupport/files.h"
#include "textures/file_system_zip.h"
#include "textures/replacement_resolution.h"
#include "textures/texture_cache.h"
#include "textures/tmem_hasher.h"
#include "textures_pack_fixture.h"
#include "workers/render_worker.h"

namespace {

using Clock = std::chrono::steady_clock;

// Texel-like bytes: runs and gradients that compress about as images do.
std::string memberBytes() {
    std::string bytes(4u << 20, '\0');
    for (size_t i = 0; i < bytes.size(); i++) {
        // Treats the buffer as 4,096 rows of 1,024 bytes, with x the column and y the row. The
        // masked xor keeps its value for 16 columns at a time: i = 1040 gives x = 16 and y = 1,
        // and 17 & 0xF0 is 16.
        const uint32_t x = uint32_t(i & 1023), y = uint32_t(i >> 10);
        bytes[i] = char(((x ^ y) & 0xF0) + ((i * 2654435761u) >> 30));
    }
    return bytes;
}

// Compresses one set of bytes twice and stores those very streams in the archive. The baselines
// read the streams from this struct and the pack reads them from disk, so both sides decompress
// identical input.
struct Pack {
    Pack() {
        const std::string bytes = memberBytes();
        size = bytes.size();
        deflate = Glint::test::rawDeflate(bytes);
        zstd = Glint::test::zstdFrame(bytes);
        const std::filesystem::path archive = xlate::test::fresh_dir("texture-pack-bench") / "pack.glz";
        // Each entry gives the member name, the ZIP method number (8 for deflate, 93 for zstd),
        // the finished stream and the uncompressed size. The method must match the stream, since
        // the streams go in already compressed.
        xlate::test::write_file(
            archive, Glint::test::writeRawZip({{"deflate.dds", 8, deflate, size}, {"zstd.dds", 93, zstd, size}}).bytes);
        zip = Glint::FileSystemZip::create(archive, "");
    }
    size_t size = 0;
    std::vector<uint8_t> deflate;
    std::vector<uint8_t> zstd;
    std::unique_ptr<Glint::FileSystemZip> zip;
};

// The local static is built on the first call, and C++ makes that thread-safe. loadAgainst calls
// this before its timing loop, so compressing and writing the archive is not timed; the reader
// threads then pay just the check that the static exists.
Pack& pack() {
    static Pack shared;
    return shared;
}

bool oneShotInflate(const std::vector<uint8_t>& stream, uint8_t* out, size_t size) {
    z_stream z{};
    // Negative window bits tell zlib to expect a raw deflate stream with no zlib header or
    // trailer, which is the form a ZIP member uses.
    inflateInit2(&z, -MAX_WBITS);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out;
    z.avail_out = uInt(size);
    // Z_FINISH asks for the whole stream in one call, so out must hold the full uncompressed size.
    // If it were too small, inflate would return something other than Z_STREAM_END and the result
    // would be false.
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return result == Z_STREAM_END;
}

// Every reader loads its own buffer `rounds` times; the seconds of the slowest.
template <typename Load>
double readTogether(int readers, int rounds, size_t size, Load load) {
    // Allocated and zeroed before the clock starts, so neither the allocation nor the first touch
    // of the pages counts against the loads.
    std::vector<std::vector<uint8_t>> buffers(readers, std::vector<uint8_t>(size));
    // The clock covers starting and joining the threads as well as the loads. Both sides of a
    // comparison go through this function, so both carry that cost.
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; r++) {
        // r is captured by value because the loop changes it while earlier threads are running.
        // The other captures are references, which hold because all threads are joined before the
        // function returns.
        threads.emplace_back([&, r] {
            for (int i = 0; i < rounds; i++) {
                benchmark::DoNotOptimize(load(buffers[r].data()));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes seconds summed over all iterations. With 4 readers and 2 rounds, one iteration moves
// 4,194,304 * 8 bytes, about 33.6 MB in units of 1e6. load_vs_baseline divides times, so a value
// above 1 means the pack is slower.
void report(benchmark::State& state, double loadSeconds, double baselineSeconds, int readers, int rounds) {
    const double megabytes = double(pack().size) * readers * rounds * double(state.iterations()) / 1e6;
    state.counters["load_MBps"] = megabytes / loadSeconds;
    state.counters["baseline_MBps"] = megabytes / baselineSeconds;
    state.counters["load_vs_baseline"] = loadSeconds / baselineSeconds;
}

// The member's load through the pack against `baseline` over the same stream.
template <typename Baseline>
void loadAgainst(benchmark::State& state, const char* member, Baseline baseline) {
    Pack& p = pack();
    const int readers = int(state.range(0));
    double loadSeconds = 0, baselineSeconds = 0;
    for (auto _ : state) {
        // Load and baseline alternate within an iteration, so slow changes in machine speed fall
        // on both. The 2 rounds here must equal the 2 given to report, or the throughput comes out
        // wrong.
        loadSeconds += readTogether(readers, 2, p.size, [&](uint8_t* out) { return p.zip->load(member, out, p.size); });
        baselineSeconds += readTogether(readers, 2, p.size, baseline);
    }
    report(state, loadSeconds, baselineSeconds, readers, 2);
}

void BM_GlintZipDeflateLoadAgainstZlib(benchmark::State& state) {
    loadAgainst(state, "deflate.dds", [](uint8_t* out) { return oneShotInflate(pack().deflate, out, pack().size); });
}
// The argument is the number of reader threads. Real time is used because the work runs on those
// threads while the benchmark's own thread waits in join.
BENCHMARK(BM_GlintZipDeflateLoadAgainstZlib)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GlintZipZstdLoadAgainstZstd(benchmark::State& state) {
    loadAgainst(state, "zstd.dds", [](uint8_t* out) {
        const Pack& p = pack();
        // ZSTD_decompress returns the byte count or an error code, so comparing with the full size
        // rejects both errors and short output.
        return ZSTD_decompress(out, p.size, p.zstd.data(), p.zstd.size()) == p.size;
    });
}
BENCHMARK(BM_GlintZipZstdLoadAgainstZstd)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GlintHashVersionedAgainstXXH3(benchmark::State& state) {
    std::vector<uint8_t> tmem(Glint::kTMEMSize);
    for (size_t i = 0; i < tmem.size(); i++) {
        tmem[i] = uint8_t(i * 7 + (i >> 8));
    }
    // RGBA16 64 x 32 with a 128-byte stride: one range of all 4,096 bytes.
    Glint::TileDescriptor tile;
    tile.siz = 2;
    tile.line = 16;
    // A batch of 1,000 calls sits between two clock readings, which spreads the cost of reading
    // the clock thinly over the calls.
    constexpr int kRounds = 1000;
    double hashNs = 0, baselineNs = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < kRounds; i++) {
            benchmark::DoNotOptimize(Glint::TMEMHasher::hashVersioned(tmem.data(), tile, 64, 32, 0, 5));
        }
        hashNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        start = Clock::now();
        for (int i = 0; i < kRounds; i++) {
            benchmark::DoNotOptimize(XXH3_64bits(tmem.data(), tmem.size()));
        }
        baselineNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    }
    const double n = double(state.iterations()) * kRounds;
    state.counters["hash_ns"] = hashNs / n;
    state.counters["xxh3_ns"] = baselineNs / n;
    state.counters["hash_vs_xxh3"] = hashNs / baselineNs;
}
BENCHMARK(BM_GlintHashVersionedAgainstXXH3);

// 1,000 entries, each a file and a 4 x 4 low-mip image.
std::filesystem::path thousandEntryPack() {
    // The folder is written once per process and later calls return the same path, so repeated
    // runs of the benchmark function do not write 1,000 files again.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path root = xlate::test::fresh_dir("texture-pack-load-bench");
        std::string database = R"({"configuration": {"configurationVersion": 3, "hashVersion": 5}, "textures": [)";
        std::vector<uint8_t> lowMips;
        std::filesystem::create_directories(root / "t");
        for (uint32_t i = 0; i < 1000; i++) {
            // Starting at 10000 keeps the names the same length, from t/10000 to t/10999. The
            // database path leaves out the extension, while the file and the low-mip record add
            // .png.
            const std::string name = "t/" + std::to_string(10000 + i);
            database += std::string(i == 0 ? "" : ", ") + R"({"path": ")" + name + R"(", "hashes": {"glint": ")" +
                        Glint::ReplacementResolver::hashToPath(0x1000 + i) + R"("}})";
            // The content is plain text rather than PNG data, so this pack does not suit a
            // benchmark that decodes the full images.
            xlate::test::write_text(root / (name + ".png"), "image");
            Glint::test::RecordSpec record;
            record.dxgi = Glint::test::kDXGIRGBA8;
            record.width = record.height = 4;
            record.path = name + ".png";
            record.mips = {{1024, 256}};
            Glint::test::appendRecord(lowMips, record);
        }
        xlate::test::write_text(root / "glint.json", database + "]}");
        xlate::test::write_file(root / "glint-low-mip-cache.bin", lowMips);
        return root;
    }();
    return folder;
}

void BM_GlintPackLoadAgainstReadingItsFiles(benchmark::State& state) {
    HeadlessDevice& shared = headlessDevice();
    if (shared.device == nullptr) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const std::filesystem::path folder = thousandEntryPack();
    // Both workers are declared before the cache that holds pointers to them. Locals are destroyed
    // in reverse order, so the cache goes first.
    Glint::RenderWorker direct(shared.device.get(), "Bench Pack Direct", strata::RenderCommandListType::DIRECT);
    Glint::RenderWorker copyWorker(shared.device.get(), "Bench Pack Copy", strata::RenderCommandListType::COPY);
    Glint::TextureCache cache(&direct, &copyWorker, 1, nullptr);
    double loadSeconds = 0, baselineSeconds = 0;
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(cache.loadReplacementDirectory({folder, ""}));
        // Clearing is inside the timed span, so load_ms is the cost of a load plus a clear.
        cache.clearReplacements();
        loadSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        benchmark::DoNotOptimize(xlate::test::read_bytes(folder / "glint.json").size());
        benchmark::DoNotOptimize(xlate::test::read_bytes(folder / "glint-low-mip-cache.bin").size());
        baselineSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["load_ms"] = loadSeconds * 1e3 / double(state.iterations());
    state.counters["read_ms"] = baselineSeconds * 1e3 / double(state.iterations());
    state.counters["load_vs_read"] = loadSeconds / baselineSeconds;
}
BENCHMARK(BM_GlintPackLoadAgainstReadingItsFiles)->UseRealTime()->Unit(benchmark::kMillisecond);

// Ignores the packs it is handed, so the measured time is that of draining the actions and not of
// loading textures.
class NoPacks final : public xlateui::renderer::TexturePackTarget {
public:
    void load_packs(const std::vector<xlateui::renderer::ReplacementDirectory>& packs) override {
        benchmark::DoNotOptimize(packs.size());
    }
    void clear_packs() override {}
};

void BM_GlintTexturePackDrainAgainstEmptyDrain(benchmark::State& state) {
    std::vector<std::string> ids;
    for (int i = 0; i < 1000; i++) {
        ids.push_back("mod." + std::to_string(i));
    }
    NoPacks target;
    double drainNs = 0, emptyNs = 0;
    for (auto _ : state) {
        // Queueing is kept out of the benchmark's own time. The counters use separate clock
        // readings that start after it.
        state.PauseTiming();
        std::unordered_set<std::string> enabled, disabled;
        for (size_t i = 0; i < ids.size(); i++) {
            // Every fourth action disables the id enabled just before it: i = 3 disables mod.2,
            // and mod.3 is never queued. The 1,000 actions are thus 750 enables and 250 disables.
            if (i % 4 == 3) {
                xlateui::renderer::queue_secondary_texture_pack_disable(ids[i - 1]);
            } else {
                xlateui::renderer::queue_texture_pack_enable(ids[i]);
            }
        }
        state.ResumeTiming();
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(xlateui::renderer::drain_texture_pack_actions(enabled, disabled, target));
        drainNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        start = Clock::now();
        // Nothing is queued between the two drains, so this one measures the call with no new
        // actions, on the same sets and target.
        benchmark::DoNotOptimize(xlateui::renderer::drain_texture_pack_actions(enabled, disabled, target));
        emptyNs += std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    }
    state.counters["drain_ns"] = drainNs / double(state.iterations());
    state.counters["empty_ns"] = emptyNs / double(state.iterations());
    state.counters["drain_vs_empty"] = drainNs / emptyNs;
}
BENCHMARK(BM_GlintTexturePackDrainAgainstEmptyDrain);

} // namespace
