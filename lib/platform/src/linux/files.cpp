#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
std::string host_error(const char* step, const std::filesystem::path& path, int code) {
    return std::string(step) + " \"" + path.string() + "\": " + std::strerror(code);
}
} // namespace

bool write_file_synced(const std::filesystem::path& path, const void* data, std::size_t size, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = host_error("open", path, errno);
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = host_error("write", path, errno);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        error = host_error("fsync", path, errno);
        ::close(fd);
        return false;
    }
    // A close error can still report a failed delayed write (NFS and the like).
    if (::close(fd) != 0) {
        error = host_error("close", path, errno);
        return false;
    }
    return true;
}

bool sync_folder(const std::filesystem::path& folder, std::string& error) {
    const std::filesystem::path target = folder.empty() ? std::filesystem::path(".") : folder;
    const int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = host_error("open folder", target, errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) {
        error = host_error("fsync folder", target, errno);
    }
    ::close(fd);
    return ok;
}

} // namespace platform
