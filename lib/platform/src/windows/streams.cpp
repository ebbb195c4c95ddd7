#include "platform/platform.h"
#include "windows_text.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <timeapi.h>

namespace platform {

namespace {
bool handle_missing(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

// A process started without standard handles has C streams without
// descriptors: reopening on "NUL" gives the stream one, which then becomes
// a duplicate of `fd`.
bool point_stream_at(FILE* stream, DWORD which, int fd) {
    std::fflush(stream);
    if (std::freopen("NUL", "w", stream) == nullptr) {
        return false;
    }
    const int stream_fd = _fileno(stream);
    if (stream_fd < 0 || _dup2(fd, stream_fd) != 0) {
        return false;
    }
    // Keep the process's own handle in step, for code that writes through it.
    SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(stream_fd)));
    return true;
}
} // namespace

bool std_streams_missing() {
    return handle_missing(STD_OUTPUT_HANDLE) && handle_missing(STD_ERROR_HANDLE);
}

bool open_console() {
    if (!AllocConsole()) {
        return false;
    }
    const bool out = std::freopen("CONOUT$", "w", stdout) != nullptr;
    const bool err = std::freopen("CONOUT$", "w", stderr) != nullptr;
    return out && err;
}

bool redirect_std_streams(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY);
    if (fd == -1) {
        CloseHandle(file);
        return false;
    }
    const bool err = point_stream_at(stderr, STD_ERROR_HANDLE, fd);
    const bool out = point_stream_at(stdout, STD_OUTPUT_HANDLE, fd);
    // Closes the file handle too; the two duplicates keep the file open.
    _close(fd);
    return err && out;
}

void raise_timer_resolution() {
    timeBeginPeriod(1);
}

} // namespace platform
