#include "platform/platform.h"

#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void* reserve_address_space(std::size_t size) {
    // MAP_NORESERVE keeps a 4 GiB reservation from counting against overcommit.
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

bool protect_read_write(void* addr, std::size_t size) {
    return mprotect(addr, size, PROT_READ | PROT_WRITE) == 0;
}

bool protect_read_execute(void* addr, std::size_t size) {
    return mprotect(addr, size, PROT_READ | PROT_EXEC) == 0;
}

bool release_address_space(void* addr, std::size_t size) {
    return munmap(addr, size) == 0;
}

std::size_t page_size() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace platform
