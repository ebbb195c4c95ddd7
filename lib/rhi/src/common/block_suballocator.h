// Places ranges inside one memory block of fixed size. Both memory allocators
// keep one per block; it knows nothing about the API that owns the memory.
// Not thread-safe: the owning block list locks around it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace strata {

enum class SuballocationAlgorithm : uint32_t {
    // Smallest free range that fits; neighbours merge on release.
    BEST_FIT,
    // Ranges are placed one after another. Releasing the last ones moves the
    // end back, and an emptied block starts again from offset 0; space freed
    // in the middle returns only then.
    LINEAR,
};

class BlockSuballocator {
public:
    BlockSuballocator(uint64_t size, SuballocationAlgorithm algorithm);

    // Offset of a new range of `size` bytes at a multiple of `alignment` (a
    // power of two), or nothing when it does not fit. Zero sizes never fit.
    std::optional<uint64_t> allocate(uint64_t size, uint64_t alignment);
    // Releases the range that starts at `offset`. False when no range starts there.
    bool free(uint64_t offset);

    uint64_t size() const { return size_; }
    uint64_t usedBytes() const { return used_; }
    uint32_t allocationCount() const { return uint32_t(allocations_.size()); }
    bool empty() const { return allocations_.empty(); }

private:
    std::optional<uint64_t> allocateBestFit(uint64_t size, uint64_t alignment);
    std::optional<uint64_t> allocateLinear(uint64_t size, uint64_t alignment);
    void insertFree(uint64_t offset, uint64_t size);
    void eraseFree(std::map<uint64_t, uint64_t>::iterator it);

    uint64_t size_;
    SuballocationAlgorithm algorithm_;
    uint64_t used_ = 0;
    // Live ranges: offset -> size.
    std::map<uint64_t, uint64_t> allocations_;
    // Best fit: free ranges by offset and by size.
    std::map<uint64_t, uint64_t> freeByOffset_;
    std::multimap<uint64_t, uint64_t> freeBySize_;
    // Linear: first byte after the last live range.
    uint64_t linearEnd_ = 0;
};

} // namespace strata
