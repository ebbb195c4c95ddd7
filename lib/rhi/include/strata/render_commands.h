// Recording GPU work for one queue. Before a draw, clear, copy or resolve the
// caller puts the resources into the layouts it needs with barriers
// (COLOR_WRITE or DEPTH_WRITE for clears and draws, COPY_SOURCE and
// COPY_DEST for copies, RESOLVE_SOURCE and RESOLVE_DEST for resolves).
// Recording calls report nothing; errors in recorded commands surface from
// the API at submission. A list is used by one thread at a time.
#pragma once

#include <cstdint>

#include "strata/render_descriptors.h"
#include "strata/render_pipelines.h"
#include "strata/render_raytracing.h"
#include "strata/render_records.h"
#include "strata/render_resources.h"

namespace strata {

// Only the Direct3D 12 region resolve reads it; Vulkan averages.
enum class RenderResolveMode : uint32_t {
    MIN = 0,
    MAX = 1,
    AVERAGE = 2,
};

class RenderCommandList {
  public:
    virtual ~RenderCommandList() = default;
    // Only after the GPU has finished the list's previous submission.
    virtual void begin() = 0;
    virtual void end() = 0;

    // `stages` are the stages that use the resources afterwards. Resources
    // track their layout and state, so barriers record in the order the GPU
    // runs the lists.
    virtual void barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                          uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                          uint32_t textureBarriersCount) = 0;
    virtual void dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) = 0;
    // The table's records as setShaderBindingTableInfo placed them.
    virtual void traceRays(uint32_t width, uint32_t height, uint32_t depth, RenderBufferReference shaderBindingTable,
                           const RenderShaderBindingGroupsInfo& groups) = 0;
    virtual void drawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex,
                               uint32_t firstInstance) = 0;
    virtual void drawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                                      int32_t baseVertex, uint32_t firstInstance) = 0;

    virtual void setPipeline(const RenderPipeline* pipeline) = 0;
    // Push constants: range `rangeIndex` of the layout set for that bind
    // point; a byteSize of 0 is the whole range.
    virtual void setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) = 0;
    virtual void setComputePushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset = 0,
                                         uint32_t byteSize = 0) = 0;
    virtual void setComputeDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) = 0;
    virtual void setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) = 0;
    virtual void setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset = 0,
                                          uint32_t byteSize = 0) = 0;
    virtual void setGraphicsDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) = 0;
    // Direct3D 12 only: root descriptor `rootDescriptorIndex` of the layout.
    virtual void setGraphicsRootDescriptor(RenderBufferReference bufferReference, uint32_t rootDescriptorIndex) = 0;
    virtual void setRaytracingPipelineLayout(const RenderPipelineLayout* pipelineLayout) = 0;
    virtual void setRaytracingPushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset = 0,
                                            uint32_t byteSize = 0) = 0;
    virtual void setRaytracingDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) = 0;
    // Null unbinds on Direct3D 12 and keeps the binding on Vulkan.
    virtual void setIndexBuffer(const RenderIndexBufferView* view) = 0;
    // `inputSlots` holds as many entries as `views` (their strides, on
    // Direct3D 12).
    virtual void setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                                  const RenderInputSlot* inputSlots) = 0;
    // At least one element.
    virtual void setViewports(const RenderViewport* viewports, uint32_t count) = 0;
    virtual void setScissors(const RenderRect* scissorRects, uint32_t count) = 0;
    virtual void setFramebuffer(const RenderFramebuffer* framebuffer) = 0;
    // Vulkan pipelines made with dynamic depth bias; Direct3D 12 keeps the
    // bias in the pipeline.
    virtual void setDepthBias(float constantFactor, float clamp, float slopeFactor) = 0;

    // Clears of the current framebuffer; no rectangles clear all of it.
    virtual void clearColor(uint32_t attachmentIndex, const float colorValue[4], const RenderRect* clearRects = nullptr,
                            uint32_t clearRectsCount = 0) = 0;
    // At least one of the two flags; stencil keeps its low 8 bits.
    virtual void clearDepth(bool clearDepth, bool clearStencil, float depthValue, uint32_t stencilValue,
                            const RenderRect* clearRects = nullptr, uint32_t clearRectsCount = 0) = 0;
    virtual void copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer, uint64_t size) = 0;
    // Without a box the whole source subresource (or the footprint) is copied.
    virtual void copyTextureRegion(const RenderTextureCopyLocation& dstLocation,
                                   const RenderTextureCopyLocation& srcLocation, uint32_t dstX = 0, uint32_t dstY = 0,
                                   uint32_t dstZ = 0, const RenderBox* srcBox = nullptr) = 0;
    virtual void copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) = 0;
    // Every mip level and layer of textures of one description.
    virtual void copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    virtual void resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) = 0;
    // Region resolves need the device capability regionResolve.
    virtual void resolveTextureRegion(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                                      const RenderTexture* srcTexture, const RenderRect* srcRect,
                                      RenderResolveMode resolveMode) = 0;
    virtual void buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                    RenderBufferReference scratchBuffer,
                                    const RenderBottomLevelASBuildInfo& buildInfo) = 0;
    virtual void buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                 RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                 const RenderTopLevelASBuildInfo& buildInfo) = 0;
    virtual void discardTexture(const RenderTexture* texture) = 0;
    virtual void resetQueryPool(const RenderQueryPool* queryPool, uint32_t queryFirstIndex, uint32_t queryCount) = 0;
    virtual void writeTimestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) = 0;
};

} // namespace strata
