/*
 * Maps a regular file read-only through open, fstat and mmap; the failure paths after opening hand
 * their descriptor back through close.
 */
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "textures/mapped_file.h"

namespace Glint {

bool MappedFile::open(const std::filesystem::path& path) {
    // A reused object lets go of its previous mapping first, or its view and descriptor would be
    // overwritten and leak.
    close();
    file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        std::fprintf(stderr, "open for %s failed with error %d.\n", path.c_str(), errno);
        file = -1;
        return false;
    }
    struct stat status {};
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        std::fprintf(stderr, "fstat failed with error %d.\n", errno);
        close();
        return false;
    }
    void* mapped = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_SHARED, file, 0);
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "mmap failed with error %d.\n", errno);
        close();
        return false;
    }
    view = static_cast<const uint8_t*>(mapped);
    fileSize = uint64_t(status.st_size);
    return true;
}

void MappedFile::close() {
    // After a failed open the view is still null, so only the descriptor is released.
    if (view != nullptr) {
        ::munmap(const_cast<uint8_t*>(view), size_t(fileSize));
        view = nullptr;
    }
    fileSize = 0;
    // Zero is a valid descriptor; only a negative one means closed.
    if (file >= 0) {
        ::close(file);
        file = -1;
    }
}

} // namespace Glint
