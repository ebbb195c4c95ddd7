// Streaming installation of a 64 MiB archive entry from an ordinary zip into
// the mods folder, set against `unzip -p` of the same entry into a file. Both
// are timed in every iteration, so the ratio comes from one run. The
// installer also flushes its staged file to the device and opens it as a zip
// to read its manifest; unzip does neither. The peak resident growth of the
// installation is reported beside it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "xlate/mods/installer.h"
#include "xlate/runtime.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kEntrySize = 64ull << 20;

// The error_code overload keeps a failed lookup from throwing. Without the fixed path, the shell
// looks for python3 on its PATH.
std::string python() {
    std::error_code ec;
    return fs::exists("/usr/bin/python3", ec) ? "/usr/bin/python3" : "python3";
}

// bundle.zip holding big.xlm, itself a stored zip of a "mod.json" and
// compressible filler, 64 MiB in all.
class BenchBundle {
public:
    BenchBundle() {
        // The process id in the name keeps two runs at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("brx-mod-install-bench-" + std::to_string(getpid()));
        fs::create_directories(dir_ / "app" / "mods");
        const fs::path script = dir_ / "make.py";
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before the command below runs it.
        std::ofstream(script) << "import io, sys, zipfile\n"
                                 "inner = io.BytesIO()\n"
                                 "with zipfile.ZipFile(inner, 'w', zipfile.ZIP_STORED) as z:\n"
                                 "    z.writestr('mod.json', '{\"game_id\": \"virudevevuviv\", \"id\": \"big\", "
                                 "\"display_name\": \"Big\", \"version\": \"1.0.0\", \"authors\": [], "
                                 "\"minimum_xlate_version\": \"0.1.0\"}')\n"
                                 "    z.writestr('filler.bin', bytes((i * 7 + (i >> 9)) & 255 for i in range("
                                 "int(sys.argv[2]))))\n"
                                 "data = inner.getvalue()\n"
                                 "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                 "    z.writestr('big.xlm', data)\n"
                                 "print(len(data))\n";
        // The script gets the bundle's path and the filler's length. The 400 bytes held back leave
        // room for the manifest and the inner zip's own headers, so big.xlm comes out near 64 MiB.
        // Its filler byte is (i * 7 + (i >> 9)) & 255: the 256-byte pattern moves up by one every
        // 512 bytes, so byte 512 is 1 where byte 0 is 0.
        const std::string command = python() + " '" + script.string() + "' '" + bundle().string() + "' " +
                                    std::to_string(kEntrySize - 400) + " > '" + (dir_ / "size").string() + "'";
        ok_ = std::system(command.c_str()) == 0;
    }
    ~BenchBundle() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }
    fs::path app() const { return dir_ / "app"; }
    fs::path bundle() const { return dir_ / "bundle.zip"; }
    fs::path unzipped() const { return dir_ / "unzipped.xlm"; }

private:
    fs::path dir_;
    bool ok_ = false;
};

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads the kernel's high-water mark of resident memory: "VmHWM:  5120 kB" gives 5120, as strtol
// skips the blanks and stops at the unit. Returns 0 where the file or the line does not exist.
long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// On Linux, writing 5 here sets the high-water mark back to the present resident size. Otherwise
// an earlier, higher peak would hide the growth of the next installation.
void reset_peak_resident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ModInstallStreamingAgainstUnzip(benchmark::State& state) {
    // Static, because the library may enter this function several times while it settles the
    // iteration count. The bundle is made once and its folder removed at process exit.
    static const BenchBundle bundle;
    if (!bundle.ok()) {
        state.SkipWithError("the bench bundle could not be made (python3)");
        return;
    }
    xlate::register_config_path(bundle.app());
    const std::string unzip =
        "unzip -p '" + bundle.bundle().string() + "' big.xlm > '" + bundle.unzipped().string() + "'";

    double install_s = 0, unzip_s = 0;
    long peak_growth_kib = 0;
    for (auto _ : state) {
        reset_peak_resident();
        // Has to follow the reset, so that the difference taken after the installation is growth
        // from this point.
        const long before = peak_resident_kib();
        Clock::time_point t = Clock::now();
        xlate::mods::ModInstallation installation;
        xlate::mods::start_mod_installation({bundle.bundle()}, installation);
        const double install = seconds_since(t);
        // The clock is read before this line, so going through /proc is not timed. The largest
        // growth of all iterations is kept.
        peak_growth_kib = std::max(peak_growth_kib, peak_resident_kib() - before);
        if (!installation.errors.empty() || installation.entries.size() != 1) {
            state.SkipWithError(installation.errors.empty() ? "no entry staged" : installation.errors[0].c_str());
            break;
        }
        std::vector<std::string> messages;
        // Cancelling ends the staged installation, outside both timed spans, so each iteration
        // installs the same bundle anew.
        xlate::mods::cancel_mod_installation(installation, messages);

        t = Clock::now();
        // The time of this side includes starting the shell and the unzip process.
        if (std::system(unzip.c_str()) != 0) {
            state.SkipWithError("unzip -p failed");
            break;
        }
        unzip_s += seconds_since(t);

        install_s += install;
        // Only the installation counts as the iteration's time, so the two seconds asked for at
        // registration are seconds of installing; the whole run takes longer. Both sums grow only
        // after both sides succeeded.
        state.SetIterationTime(install);
    }

    const double n = static_cast<double>(state.iterations());
    // After a failure in the first iteration the sums are still 0, and the divisions below must
    // not be reached.
    if (n == 0 || install_s == 0 || unzip_s == 0) {
        return;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kEntrySize));
    state.counters["install_ms"] = install_s * 1e3 / n;
    state.counters["unzip_ms"] = unzip_s * 1e3 / n;
    state.counters["install/unzip"] = install_s / unzip_s;
    state.counters["peak_growth_MiB"] = static_cast<double>(peak_growth_kib) / 1024.0;
    char label[96];
    std::snprintf(label, sizeof label, "install is %.2fx unzip -p, peak resident +%.1f MiB", install_s / unzip_s,
                  static_cast<double>(peak_growth_kib) / 1024.0);
    state.SetLabel(label);
}
BENCHMARK(BM_ModInstallStreamingAgainstUnzip)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
