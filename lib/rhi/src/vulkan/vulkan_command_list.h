// A Vulkan command list: a command pool with one primary command buffer, on
// the queue family of its queue's type. Render passes open lazily, at the
// first draw or clear after setFramebuffer, and end before barriers, copies,
// a new framebuffer and end. Dispatches, ray dispatches, resolves, builds and
// queries leave an open pass open: callers record them after a barriers call
// or setFramebuffer.
#pragma once

#include <vector>

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"

namespace strata {

class VulkanCommandQueue;
class VulkanFramebuffer;
class VulkanPipelineLayout;

// ---- Decisions that need no command buffer ---------------------------------------

// What the stage masks of a list's barriers may name.
struct VulkanStageSupport {
    bool geometryShader = false;
    bool raytracing = false;
    // Copy lists only name transfer and host stages, compute lists no
    // graphics stages: their queues may not have them.
    RenderCommandListType queueType = RenderCommandListType::DIRECT;
};

VkPipelineStageFlags vulkanStageMaskOf(RenderBarrierStages stages, const VulkanStageSupport& support);

// The barriers of one call, and the state the named resources are left in.
struct VulkanBarrierBatch {
    VkPipelineStageFlags srcStages = 0;
    VkPipelineStageFlags dstStages = 0;
    std::vector<VkBufferMemoryBarrier> bufferBarriers;
    std::vector<VkImageMemoryBarrier> imageBarriers;
};

// Fills the batch (emptied first) and moves every named buffer and texture to
// its new tracked stages and layout. Each source stage mask starts at
// TOP_OF_PIPE and adds the stages that last used the resource, and for a
// texture the stages a semaphore wait makes it available at.
void buildVulkanBarriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                         uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                         uint32_t textureBarriersCount, const VulkanStageSupport& support, VulkanBarrierBatch& batch);

// The stages push constants of a bind point reach.
VkShaderStageFlags vulkanBindPointStagesOf(VkPipelineBindPoint bindPoint);

// A texture's size at a mip level: each dimension halved per level, at least 1.
VkExtent3D vulkanMipExtentOf(const RenderTextureDesc& desc, uint32_t mipLevel);

// A copy between a placed footprint and a subresource of a texture of
// `textureFormat`, for either direction; block-compressed formats round the
// buffer's row length and image height up to whole blocks.
VkBufferImageCopy vulkanBufferImageCopyOf(const RenderTextureCopyLocation& footprint,
                                          const RenderTextureCopyLocation& subresource, RenderFormat textureFormat,
                                          VkImageAspectFlags aspect, VkOffset3D imageOffset);

// A copy between subresources; without a box the source's whole mip level.
VkImageCopy vulkanImageCopyOf(const RenderTextureCopyLocation& dst, VkImageAspectFlags dstAspect,
                              const RenderTextureCopyLocation& src, VkImageAspectFlags srcAspect,
                              const RenderTextureDesc& srcDesc, VkOffset3D dstOffset, const RenderBox* srcBox);

// Level 0 and layer 0 of both; without a rectangle the destination's size.
VkImageResolve vulkanImageResolveOf(VkImageAspectFlags dstAspect, VkImageAspectFlags srcAspect,
                                    const RenderTextureDesc& dstDesc, uint32_t dstX, uint32_t dstY,
                                    const RenderRect* srcRect);

// Rectangles of an attachment clear (emptied first): the whole framebuffer
// without rectangles.
void vulkanClearRectsOf(const RenderRect* rects, uint32_t count, uint32_t width, uint32_t height,
                        std::vector<VkClearRect>& out);

// ---- The list ----------------------------------------------------------------------

class VulkanCommandList : public RenderCommandList {
  public:
    explicit VulkanCommandList(VulkanCommandQueue* queue);
    ~VulkanCommandList() override;

    void begin() override;
    void end() override;
    void barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers, uint32_t bufferBarriersCount,
                  const RenderTextureBarrier* textureBarriers, uint32_t textureBarriersCount) override;
    void dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) override;
    void traceRays(uint32_t width, uint32_t height, uint32_t depth, RenderBufferReference shaderBindingTable,
                   const RenderShaderBindingGroupsInfo& groups) override;
    void drawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex,
                       uint32_t firstInstance) override;
    void drawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, int32_t baseVertex,
                              uint32_t firstInstance) override;
    void setPipeline(const RenderPipeline* pipeline) override;
    void setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setComputePushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset,
                                 uint32_t byteSize) override;
    void setComputeDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
    void setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) override;
    void setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset,
                                  uint32_t byteSize) override;
    void setGraphicsDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) override;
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
    void clearColor(uint32_t attachmentIndex, const float colorValue[4], const RenderRect* clearRects,
                    uint32_t clearRectsCount) override;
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
    void buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                            RenderBufferReference scratchBuffer,
                            const RenderBottomLevelASBuildInfo& buildInfo) override;
    void buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                         RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                         const RenderTopLevelASBuildInfo& buildInfo) override;
    void discardTexture(const RenderTexture* texture) override;
    void resetQueryPool(const RenderQueryPool* queryPool, uint32_t queryFirstIndex, uint32_t queryCount) override;
    void writeTimestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) override;

    VkCommandBuffer commandBuffer() const { return commandBuffer_; }
    VulkanCommandQueue* queue() const { return queue_; }
    // The render pass open on the command buffer, or null.
    VkRenderPass openRenderPass() const { return renderPass_; }
    // Begins the set framebuffer's render pass when none is open, for
    // commands recorded on the buffer directly.
    void openFramebufferRenderPass() { beginRenderPassIfNeeded(); }

private:
    void beginRenderPassIfNeeded();
    void endRenderPassIfOpen();
    void pushConstants(const VulkanPipelineLayout* layout, VkPipelineBindPoint bindPoint, uint32_t rangeIndex,
                       const void* data, uint32_t byteOffset, uint32_t byteSize);
    void bindDescriptorSet(const VulkanPipelineLayout* layout, VkPipelineBindPoint bindPoint,
                           const RenderDescriptorSet* descriptorSet, uint32_t setIndex);

    VkCommandBuffer commandBuffer_ = VK_NULL_HANDLE;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    VulkanCommandQueue* queue_;
    const VulkanFramebuffer* framebuffer_ = nullptr;
    const VulkanPipelineLayout* computeLayout_ = nullptr;
    const VulkanPipelineLayout* graphicsLayout_ = nullptr;
    const VulkanPipelineLayout* raytracingLayout_ = nullptr;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    VulkanStageSupport stageSupport_;
};

} // namespace strata
