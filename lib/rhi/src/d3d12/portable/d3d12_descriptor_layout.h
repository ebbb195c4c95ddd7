// Where each descriptor of a Direct3D 12 descriptor set lives: which of the
// two shader-visible heaps and which position inside the set's block there.
// Plain code, tested on any host.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "strata/render_descriptors.h"

namespace strata {

enum class D3D12DescriptorHeapKind : uint32_t {
    VIEW,
    SAMPLER,
    // Immutable samplers: static samplers of the pipeline layout, never written.
    NONE,
};

struct D3D12DescriptorSlot {
    RenderDescriptorRangeType type = RenderDescriptorRangeType::NONE;
    D3D12DescriptorHeapKind heap = D3D12DescriptorHeapKind::NONE;
    // Position inside the set's block of that heap.
    uint32_t position = 0;
};

class D3D12DescriptorSetLayout {
public:
    explicit D3D12DescriptorSetLayout(const RenderDescriptorSetDesc& desc);

    // Descriptors the set needs in each heap.
    uint32_t viewCount() const { return viewCount_; }
    uint32_t samplerCount() const { return samplerCount_; }
    uint32_t writableCount() const { return writableCount_; }

    // Unset for indices outside the set, including boundless indices past the
    // descriptors allocated for the range.
    std::optional<D3D12DescriptorSlot> locate(uint32_t descriptorIndex) const;

private:
    // One entry per fixed descriptor; a boundless last range has one entry
    // that stands for all of its descriptors.
    std::vector<RenderDescriptorRangeType> types_;
    std::vector<D3D12DescriptorHeapKind> heaps_;
    std::vector<uint32_t> positions_;
    uint32_t viewCount_ = 0;
    uint32_t samplerCount_ = 0;
    uint32_t writableCount_ = 0;
};

} // namespace strata
