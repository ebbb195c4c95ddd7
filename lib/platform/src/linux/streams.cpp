#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
bool fd_valid(int fd) {
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Points standard output and standard error at an open descriptor.
bool adopt_as_std_streams(int fd) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (dup2(fd, STDERR_FILENO) < 0 || dup2(fd, STDOUT_FILENO) < 0) {
        return false;
    }
    // The C streams may have been marked broken while their descriptor was closed.
    std::clearerr(stdout);
    std::clearerr(stderr);
    return true;
}
} // namespace

bool std_streams_missing() {
    return !fd_valid(STDOUT_FILENO) && !fd_valid(STDERR_FILENO);
}

bool open_console() {
    const int fd = open("/dev/tty", O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = adopt_as_std_streams(fd);
    close(fd);
    return ok;
}

bool redirect_std_streams(const std::filesystem::path& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // While stdout and stderr are closed, open() may hand out 1 or 2 itself.
    const bool ok = adopt_as_std_streams(fd);
    if (fd != STDOUT_FILENO && fd != STDERR_FILENO) {
        close(fd);
    }
    return ok;
}

void raise_timer_resolution() {
    // The Linux scheduler already sleeps with sub-millisecond granularity.
}

} // namespace platform
