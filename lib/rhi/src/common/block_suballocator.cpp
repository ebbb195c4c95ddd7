/*
 * Hands out offsets inside a block of fixed size and does the bookkeeping only, touching no
 * memory. Best fit keeps each free range in two maps, by offset for merging and by size for
 * searching, which must change together through insertFree and eraseFree. Linear keeps just an end
 * mark that allocations push up.
 */
#include "common/block_suballocator.h"

namespace strata {

namespace {

uint64_t alignUp(uint64_t value, uint64_t alignment) {
    // Works only for powers of two: 300 aligned to 256 gives 555 with the low 8 bits cleared, 512.
    // Near the top of the range the sum wraps to a small value, which callers detect as a start
    // below their input.
    return (value + alignment - 1) & ~(alignment - 1);
}

} // namespace

BlockSuballocator::BlockSuballocator(uint64_t size, SuballocationAlgorithm algorithm)
    : size_(size), algorithm_(algorithm) {
    if (algorithm_ == SuballocationAlgorithm::BEST_FIT && size_ > 0) {
        insertFree(0, size_);
    }
}

std::optional<uint64_t> BlockSuballocator::allocate(uint64_t size, uint64_t alignment) {
    if (size == 0 || size > size_ - used_) {
        return std::nullopt;
    }
    if (alignment == 0) {
        alignment = 1;
    }
    std::optional<uint64_t> offset = algorithm_ == SuballocationAlgorithm::LINEAR ? allocateLinear(size, alignment)
                                                                                  : allocateBestFit(size, alignment);
    if (offset) {
        allocations_.emplace(*offset, size);
        used_ += size;
    }
    return offset;
}

std::optional<uint64_t> BlockSuballocator::allocateBestFit(uint64_t size, uint64_t alignment) {
    // Candidates from the smallest range that could hold the size; alignment
    // padding may push a candidate past its end, so keep looking upwards.
    for (auto it = freeBySize_.lower_bound(size); it != freeBySize_.end(); ++it) {
        const uint64_t rangeOffset = it->second;
        const uint64_t rangeSize = it->first;
        const uint64_t start = alignUp(rangeOffset, alignment);
        // The search begins at size, so rangeSize - size cannot wrap. For 128 bytes aligned to 256
        // in a 300-byte range at 100, start is 256 and the padding 156 fits within 172; 100 to 256
        // and 384 to 400 stay free.
        if (start < rangeOffset || start - rangeOffset > rangeSize - size) {
            continue;
        }
        // Must precede the inserts, because the leading remainder reuses this offset as its key
        // and emplace would not replace the old entry.
        eraseFree(freeByOffset_.find(rangeOffset));
        if (start > rangeOffset) {
            insertFree(rangeOffset, start - rangeOffset);
        }
        const uint64_t end = start + size;
        if (end < rangeOffset + rangeSize) {
            insertFree(end, rangeOffset + rangeSize - end);
        }
        return start;
    }
    return std::nullopt;
}

std::optional<uint64_t> BlockSuballocator::allocateLinear(uint64_t size, uint64_t alignment) {
    const uint64_t start = alignUp(linearEnd_, alignment);
    if (start < linearEnd_ || start > size_ || size_ - start < size) {
        return std::nullopt;
    }
    linearEnd_ = start + size;
    return start;
}

bool BlockSuballocator::free(uint64_t offset) {
    auto it = allocations_.find(offset);
    if (it == allocations_.end()) {
        return false;
    }
    const uint64_t size = it->second;
    allocations_.erase(it);
    used_ -= size;
    if (algorithm_ == SuballocationAlgorithm::LINEAR) {
        // The mark drops to the end of the highest live allocation, so a gap below it is not
        // reused until everything above is freed.
        linearEnd_ = allocations_.empty() ? 0 : allocations_.rbegin()->first + allocations_.rbegin()->second;
        return true;
    }
    uint64_t start = offset;
    uint64_t end = offset + size;
    auto next = freeByOffset_.lower_bound(offset);
    if (next != freeByOffset_.end() && next->first == end) {
        end += next->second;
        // Step past the merged range before erasing it, so next stays valid for the lookup of the
        // previous range.
        next = std::next(next);
        eraseFree(std::prev(next));
    }
    if (next != freeByOffset_.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == start) {
            start = previous->first;
            eraseFree(previous);
        }
    }
    insertFree(start, end - start);
    return true;
}

void BlockSuballocator::insertFree(uint64_t offset, uint64_t size) {
    freeByOffset_.emplace(offset, size);
    freeBySize_.emplace(size, offset);
}

void BlockSuballocator::eraseFree(std::map<uint64_t, uint64_t>::iterator it) {
    auto [first, last] = freeBySize_.equal_range(it->second);
    for (auto bySize = first; bySize != last; ++bySize) {
        // Ranges of equal size share a key, so the offset picks the right entry.
        if (bySize->second == it->first) {
            freeBySize_.erase(bySize);
            break;
        }
    }
    freeByOffset_.erase(it);
}

} // namespace strata
