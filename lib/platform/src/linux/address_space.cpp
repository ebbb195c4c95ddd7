/*
 * Reserves address space, switches its page protections and patches code in place. A reservation
 * starts without access and is opened by the protect functions before use. write_code works on
 * pages in whatever state they are: it records each page's protection, makes the range writable,
 * copies, and puts every page back.
 */
#include "platform/platform.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

void* reserve_address_space(std::size_t size) {
    // MAP_NORESERVE keeps a 4 GiB reservation from counting against overcommit.
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null; callers get null instead.
    return p == MAP_FAILED ? nullptr : p;
}

// mprotect needs `addr` on a page boundary and affects whole pages, so a size inside a page covers
// all of it.
bool protect_read_write(void* addr, std::size_t size) {
    return mprotect(addr, size, PROT_READ | PROT_WRITE) == 0;
}

bool protect_read_execute(void* addr, std::size_t size) {
    return mprotect(addr, size, PROT_READ | PROT_EXEC) == 0;
}

bool release_address_space(void* addr, std::size_t size) {
    return munmap(addr, size) == 0;
}

namespace {

// The protection of every page in [first, last], read from /proc/self/maps
// in one pass; false when a page lies in no mapping.
bool read_protections(std::uintptr_t first, std::uintptr_t last, std::size_t page, std::vector<int>& out) {
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr) {
        return false;
    }
    // -1 marks a page not yet found in a mapping; no real protection is negative.
    out.assign((last - first) / page + 1, -1);
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %4s", &start, &end, perms) != 3) {
            continue;
        }
        const int prot =
            (perms[0] == 'r' ? PROT_READ : 0) | (perms[1] == 'w' ? PROT_WRITE : 0) | (perms[2] == 'x' ? PROT_EXEC : 0);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::uintptr_t at = first + i * page;
            // The end address in the maps file is exclusive.
            if (at >= start && at < end) {
                out[i] = prot;
            }
        }
    }
    std::fclose(maps);
    for (const int prot : out) {
        if (prot < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

// False can also come after the copy, when a page's former protection could not be restored.
bool write_code(void* code, const void* bytes, std::size_t size) {
    if (size == 0) {
        return true;
    }
    const std::size_t page = page_size();
    const auto first = reinterpret_cast<std::uintptr_t>(code) & ~(page - 1);
    // The last byte decides the last page: with 4096-byte pages, 4 bytes at 0x1ffe end at 0x2001,
    // so first is 0x1000, last 0x2000 and two pages are opened.
    const auto last = (reinterpret_cast<std::uintptr_t>(code) + size - 1) & ~(page - 1);
    std::vector<int> former;
    if (!read_protections(first, last, page, former)) {
        return false;
    }
    const std::size_t span = last - first + page;
    // Execute stays on during the copy, so code running from the same pages does not fault.
    if (mprotect(reinterpret_cast<void*>(first), span, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) {
        return false;
    }
    std::memcpy(code, bytes, size);
    bool restored = true;
    for (std::size_t i = 0; i < former.size(); ++i) {
        // mprotect stands left of the &&, so the remaining pages are restored even after one
        // fails.
        restored = mprotect(reinterpret_cast<void*>(first + i * page), page, former[i]) == 0 && restored;
    }
    return restored;
}

std::size_t page_size() {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace platform
