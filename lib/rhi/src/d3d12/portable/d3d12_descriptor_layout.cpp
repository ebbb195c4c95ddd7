/*
 * Numbers the descriptors of a set in range order and gives each one a heap and a position in the
 * set's block of that heap. The constructor fills three parallel vectors while counting views and
 * samplers separately, and locate reads them back by descriptor index. A boundless last range is
 * stored as a single entry, from which locate computes the positions of the rest.
 */
#include "d3d12/portable/d3d12_descriptor_layout.h"

#include <algorithm>

#include "common/resource_rules.h"

namespace strata {

D3D12DescriptorSetLayout::D3D12DescriptorSetLayout(const RenderDescriptorSetDesc& desc) {
    const uint32_t rangeCount = desc.descriptorRanges ? desc.descriptorRangesCount : 0;
    const bool boundless = desc.lastRangeIsBoundless && rangeCount > 0;
    const uint32_t fixedCount = boundless ? rangeCount - 1 : rangeCount;

    auto heapOf = [](const RenderDescriptorRange& range) {
        if (range.type != RenderDescriptorRangeType::SAMPLER) {
            return D3D12DescriptorHeapKind::VIEW;
        }
        return range.immutableSampler ? D3D12DescriptorHeapKind::NONE : D3D12DescriptorHeapKind::SAMPLER;
    };
    auto take = [&](D3D12DescriptorHeapKind heap, uint32_t count) {
        uint32_t* counter = heap == D3D12DescriptorHeapKind::VIEW      ? &viewCount_
                            : heap == D3D12DescriptorHeapKind::SAMPLER ? &samplerCount_
                                                                       : nullptr;
        // Immutable samplers take no heap space, so neither counter moves and their position is 0.
        if (!counter) {
            return D3D12DescriptorSlot{}.position;
        }
        const uint32_t position = *counter;
        *counter += count;
        return position;
    };

    for (uint32_t i = 0; i < fixedCount; i++) {
        const RenderDescriptorRange& range = desc.descriptorRanges[i];
        const D3D12DescriptorHeapKind heap = heapOf(range);
        for (uint32_t d = 0; d < range.count; d++) {
            types_.push_back(range.type);
            heaps_.push_back(heap);
            positions_.push_back(take(heap, 1));
        }
    }
    if (boundless) {
        const RenderDescriptorRange& range = desc.descriptorRanges[rangeCount - 1];
        const D3D12DescriptorHeapKind heap = heapOf(range);
        types_.push_back(range.type);
        heaps_.push_back(heap);
        // The whole range is reserved at once and the entry holds its first position. The
        // reservation is the smaller of the set's boundless size and the range's own count.
        positions_.push_back(take(heap, std::min(desc.boundlessRangeSize, range.count)));
    }
    RenderDescriptorSetDesc bounded = desc;
    // A null range pointer counts as no ranges here too, matching the count used above.
    bounded.descriptorRangesCount = rangeCount;
    writableCount_ = writableDescriptorCount(bounded);
}

std::optional<D3D12DescriptorSlot> D3D12DescriptorSetLayout::locate(uint32_t descriptorIndex) const {
    if (descriptorIndex >= writableCount_ || types_.empty()) {
        return std::nullopt;
    }
    // Indices past the last entry fall into the boundless range. With two fixed views and a
    // boundless view range of 100, index 5 clamps to entry 2, whose position is 2, and gives 2 +
    // (5 - 2) = 5.
    const uint32_t entry = std::min<uint32_t>(descriptorIndex, uint32_t(types_.size() - 1));
    return D3D12DescriptorSlot{types_[entry], heaps_[entry], positions_[entry] + (descriptorIndex - entry)};
}

} // namespace strata
