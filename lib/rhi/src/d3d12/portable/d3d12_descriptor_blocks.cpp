/*
 * Hands out contiguous runs of descriptor indices and takes them back, keeping the free space in
 * two maps: by size to find the best fit and by offset to find neighbours. Each free block has one
 * entry in both maps, linked by iterators, so record and erase always change the two together and,
 * outside the constructor, run with the mutex held. The framebuffer helper draws single
 * descriptors from two such heaps and gives them back when either runs out.
 */
#include "d3d12/portable/d3d12_descriptor_blocks.h"

#include <cstdio>

namespace strata {

D3D12DescriptorBlocks::D3D12DescriptorBlocks(uint32_t capacity) : capacity_(capacity) {
    if (capacity_ > 0) {
        record(0, capacity_);
        freeCount_ = capacity_;
    }
}

void D3D12DescriptorBlocks::record(uint32_t offset, uint32_t size) {
    auto [block, inserted] = byOffset_.emplace(offset, OffsetEntry{size, {}});
    // Equal sizes keep the order they were recorded in.
    block->second.bySize = bySize_.emplace_hint(bySize_.upper_bound(size), size, block);
}

// The size entry has to go first, because the iterator that finds it is stored in the offset
// entry.
void D3D12DescriptorBlocks::erase(OffsetMap::iterator block) {
    bySize_.erase(block->second.bySize);
    byOffset_.erase(block);
}

uint32_t D3D12DescriptorBlocks::allocate(uint32_t count) {
    std::lock_guard lock(mutex_);
    if (count == 0 || freeCount_ < count) {
        return kFailed;
    }
    auto fit = bySize_.lower_bound(count);
    if (fit == bySize_.end()) {
        return kFailed;
    }
    const uint32_t offset = fit->second->first;
    const uint32_t size = fit->first;
    erase(fit->second);
    // The run comes off the front of the block, so the remainder stays one block: taking 3 from
    // (8, 10) returns 8 and records (11, 7).
    if (size > count) {
        record(offset + count, size - count);
    }
    freeCount_ -= count;
    return offset;
}

void D3D12DescriptorBlocks::free(uint32_t offset, uint32_t count) {
    std::lock_guard lock(mutex_);
    if (count == 0) {
        return;
    }
    uint32_t begin = offset;
    uint32_t end = offset + count;
    // The last free block that starts at or below the offset, and the first one above it. Free
    // blocks never overlap, so these two neighbours are enough for both the checks and the merge.
    auto after = byOffset_.upper_bound(offset);
    auto before = after == byOffset_.begin() ? byOffset_.end() : std::prev(after);
    // The sum wraps for a huge count, which leaves end below begin.
    const bool outside = end < begin || end > capacity_;
    const bool overlapsBefore = before != byOffset_.end() && before->first + before->second.size > begin;
    const bool overlapsAfter = after != byOffset_.end() && after->first < end;
    if (outside || overlapsBefore || overlapsAfter) {
        std::fprintf(stderr, "Descriptors %u to %u are not in use and were not freed.\n", offset, offset + count - 1);
        return;
    }
    freeCount_ += count;
    // With (0, 4) and (6, 2) free, releasing (4, 2) absorbs both sides and records (0, 8). Free
    // blocks therefore never touch each other.
    if (before != byOffset_.end() && before->first + before->second.size == begin) {
        begin = before->first;
        erase(before);
    }
    if (after != byOffset_.end() && after->first == end) {
        end += after->second.size;
        erase(after);
    }
    record(begin, end - begin);
}

uint32_t D3D12DescriptorBlocks::freeCount() const {
    std::lock_guard lock(mutex_);
    return freeCount_;
}

std::vector<std::pair<uint32_t, uint32_t>> D3D12DescriptorBlocks::freeBlocks() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<uint32_t, uint32_t>> blocks;
    for (const auto& [offset, entry] : byOffset_) {
        blocks.emplace_back(offset, entry.size);
    }
    return blocks;
}

bool d3d12TakeFramebufferDescriptors(D3D12DescriptorBlocks& renderTargets, D3D12DescriptorBlocks& depthStencils,
                                     uint32_t colorCount, bool depth, D3D12FramebufferDescriptors& out) {
    out = {};
    const char* fullHeap = nullptr;
    for (uint32_t i = 0; i < colorCount && fullHeap == nullptr; i++) {
        const uint32_t index = renderTargets.allocate(1);
        if (index == D3D12DescriptorBlocks::kFailed) {
            fullHeap = "render-target";
        } else {
            out.colors.push_back(index);
        }
    }
    if (depth && fullHeap == nullptr) {
        out.depth = depthStencils.allocate(1);
        if (out.depth == D3D12DescriptorBlocks::kFailed) {
            fullHeap = "depth-stencil";
        }
    }
    if (fullHeap == nullptr) {
        return true;
    }
    // Depth is taken last, so a failure at any point leaves only colours to give back.
    for (uint32_t index : out.colors) {
        renderTargets.free(index, 1);
    }
    out = {};
    std::fprintf(stderr, "createFramebuffer: the %s view heap is full; the framebuffer has no attachments.\n",
                 fullHeap);
    return false;
}

} // namespace strata
