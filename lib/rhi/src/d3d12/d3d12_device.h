// The Direct3D 12 render device: the ID3D12Device8 on the chosen adapter, its
// memory allocator and what the adapter can do.
#pragma once

#include <memory>
#include <string_view>

#include "d3d12/d3d12_api.h"
#include "d3d12/d3d12_descriptor_heap.h"
#include "d3d12/d3d12_memory.h"
#include "strata/render_interface.h"

namespace strata {

class D3D12Interface;
class D3D12PipelineLayout;
// Only declared here, yet held by a unique_ptr below, so the destructor has to be defined where
// the full type is visible, as the source file does.
class D3D12Pool;

// Owns the device, the adapter reference, the allocator and the four descriptor heaps that
// descriptor sets and views draw from. The objects it creates receive a raw pointer to it, and a
// descriptor set uses that pointer in its destructor, so the device has to outlive them.
class D3D12Device : public RenderDevice {
public:
    // `owner` supplies the adapter factory and is kept as a raw pointer. Check device()
    // afterwards, because failure is reported only by its being null.
    D3D12Device(D3D12Interface* owner, std::string_view preferredDeviceName);
    ~D3D12Device() override;

    // Needs a successfully constructed device, since the set allocates from the heaps at once.
    std::unique_ptr<RenderDescriptorSet> createDescriptorSet(const RenderDescriptorSetDesc& desc) override;
    std::unique_ptr<RenderSampler> createSampler(const RenderSamplerDesc& desc) override;
    std::unique_ptr<RenderCommandQueue> createCommandQueue(RenderCommandListType type) override;
    std::unique_ptr<RenderBuffer> createBuffer(const RenderBufferDesc& desc) override;
    std::unique_ptr<RenderTexture> createTexture(const RenderTextureDesc& desc) override;
    std::unique_ptr<RenderPool> createPool(const RenderPoolDesc& desc) override;
    std::unique_ptr<RenderCommandFence> createCommandFence() override;
    std::unique_ptr<RenderCommandSemaphore> createCommandSemaphore() override;
    std::unique_ptr<RenderFramebuffer> createFramebuffer(const RenderFramebufferDesc& desc) override;
    std::unique_ptr<RenderQueryPool> createQueryPool(uint32_t queryCount) override;
    std::unique_ptr<RenderPipelineLayout> createPipelineLayout(const RenderPipelineLayoutDesc& desc) override;
    std::unique_ptr<RenderShader> createShader(const void* data, uint64_t size, const char* entryPointName,
                                               RenderShaderFormat format) override;
    std::unique_ptr<RenderPipeline> createComputePipeline(const RenderComputePipelineDesc& desc) override;
    std::unique_ptr<RenderPipeline> createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) override;
    // Raytracing operations, in d3d12_raytracing.cpp.
    std::unique_ptr<RenderPipeline> createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                             const RenderPipeline* previous) override;
    std::unique_ptr<RenderAccelerationStructure> createAccelerationStructure(
        const RenderAccelerationStructureDesc& desc) override;
    void setBottomLevelASBuildInfo(RenderBottomLevelASBuildInfo& info, const RenderBottomLevelASMesh* meshes,
                                   uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) override;
    void setTopLevelASBuildInfo(RenderTopLevelASBuildInfo& info, const RenderTopLevelASInstance* instances,
                                uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) override;
    void setShaderBindingTableInfo(RenderShaderBindingTableInfo& info, const RenderShaderBindingGroups& groups,
                                   const RenderPipeline* pipeline,
                                   const RenderDescriptorSet* const* descriptorSets) override;
    // The reference points into the device and is valid only as long as it lives. The values are
    // fixed during construction.
    const RenderDeviceCapabilities& getCapabilities() const override { return capabilities_; }
    const RenderDeviceDescription& getDescription() const override { return description_; }
    RenderSampleCounts getSampleCountsSupported(RenderFormat format) const override;
    uint32_t reservedQueryA() const override { return 0; }
    uint32_t reservedQueryB() const override { return 0; }

    // Borrowed: no reference is added, so a caller that keeps the pointer longer must add its own.
    ID3D12Device8* device() const { return device_; }
    D3D12Interface* owner() const { return owner_; }
    IDXGIAdapter1* adapter() const { return adapter_; }
    D3D12MemoryAllocator* allocator() const { return allocator_.get(); }
    // D3D_SHADER_MODEL value.
    uint32_t shaderModel() const { return shaderModel_; }
    // Null unless the device has CPU-writable video memory.
    D3D12Pool* gpuUploadPool() const { return gpuUploadPool_.get(); }
    // Ticks per second for converting timestamps: at 10,000,000, a difference of 5,000 ticks is
    // 0.5 ms. It reads 1 when the real value could not be obtained.
    uint64_t timestampFrequency() const { return timestampFrequency_; }
    // Descriptor sets allocate from this heap and the sampler heap when built and free into them
    // when destroyed.
    D3D12DescriptorHeapAllocator* viewHeap() const { return viewHeap_.get(); }
    D3D12DescriptorHeapAllocator* samplerHeap() const { return samplerHeap_.get(); }
    // Kept apart from the view heap because Direct3D 12 gives render-target and depth-stencil
    // descriptors heap types of their own, which shaders cannot see.
    D3D12DescriptorHeapAllocator* renderTargetViewHeap() const { return renderTargetViewHeap_.get(); }
    D3D12DescriptorHeapAllocator* depthStencilViewHeap() const { return depthStencilViewHeap_.get(); }
    // Tells what the adapter supports. createBuffer also checks that the pool has its memory
    // before relying on it.
    bool gpuUploadHeap() const { return gpuUploadHeap_; }
    // The empty global and local layouts of raytracing state objects; null
    // without raytracing.
    const D3D12PipelineLayout* raytracingGlobalLayout() const;
    const D3D12PipelineLayout* raytracingLocalLayout() const;

private:
    // Called once, by the constructor, and fills nearly all the fields below.
    void construct(std::string_view preferredDeviceName);
    // Lets go of everything owned and can be repeated without harm.
    void release();

    // Holds one reference, dropped in release(). Null means that construction failed or the device
    // has been released.
    ID3D12Device8* device_ = nullptr;
    D3D12Interface* owner_;
    // Set and cleared together with device_, so the two belong to the same adapter.
    IDXGIAdapter1* adapter_ = nullptr;
    std::unique_ptr<D3D12MemoryAllocator> allocator_;
    // Stays 0 until an adapter has been chosen.
    uint32_t shaderModel_ = 0;
    // Stored as the interface type that createPipelineLayout returns; the accessors cast it back.
    std::unique_ptr<RenderPipelineLayout> raytracingGlobalLayout_;
    std::unique_ptr<RenderPipelineLayout> raytracingLocalLayout_;
    std::unique_ptr<D3D12DescriptorHeapAllocator> viewHeap_;
    std::unique_ptr<D3D12DescriptorHeapAllocator> samplerHeap_;
    std::unique_ptr<D3D12DescriptorHeapAllocator> renderTargetViewHeap_;
    std::unique_ptr<D3D12DescriptorHeapAllocator> depthStencilViewHeap_;
    std::unique_ptr<D3D12Pool> gpuUploadPool_;
    RenderDeviceCapabilities capabilities_;
    RenderDeviceDescription description_;
    // Starts at 1 rather than 0 so that dividing by it stays defined if the frequency query fails.
    uint64_t timestampFrequency_ = 1;
    // A copy of the capability of the same name, taken before the allocator and the pools are
    // made.
    bool gpuUploadHeap_ = false;
};

} // namespace strata
