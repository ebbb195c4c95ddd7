// A Direct3D 12 descriptor set: one block in the device's shader-visible view
// heap and one in its sampler heap, so binding hands out the blocks' GPU
// handles without copying descriptors.
#pragma once

#include "d3d12/d3d12_api.h"
#include "d3d12/portable/d3d12_descriptor_layout.h"
#include "strata/render_interface.h"

namespace strata {

class D3D12Device;

class D3D12DescriptorSet : public RenderDescriptorSet {
  public:
    static constexpr uint32_t kNoBlock = 0xFFFFFFFF;

    D3D12DescriptorSet(D3D12Device* device, const RenderDescriptorSetDesc& desc);
    ~D3D12DescriptorSet() override;

    void setBuffer(uint32_t descriptorIndex, const RenderBuffer* buffer, uint64_t bufferSize,
                   const RenderBufferStructuredView* structuredView,
                   const RenderBufferFormattedView* formattedView) override;
    void setTexture(uint32_t descriptorIndex, const RenderTexture* texture, RenderTextureLayout textureLayout,
                    const RenderTextureView* textureView) override;
    void setSampler(uint32_t descriptorIndex, const RenderSampler* sampler) override;
    void setAccelerationStructure(uint32_t descriptorIndex,
                                  const RenderAccelerationStructure* accelerationStructure) override;

    // kNoBlock when the set needs no such block or its allocation failed.
    uint32_t viewBlockOffset() const { return viewOffset_; }
    uint32_t samplerBlockOffset() const { return samplerOffset_; }

  private:
    // The heap handle of the descriptor, or nothing (printed when the index
    // is outside the set) when it cannot be written in that heap.
    bool handleOf(uint32_t descriptorIndex, D3D12DescriptorHeapKind heap, D3D12DescriptorSlot* slot,
                  D3D12_CPU_DESCRIPTOR_HANDLE* handle) const;

    D3D12Device* device_;
    uint32_t viewOffset_ = kNoBlock;
    uint32_t viewSize_ = 0;
    uint32_t samplerOffset_ = kNoBlock;
    uint32_t samplerSize_ = 0;
    D3D12DescriptorSetLayout layout_;
};

} // namespace strata
