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

// Makes `target` a duplicate of `fd` that child processes inherit. When the
// two are the same descriptor (open() handed out a closed standard slot),
// dup2 does nothing, so the close-on-exec flag has to be cleared by hand.
bool duplicate_onto(int fd, int target) {
    if (fd == target) {
        const int flags = fcntl(fd, F_GETFD);
        return flags != -1 && fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) != -1;
    }
    while (dup2(fd, target) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Points standard output and standard error at an open descriptor.
bool adopt_as_std_streams(int fd) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (!duplicate_onto(fd, STDERR_FILENO) || !duplicate_onto(fd, STDOUT_FILENO)) {
        return false;
    }
    // The C streams may have been marked broken while their descriptor was closed.
    std::clearerr(stdout);
    std::clearerr(stderr);
    return true;
}

// Opens `path` and points both streams at it; the descriptor itself is
// closed afterwards unless it already is one of the two streams.
bool adopt_path(const char* path, int flags) {
    const int fd = open(path, flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool ok = adopt_as_std_streams(fd);
    if (fd != STDOUT_FILENO && fd != STDERR_FILENO) {
        close(fd);
    }
    return ok;
}
} // namespace

bool std_streams_missing() {
    return !fd_valid(STDOUT_FILENO) && !fd_valid(STDERR_FILENO);
}

bool open_console() {
    return adopt_path("/dev/tty", O_WRONLY);
}

bool redirect_std_streams(const std::filesystem::path& path) {
    return adopt_path(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
}

void raise_timer_resolution() {
    // The Linux scheduler already sleeps with sub-millisecond granularity.
}

} // namespace platform
