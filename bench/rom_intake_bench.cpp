// ROM intake (read in pieces, byte-order conversion, XXH3; the store's writes
// left out) of a largest-cartridge image, set against a plain read of the
// same file into a fresh buffer and against `xxhsum -H3` on it.
// All three are timed in every iteration, so the ratios come from one run.
// The file is read from the page cache after the first pass.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "platform/platform.h"
#include "testsupport/rom_builder.h"
#include "xlate/rom_check.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A little-endian image, so the intake has a whole conversion to do.
class IntakeFile {
public:
    IntakeFile() {
        path_ = fs::temp_directory_path() / ("brx-intake-bench-" + std::to_string(getpid()) + ".n64");
        xlate::test::write_file(path_, xlate::test::RomBuilder(xlate::kMaxRomSize).pattern(7).little_endian());
    }
    ~IntakeFile() {
        std::error_code ec;
        fs::remove(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<uint8_t> plain_read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(fs::file_size(path)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void BM_RomIntakeAgainstReadAndXxhsum(benchmark::State& state) {
    static const IntakeFile file;
    const std::string command = "xxhsum -H3 '" + file.path().string() + "' >/dev/null 2>&1";

    double intake_s = 0, read_s = 0, xxhsum_s = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        std::string error;
        const xlate::RomIntake intake = xlate::take_in_rom(
            file.path(), [](std::span<const uint8_t> piece) { benchmark::DoNotOptimize(piece.data()); }, error);
        const double intake_seconds = seconds_since(t);
        benchmark::DoNotOptimize(intake.hash);
        if (intake.status != platform::FileReadStatus::Ok) {
            state.SkipWithError(("the bench image could not be read: " + error).c_str());
            break;
        }
        if (!intake.marked) {
            state.SkipWithError("the bench image carries no byte-order mark");
            break;
        }

        t = Clock::now();
        std::vector<uint8_t> bytes = plain_read(file.path());
        benchmark::DoNotOptimize(bytes.data());
        read_s += seconds_since(t);

        t = Clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("xxhsum -H3 failed");
            break;
        }
        xxhsum_s += seconds_since(t);

        intake_s += intake_seconds;
        state.SetIterationTime(intake_seconds);
    }

    const double n = static_cast<double>(state.iterations());
    if (n == 0 || intake_s == 0) {
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xlate::kMaxRomSize));
    state.counters["intake_ms"] = intake_s * 1e3 / n;
    state.counters["read_ms"] = read_s * 1e3 / n;
    state.counters["xxhsum_ms"] = xxhsum_s * 1e3 / n;
    state.counters["intake/read"] = intake_s / read_s;
    state.counters["intake/xxhsum"] = intake_s / xxhsum_s;
    char label[96];
    std::snprintf(label, sizeof label, "intake is %.2fx a plain read, %.2fx xxhsum -H3", intake_s / read_s,
                  intake_s / xxhsum_s);
    state.SetLabel(label);
}
// A fixed count: the intake is short beside the two baselines, so a minimum
// time of intake alone would run the baselines for minutes.
BENCHMARK(BM_RomIntakeAgainstReadAndXxhsum)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
