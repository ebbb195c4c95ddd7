// A Direct3D 12 command list: a command allocator with one graphics command
// list of its queue's type. A new list is closed until begin. Between calls
// of one recording it caches the primitive topology, binds the descriptor
// heaps once and applies programmable sample positions around draws, clears,
// copies and resolves (d3d12_command_values.h holds those decisions).
#pragma once

#include "d3d12/d3d12_api.h"
#include "d3d12/portable/d3d12_command_values.h"
#include "strata/render_interface.h"

namespace strata {

// Pointers to these classes are enough here, so forward declarations do. state_ is held by value
// and needs its complete type from an include.
class D3D12CommandQueue;
class D3D12Framebuffer;
class D3D12GraphicsPipeline;
class D3D12PipelineLayout;
class D3D12Texture;

// Compute, graphics and ray tracing each have their own setters, but the private helpers tell only
// graphics from the rest. Direct3D 12 has two sets of root arguments, and ray dispatches read the
// compute one, so compute and ray tracing bindings can replace each other.
class D3D12CommandList : public RenderCommandList {
  public:
    // The queue fixes the list type, since Direct3D 12 executes a list only on a queue of the same
    // type.
    explicit D3D12CommandList(D3D12CommandQueue* queue);
    ~D3D12CommandList() override;

    // The list has one allocator, and Direct3D 12 forbids resetting an allocator while the GPU
    // still runs commands recorded from it. The previous submission therefore has to finish before
    // the list is recorded again.
    void begin() override;
    void end() override;
    void barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers, uint32_t bufferBarriersCount,
                  const RenderTextureBarrier* textureBarriers, uint32_t textureBarriersCount) override;
    void dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) override;
    void traceRays(uint32_t width, uint32_t height, uint32_t depth, RenderBufferReference shaderBindingTable,
                   const RenderShaderBindingGroupsInfo& groups) override;
    void drawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex,
                       uint32_t firstInstance) override;
    // baseVertex is signed and is added to each index after it is read: index 10 with baseVertex
    // -4 fetches vertex 6.
    void drawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int32_t baseVertex,
                              uint32_t firstInstance) override;
    void setPipeline(const RenderPipeline* pipeline) override;
    // In Direct3D 12 a change of root signature invalidates the root arguments set before it, so
    // the layout comes before its push constants and descriptor sets.
    void setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setComputePushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset,
                                 uint32_t byteSize) override;
    void setComputeDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset,
                                  uint32_t byteSize) override;
    void setGraphicsDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    // A root descriptor is a GPU address placed directly in the root arguments, so it takes no
    // slot in a descriptor heap.
    void setGraphicsRootDescriptor(RenderBufferReference bufferReference, uint32_t rootDescriptorIndex) override;
    void setRaytracingPipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setRaytracingPushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset,
                                    uint32_t byteSize) override;
    void setRaytracingDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void setIndexBuffer(const RenderIndexBufferView* view) override;
    void setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                          const RenderInputSlot* inputSlots) override;
    void setViewports(const RenderViewport* viewports, uint32_t count) override;
    void setScissors(const RenderRect* scissorRects, uint32_t count) override;
    void setFramebuffer(const RenderFramebuffer* framebuffer) override;
    void setDepthBias(float constantFactor, float clamp, float slopeFactor) override;
    // colorValue is a plain pointer despite the [4], so the compiler does not check that four
    // floats stand behind it.
    void clearColor(uint32_t attachmentIndex, const float colorValue[4], const RenderRect* clearRects,
                    uint32_t clearRectsCount) override;
    // Direct3D 12 takes an 8-bit stencil clear value, so only 0 to 255 of stencilValue can be
    // represented.
    void clearDepth(bool clearDepth, bool clearStencil, float depthValue, uint32_t stencilValue,
                    const RenderRect* clearRects, uint32_t clearRectsCount) override;
    void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer, uint64_t size) override;
    void copyTextureRegion(const RenderTextureCopyLocation& dstLocation, const RenderTextureCopyLocation& srcLocation,
                           uint32_t dstX, uint32_t dstY, uint32_t dstZ, const RenderBox* srcBox) override;
    void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) override;
    void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) override;
    void resolveTextureRegion(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                              const RenderTexture* srcTexture, const RenderRect* srcRect,
                              RenderResolveMode resolveMode) override;
    // A top-level build reads the bottom-level structures it refers to, so their builds need a
    // barrier before it.
    void buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                            RenderBufferReference scratchBuffer,
                            const RenderBottomLevelASBuildInfo& buildInfo) override;
    void buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                         RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                         const RenderTopLevelASBuildInfo& buildInfo) override;
    void discardTexture(const RenderTexture* texture) override;
    void resetQueryPool(const RenderQueryPool* queryPool, uint32_t queryFirstIndex, uint32_t queryCount) override;
    void writeTimestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) override;

    // Binds the device's view and sampler heaps unless this recording has;
    // also for the developer windows, before they draw with this list.
    void checkDescriptorHeaps();

    // These getters return the stored pointer without adding a reference, so a caller must not
    // release it.
    ID3D12GraphicsCommandList* commandList() const { return list_; }
    // Null when the runtime lacks them.
    ID3D12GraphicsCommandList1* commandList1() const { return list1_; }
    ID3D12GraphicsCommandList4* commandList4() const { return list4_; }
    D3D12CommandQueue* queue() const { return queue_; }

  private:
    // Records what a sample-position decision asks for, with the texture's
    // locations for SET.
    void recordSamplePositions(D3D12SamplePositionsAction action, const D3D12Texture* texture);
    // Depth data of a multisampled texture depends on the sample positions it was rendered with,
    // so later operations on it need the same positions in effect.
    void applySamplePositions(const D3D12Texture* texture);
    void resetSamplePositions();
    // Before a draw or clear.
    void applyFramebufferPositions();
    // Direct3D 12 counts root constants in 32-bit values: 16 bytes at byte offset 8 are four
    // values starting at value 2.
    void pushConstants(const D3D12PipelineLayout* layout, bool graphics, uint32_t rangeIndex, const void* data,
                       uint32_t byteOffset, uint32_t byteSize);
    void bindDescriptorSet(const D3D12PipelineLayout* layout, bool graphics, const RenderDescriptorSet* descriptorSet,
                           uint32_t setIndex);

    ID3D12GraphicsCommandList* list_ = nullptr;
    // SetSamplePositions and ResolveSubresourceRegion first appear in this interface version.
    ID3D12GraphicsCommandList1* list1_ = nullptr;
    // Acceleration structure builds, SetPipelineState1 and DispatchRays exist only from this
    // version on.
    ID3D12GraphicsCommandList4* list4_ = nullptr;
    // Backs the memory of the recorded commands, so it has to outlive their execution on the GPU.
    ID3D12CommandAllocator* allocator_ = nullptr;
    // The one pointer here without a default value, so the constructor has to set it.
    D3D12CommandQueue* queue_;
    // A raw pointer kept between calls: the framebuffer has to stay alive while later calls of the
    // recording use it.
    const D3D12Framebuffer* framebuffer_ = nullptr;
    const D3D12PipelineLayout* computeLayout_ = nullptr;
    const D3D12PipelineLayout* graphicsLayout_ = nullptr;
    const D3D12GraphicsPipeline* graphicsPipeline_ = nullptr;
    // The list's pipeline state is graphicsPipeline_'s (compute and ray
    // tracing pipelines replace it).
    bool graphicsStateBound_ = false;
    // A reset Direct3D 12 list starts from default state, so values cached here hold for one
    // recording only.
    D3D12RecordingState state_;
};

} // namespace strata
