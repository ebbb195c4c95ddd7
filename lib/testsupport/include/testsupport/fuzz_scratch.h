// A scratch folder for a fuzz target whose reader takes a path: one per
// process, made at the first call. libFuzzer ends a crashing run with _Exit,
// past every destructor and atexit handler, so a watcher process forked here
// removes the folder once this process is gone, however it ended. Call it
// first from LLVMFuzzerInitialize, before libFuzzer starts its threads.
// Header-only: the fuzz targets are built by clang from sources alone.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace xlate::test {

inline const std::filesystem::path& fuzz_scratch_dir(const std::string& what) {
    static const std::filesystem::path dir = [&what] {
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("brx-fuzz-" + what + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(made);
        std::filesystem::create_directories(made);
        int alive[2];
        if (::pipe2(alive, O_CLOEXEC) != 0) {
            std::abort();
        }
        const pid_t watcher = ::fork();
        if (watcher < 0) {
            std::abort();
        }
        if (watcher == 0) {
            // Reads end-of-file once every copy of the write end is closed:
            // when the fuzz target has ended.
            ::close(alive[1]);
            char byte;
            while (::read(alive[0], &byte, 1) > 0) {
            }
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
            ::_exit(0);
        }
        ::close(alive[0]);
        return made;
    }();
    return dir;
}

// Removes everything inside the folder, so each input starts from nothing.
inline void empty_fuzz_scratch_dir(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::filesystem::remove_all(entry.path());
    }
}

} // namespace xlate::test
