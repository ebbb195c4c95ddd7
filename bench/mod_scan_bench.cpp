// A scan of a mods folder holding 200 archive mods (each opened, its manifest
// parsed, its settings built and loaded, its thumbnail read), set against
// listing the same folder and reading each "mod.json" with libzip alone. Both
// are timed in every iteration, so the ratio comes from one run.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <benchmark/benchmark.h>

#include "xlate/mods/mod_context.h"
#include "xlate/runtime.h"
#include "xlate/settings_files.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kModCount = 200;

std::string manifest(int index) {
    const std::string id = "mod" + std::to_string(index);
    return R"({"game_id": ")" + std::string(xlate::mods::kModGameId) + R"(", "id": ")" + id +
           R"(", "display_name": "Mod )" + id +
           R"(", "version": "1.2.3", "authors": ["A"], "minimum_xlate_version": "0.1.0",)"
           R"( "config_schema": {"options": [)"
           R"({"id": "speed", "name": "Speed", "type": "Number", "min": 0, "max": 10, "step": 1, "default": 5},)"
           R"({"id": "mode", "name": "Mode", "type": "Enum", "options": ["Low", "High"], "default": "Low"},)"
           R"({"id": "on", "name": "On", "type": "Bool", "default": true}]}})";
}

bool add_entry(zip_t* archive, const char* name, const std::string& data) {
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    if (source == nullptr) {
        return false;
    }
    if (zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0) {
        zip_source_free(source);
        return false;
    }
    return true;
}

// The archive holds mod.json, a 16 KiB thumbnail and 64 KiB of other content.
bool write_mod(const fs::path& path, int index) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        return false;
    }
    const std::string json = manifest(index);
    const std::string thumbnail(16 << 10, static_cast<char>(index));
    std::string content(64 << 10, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>((i * 7 + index) & 0xFF);
    }
    const bool ok = add_entry(archive, "mod.json", json) && add_entry(archive, "thumb.png", thumbnail) &&
                    add_entry(archive, "content.bin", content);
    // zip_close writes the archive and reads the buffers, so they live until here.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return false;
    }
    return ok;
}

class ScanFolder {
public:
    ScanFolder() {
        dir_ = fs::temp_directory_path() / ("brx-mod-scan-bench-" + std::to_string(getpid()));
        fs::create_directories(mods());
        fs::create_directories(dir_ / xlate::config::kModConfigFolder);
        ok_ = true;
        for (int i = 0; i < kModCount && ok_; ++i) {
            ok_ = write_mod(mods() / ("mod" + std::to_string(i) + ".xlm"), i);
        }
    }
    ~ScanFolder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }
    fs::path config() const { return dir_; }
    fs::path mods() const { return dir_ / "mods"; }

private:
    fs::path dir_;
    bool ok_ = false;
};

// Lists the folder and reads every archive's "mod.json", as a scan must at least.
std::size_t read_manifests(const fs::path& folder) {
    std::size_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        zip_t* archive = zip_open(entry.path().c_str(), ZIP_RDONLY, nullptr);
        if (archive == nullptr) {
            continue;
        }
        zip_stat_t stat;
        zip_file_t* file = nullptr;
        if (zip_stat(archive, "mod.json", 0, &stat) == 0 && (file = zip_fopen(archive, "mod.json", 0)) != nullptr) {
            std::string data(stat.size, '\0');
            const zip_int64_t got = zip_fread(file, data.data(), data.size());
            bytes += got > 0 ? static_cast<std::size_t>(got) : 0;
            zip_fclose(file);
        }
        zip_close(archive);
    }
    return bytes;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ModFolderScan(benchmark::State& state) {
    const ScanFolder folder;
    if (!folder.ok()) {
        state.SkipWithError("could not write the mod archives");
        return;
    }
    xlate::register_config_path(folder.config());
    double scan_seconds = 0;
    double baseline_seconds = 0;
    std::size_t opened = 0;
    for (auto _ : state) {
        // A fresh context each time: the scan refuses ids it has already seen.
        xlate::mods::ModContext context;
        context.register_game(xlate::mods::kModGameId);
        // The scan prints a line per mod; those go to /dev/null, not the report.
        std::fflush(stdout);
        const int saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        auto start = Clock::now();
        const auto failures = context.scan_mod_folder(folder.mods());
        std::fflush(stdout);
        scan_seconds += seconds_since(start);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        close(null);
        opened = context.mod_count();
        if (!failures.empty()) {
            state.SkipWithError("the scan refused a mod");
            return;
        }

        start = Clock::now();
        benchmark::DoNotOptimize(read_manifests(folder.mods()));
        baseline_seconds += seconds_since(start);
    }
    state.counters["mods"] = static_cast<double>(opened);
    state.counters["scan_ms"] = benchmark::Counter(scan_seconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["libzip_ms"] = benchmark::Counter(baseline_seconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["scan_per_libzip"] = baseline_seconds > 0 ? scan_seconds / baseline_seconds : 0;
}
BENCHMARK(BM_ModFolderScan)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
