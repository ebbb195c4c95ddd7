#include "platform/platform.h"
#include "windows_text.h"

namespace platform {

void* reserve_address_space(std::size_t size) {
    // Reserved only: no commit charge until a window is made read-write.
    return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
}

bool protect_read_write(void* addr, std::size_t size) {
    // Reserved pages cannot change protection before they are committed;
    // the protect step also covers pages that were committed already.
    if (VirtualAlloc(addr, size, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        return false;
    }
    DWORD previous = 0;
    return VirtualProtect(addr, size, PAGE_READWRITE, &previous) != 0;
}

bool protect_read_execute(void* addr, std::size_t size) {
    DWORD previous = 0;
    if (VirtualProtect(addr, size, PAGE_EXECUTE_READ, &previous) == 0) {
        return false;
    }
    // Code written through the data view is fetched fresh.
    return FlushInstructionCache(GetCurrentProcess(), addr, size) != 0;
}

bool release_address_space(void* addr, std::size_t /*size*/) {
    // MEM_RELEASE frees the whole reservation and demands a size of 0.
    return VirtualFree(addr, 0, MEM_RELEASE) != 0;
}

std::size_t page_size() {
    static const std::size_t size = [] {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
}

} // namespace platform
