#include "platform/platform.h"

#include "../common/bounded_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

std::string host_error(const char* step, const std::filesystem::path& path, int code) {
    return std::string(step) + " \"" + path.string() + "\": " + std::strerror(code);
}

// Reasons that say nothing about the file itself, so they may pass.
FileReadStatus failure_status(int code) {
    switch (code) {
        case EMFILE:
        case ENFILE:
        case ENOMEM:
        case EIO:
        case EINTR:
            return FileReadStatus::Unavailable;
        default:
            return FileReadStatus::Failed;
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

// Opens and checks a regular file within the limit, then lets `run` read it
// through the descriptor with its size as it was at the open.
FileReadStatus files::read_regular(const std::filesystem::path& path, std::size_t limit, std::string& error,
                                   const files::ReadRun& run) {
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a
    // writer; for a regular file it changes nothing.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR) {
            return FileReadStatus::Missing;
        }
        error = host_error("open", path, code);
        return failure_status(code);
    }
    // Checked on the open descriptor, so nothing can swap the file in between.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        const int code = errno;
        error = host_error("stat", path, code);
        return failure_status(code);
    }
    if (!S_ISREG(st.st_mode)) {
        return FileReadStatus::NotRegular;
    }
    const auto known = static_cast<std::uintmax_t>(st.st_size);
    if (known > limit) {
        return FileReadStatus::TooLarge;
    }
    return run(known, [&](std::uint8_t* into, std::size_t size, std::size_t& got, FileReadStatus& failure) {
        while (true) {
            const ssize_t n = ::read(fd.get(), into, size);
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                return true;
            }
            const int code = errno;
            if (code != EINTR) {
                error = host_error("read", path, code);
                failure = failure_status(code);
                return false;
            }
        }
    });
}

void NewFile::close() {
    if (handle_ != -1) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

bool NewFile::create(const std::filesystem::path& path, std::string& error) {
    close();
    path_ = path;
    // unlink removes a link itself, never what it points to.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = host_error("remove", path, errno);
        return false;
    }
    // O_EXCL fails on anything that appeared meanwhile, a link included.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = host_error("create", path, errno);
        return false;
    }
    handle_ = fd;
    return true;
}

bool NewFile::write(const void* data, std::size_t size, std::string& error) {
    if (handle_ == -1) {
        error = "write \"" + path_.string() + "\": the file is not open";
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(static_cast<int>(handle_), bytes + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = host_error("write", path_, errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool NewFile::finish(std::string& error) {
    if (handle_ == -1) {
        error = "flush \"" + path_.string() + "\": the file is not open";
        return false;
    }
    const int fd = static_cast<int>(std::exchange(handle_, -1));
    if (::fsync(fd) != 0) {
        error = host_error("fsync", path_, errno);
        ::close(fd);
        return false;
    }
    // A close error can still report a failed delayed write (NFS and the like).
    if (::close(fd) != 0) {
        error = host_error("close", path_, errno);
        return false;
    }
    return true;
}

bool sync_folder(const std::filesystem::path& folder, std::string& error) {
    const std::filesystem::path target = folder.empty() ? std::filesystem::path(".") : folder;
    const Descriptor fd(::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        error = host_error("open folder", target, errno);
        return false;
    }
    if (::fsync(fd.get()) != 0) {
        error = host_error("fsync folder", target, errno);
        return false;
    }
    return true;
}

RenameStatus rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return RenameStatus::Ok;
    }
    int code = errno;
    // File systems without the flag: a new link fails on an existing name just as well.
    if (code == EINVAL || code == ENOSYS) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return RenameStatus::Ok;
        }
        code = errno;
    }
    if (code == EEXIST) {
        return RenameStatus::TargetExists;
    }
    error = host_error("rename", from, code) + " (to \"" + to.string() + "\")";
    return RenameStatus::Failed;
}

} // namespace platform
