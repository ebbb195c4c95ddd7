// The free-block bookkeeping behind a Direct3D 12 descriptor heap: best-fit
// allocation of contiguous descriptor runs that merges neighbours on release.
// Plain code, so it runs and is tested on any host. Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace strata {

class D3D12DescriptorBlocks {
public:
    static constexpr uint32_t kFailed = 0xFFFFFFFF;

    // Capacity 0 records no free block, so every allocation fails (a heap
    // that could not be created).
    explicit D3D12DescriptorBlocks(uint32_t capacity);

    // First index of a run of `count` descriptors, or kFailed. Takes the
    // smallest free block that fits, the earliest recorded among equal sizes.
    uint32_t allocate(uint32_t count);
    // Returns a run; a run that is not wholly in use is refused with a
    // message, so a double release cannot hand descriptors out twice.
    void free(uint32_t offset, uint32_t count);

    uint32_t capacity() const { return capacity_; }
    uint32_t freeCount() const;
    // (offset, size) of every free block, by offset.
    std::vector<std::pair<uint32_t, uint32_t>> freeBlocks() const;

private:
    struct OffsetEntry;
    using OffsetMap = std::map<uint32_t, OffsetEntry>;
    using SizeMap = std::multimap<uint32_t, OffsetMap::iterator>;
    struct OffsetEntry {
        uint32_t size = 0;
        SizeMap::iterator bySize;
    };

    void record(uint32_t offset, uint32_t size);
    void erase(OffsetMap::iterator block);

    const uint32_t capacity_;
    mutable std::mutex mutex_;
    // Guarded by mutex_.
    uint32_t freeCount_ = 0;
    OffsetMap byOffset_;
    SizeMap bySize_;
};

// The render-target and depth-stencil descriptors of one framebuffer, taken
// one per attachment, all or none: a framebuffer that lacked one colour
// target would bind every later one a slot too low.
struct D3D12FramebufferDescriptors {
    std::vector<uint32_t> colors;
    uint32_t depth = D3D12DescriptorBlocks::kFailed;
};
// False when a heap is full: everything taken is given back, the framebuffer
// gets no attachments and a message says which heap it was.
bool d3d12TakeFramebufferDescriptors(D3D12DescriptorBlocks& renderTargets, D3D12DescriptorBlocks& depthStencils,
                                     uint32_t colorCount, bool depth, D3D12FramebufferDescriptors& out);

} // namespace strata
