#include "platform/platform.h"
#include "windows_text.h"

#include <cstdint>
#include <cstring>
#include <vector>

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

bool write_code(void* code, const void* bytes, std::size_t size) {
    if (size == 0) {
        return true;
    }
    // Page by page: VirtualProtect gives back the former protection of the
    // first page of a range only.
    const std::size_t page = page_size();
    const auto first = reinterpret_cast<std::uintptr_t>(code) & ~(page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(code) + size - 1) & ~(page - 1);
    std::vector<DWORD> former((last - first) / page + 1, 0);
    const auto page_at = [&](std::size_t i) { return reinterpret_cast<void*>(first + i * page); };
    const auto restore = [&](std::size_t count) {
        bool restored = true;
        for (std::size_t i = 0; i < count; ++i) {
            DWORD ignored = 0;
            restored = VirtualProtect(page_at(i), page, former[i], &ignored) != 0 && restored;
        }
        return restored;
    };
    for (std::size_t i = 0; i < former.size(); ++i) {
        if (VirtualProtect(page_at(i), page, PAGE_EXECUTE_READWRITE, &former[i]) == 0) {
            restore(i);
            return false;
        }
    }
    std::memcpy(code, bytes, size);
    const bool restored = restore(former.size());
    return FlushInstructionCache(GetCurrentProcess(), code, size) != 0 && restored;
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
