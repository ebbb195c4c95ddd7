/*
 * Records strata's commands into one Vulkan command buffer. The first part computes stage masks,
 * barriers and copy regions without a command buffer; the list's methods pass those results to
 * vkCmd calls. Between begin and end the list remembers the framebuffer and one pipeline layout
 * per bind point, which later draws, clears, push constants and descriptor sets rely on. The
 * render pass is opened lazily by a draw or a clear, and closed by barriers, copies, a framebuffer
 * change or end. Layouts and stages are tracked on the resources themselves, at recording time.
 */
#include "vulkan/vulkan_command_list.h"

#include <algorithm>
#include <cstdio>

#include "common/failure_report.h"
#include "common/raytracing_layout.h"
#include "vulkan/vulkan_descriptor_set.h"
#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_framebuffer.h"
#include "vulkan/vulkan_pipelines.h"
#include "vulkan/vulkan_pool.h"
#include "vulkan/vulkan_queue.h"
#include "vulkan/vulkan_raytracing.h"
#include "vulkan/vulkan_resources.h"
#include "vulkan/vulkan_translation.h"

namespace strata {

// ---- Decisions that need no command buffer ---------------------------------------

VkPipelineStageFlags vulkanStageMaskOf(RenderBarrierStages stages, const VulkanStageSupport& support) {
    // Vulkan rejects stage bits that the queue family or the enabled features do not support, so
    // the groups are first cut down to what this list may name and then picked by the requested
    // stages. On a compute list, GRAPHICS with COPY gives just the transfer and host stages.
    VkPipelineStageFlags graphics =
        VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_VERTEX_INPUT_BIT | VK_PIPELINE_STAGE_VERTEX_SHADER_BIT |
        VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
        VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    if (support.geometryShader) {
        // Valid only with the geometry shader feature enabled, hence not part of the fixed set
        // above.
        graphics |= VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT;
    }
    VkPipelineStageFlags compute = VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT;
    if (support.raytracing) {
        compute |=
            VK_PIPELINE_STAGE_RAY_TRACING_SHADER_BIT_KHR | VK_PIPELINE_STAGE_ACCELERATION_STRUCTURE_BUILD_BIT_KHR;
    }
    // The host stage is grouped with copies, so a COPY barrier also covers reads and writes by the
    // CPU through mapped memory.
    const VkPipelineStageFlags copy = VK_PIPELINE_STAGE_TRANSFER_BIT | VK_PIPELINE_STAGE_HOST_BIT;
    switch (support.queueType) {
    case RenderCommandListType::COPY:
        graphics = 0;
        compute = 0;
        break;
    case RenderCommandListType::COMPUTE:
        graphics = 0;
        break;
    // Other queue types keep both groups.
    default:
        break;
    }
    // Can stay 0, for instance for GRAPHICS on a copy list. Callers that need a non-empty mask
    // have to add a stage, as buildVulkanBarriers does.
    VkPipelineStageFlags mask = 0;
    if (hasAny(stages, RenderBarrierStages::GRAPHICS)) {
        mask |= graphics;
    }
    if (hasAny(stages, RenderBarrierStages::COMPUTE)) {
        mask |= compute;
    }
    if (hasAny(stages, RenderBarrierStages::COPY)) {
        mask |= copy;
    }
    return mask;
}

void buildVulkanBarriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                         uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                         uint32_t textureBarriersCount, const VulkanStageSupport& support, VulkanBarrierBatch& batch) {
    // The previous and next kinds of access are not tracked, so each barrier makes all earlier
    // writes available and visible to all later accesses in the given stages.
    constexpr VkAccessFlags kAccess = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    // No ownership transfers: resources are shared concurrently by every
    // family in use (vulkanSharingOf).
    batch.bufferBarriers.clear();
    // The batch is reused by its caller, so what an earlier call left in both lists has to go
    // first.
    batch.imageBarriers.clear();
    // Vulkan 1.0 barriers need a non-empty source mask. A resource whose last stages do not exist
    // on this queue adds nothing, for example graphics stages seen from a compute list, and then
    // this bit stands alone. The bottom-of-pipe bit does the same for the destination.
    batch.srcStages = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
    for (uint32_t i = 0; i < bufferBarriersCount; i++) {
        auto* buffer = static_cast<VulkanBuffer*>(bufferBarriers[i].buffer);
        auto barrier = vulkanStruct<VkBufferMemoryBarrier>(VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER);
        barrier.srcAccessMask = kAccess;
        barrier.dstAccessMask = kAccess;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = buffer->buffer();
        barrier.offset = 0;
        barrier.size = buffer->desc().size;
        batch.bufferBarriers.push_back(barrier);
        // The old stages must be read before the next line overwrites them: they say what this
        // barrier waits for, while the new ones are what the following barrier will wait for.
        batch.srcStages |= vulkanStageMaskOf(buffer->barrierStages, support);
        buffer->barrierStages = stages;
    }
    for (uint32_t i = 0; i < textureBarriersCount; i++) {
        auto* texture = static_cast<VulkanTexture*>(textureBarriers[i].texture);
        const RenderTextureDesc& desc = texture->desc();
        auto barrier = vulkanStruct<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        barrier.srcAccessMask = kAccess;
        barrier.dstAccessMask = kAccess;
        // The layout left by the last recorded barrier. Tracking advances when a barrier is
        // recorded, not when the GPU runs it, so lists that touch the same texture must be
        // submitted in the order they were recorded.
        barrier.oldLayout = vulkanImageLayoutOf(texture->layout);
        barrier.newLayout = vulkanImageLayoutOf(textureBarriers[i].layout);
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->image();
        // Covers the full mip chain and all layers, which is what allows a single layout per
        // texture to be tracked.
        barrier.subresourceRange = {vulkanResourceAspectOf(desc.format, desc.flags), 0, desc.mipLevels, 0,
                                    desc.arraySize};
        batch.imageBarriers.push_back(barrier);
        // The availability wait stages are added as they stand, without being narrowed to the
        // queue type. As above, the old stages are read before they are replaced.
        batch.srcStages |= vulkanStageMaskOf(texture->barrierStages, support) | texture->availabilityWaitStages;
        texture->layout = textureBarriers[i].layout;
        texture->barrierStages = stages;
    }
    batch.dstStages = VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT | vulkanStageMaskOf(stages, support);
}

// Limits push constants to the stages that a bind point can run. An unknown bind point gives 0, on
// which pushConstants sends nothing.
VkShaderStageFlags vulkanBindPointStagesOf(VkPipelineBindPoint bindPoint) {
    switch (bindPoint) {
    case VK_PIPELINE_BIND_POINT_COMPUTE:
        return VK_SHADER_STAGE_COMPUTE_BIT;
    case VK_PIPELINE_BIND_POINT_GRAPHICS:
        return VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT |
               VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT | VK_SHADER_STAGE_GEOMETRY_BIT |
               VK_SHADER_STAGE_FRAGMENT_BIT;
    case VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR:
        return VK_SHADER_STAGE_RAYGEN_BIT_KHR | VK_SHADER_STAGE_ANY_HIT_BIT_KHR | VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR |
               VK_SHADER_STAGE_MISS_BIT_KHR | VK_SHADER_STAGE_INTERSECTION_BIT_KHR | VK_SHADER_STAGE_CALLABLE_BIT_KHR;
    default:
        return 0;
    }
}

VkExtent3D vulkanMipExtentOf(const RenderTextureDesc& desc, uint32_t mipLevel) {
    // Each size halves per level and stops at 1: level 7 of a 256 by 64 texture is 2 by 1.
    // Shifting a 32-bit value by 32 or more is undefined in C++, so such levels give 1 directly.
    const auto level = [mipLevel](uint32_t size) { return mipLevel < 32 ? std::max(size >> mipLevel, 1u) : 1u; };
    return {level(desc.width), level(desc.height), level(desc.depth)};
}

// Serves both copy directions: the footprint is always the buffer side and the subresource the
// image side. imageOffset is a position in the image, whichever end that is.
VkBufferImageCopy vulkanBufferImageCopyOf(const RenderTextureCopyLocation& footprint,
                                          const RenderTextureCopyLocation& subresource, RenderFormat textureFormat,
                                          VkImageAspectFlags aspect, VkOffset3D imageOffset) {
    const bool blocks = isBlockCompressed(textureFormat);
    // Vulkan wants the buffer's row length and image height in texels and, for block-compressed
    // formats, as multiples of the 4-texel block. A row width of 130 becomes 132 there and stays
    // 130 for other formats.
    const auto blockAligned = [blocks](uint32_t value) { return blocks ? uint32_t(alignedUp(value, 4)) : value; };
    VkBufferImageCopy region = {};
    region.bufferOffset = footprint.placedFootprint.offset;
    region.bufferRowLength = blockAligned(footprint.placedFootprint.rowWidth);
    region.bufferImageHeight = blockAligned(footprint.placedFootprint.height);
    // A buffer holds one aspect of a depth-stencil image at a time: its depth.
    if ((aspect & VK_IMAGE_ASPECT_DEPTH_BIT) != 0) {
        aspect = VK_IMAGE_ASPECT_DEPTH_BIT;
    }
    region.imageSubresource = {aspect, subresource.subresource.mipLevel, subresource.subresource.arrayIndex, 1};
    region.imageOffset = imageOffset;
    // The extent is not rounded up, unlike the row length: at the edge of a level Vulkan accepts a
    // partial block, and a rounded extent could reach past the image.
    region.imageExtent = {footprint.placedFootprint.width, footprint.placedFootprint.height,
                          footprint.placedFootprint.depth};
    return region;
}

// Copies one mip level of one array layer. Source and destination carry their own aspects and
// subresources, and the extent is shared by both sides.
VkImageCopy vulkanImageCopyOf(const RenderTextureCopyLocation& dst, VkImageAspectFlags dstAspect,
                              const RenderTextureCopyLocation& src, VkImageAspectFlags srcAspect,
                              const RenderTextureDesc& srcDesc, VkOffset3D dstOffset, const RenderBox* srcBox) {
    VkImageCopy region = {};
    region.srcSubresource = {srcAspect, src.subresource.mipLevel, src.subresource.arrayIndex, 1};
    region.dstSubresource = {dstAspect, dst.subresource.mipLevel, dst.subresource.arrayIndex, 1};
    region.dstOffset = dstOffset;
    if (srcBox != nullptr) {
        region.srcOffset = {int32_t(srcBox->left), int32_t(srcBox->top), int32_t(srcBox->front)};
        // right, bottom and back are exclusive, so left 16 and right 48 copy 32 texels. The
        // subtraction is unsigned: a box whose right is below its left would wrap to a huge
        // extent.
        region.extent = {srcBox->right - srcBox->left, srcBox->bottom - srcBox->top, srcBox->back - srcBox->front};
    } else {
        // The whole level copied from: its own size, not the texture's.
        region.extent = vulkanMipExtentOf(srcDesc, src.subresource.mipLevel);
    }
    return region;
}

// Works on mip level 0 and array layer 0 of both textures.
VkImageResolve vulkanImageResolveOf(VkImageAspectFlags dstAspect, VkImageAspectFlags srcAspect,
                                    const RenderTextureDesc& dstDesc, uint32_t dstX, uint32_t dstY,
                                    const RenderRect* srcRect) {
    VkImageResolve region = {};
    region.srcSubresource = {srcAspect, 0, 0, 1};
    region.dstSubresource = {dstAspect, 0, 0, 1};
    region.dstOffset = {int32_t(dstX), int32_t(dstY), 0};
    if (srcRect != nullptr) {
        region.srcOffset = {srcRect->left, srcRect->top, 0};
        // The rectangle's far edges are exclusive: left 10 and right 74 give a width of 64. A
        // rectangle has no depth of its own, so that comes from the destination.
        region.extent = {uint32_t(srcRect->right - srcRect->left), uint32_t(srcRect->bottom - srcRect->top),
                         dstDesc.depth};
    } else {
        // Without a rectangle the size of the destination's first level decides, and the source is
        // read from its origin.
        region.extent = {dstDesc.width, dstDesc.height, dstDesc.depth};
    }
    return region;
}

void vulkanClearRectsOf(const RenderRect* rects, uint32_t count, uint32_t width, uint32_t height,
                        std::vector<VkClearRect>& out) {
    // Callers pass a vector that they keep between calls, so older rectangles must be dropped.
    out.clear();
    if (count == 0) {
        // No rectangles means the full width and height, as vkCmdClearAttachments itself needs at
        // least one. Only the first layer is cleared, here and below.
        out.push_back({{{0, 0}, {width, height}}, 0, 1});
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        out.push_back({vulkanRectOf(rects[i]), 0, 1});
    }
}

// ---- The list ----------------------------------------------------------------------

namespace {

const VulkanTexture& textureOf(const RenderTexture* texture) {
    // An unchecked downcast: the texture must come from this back end and must not be null.
    return *static_cast<const VulkanTexture*>(texture);
}

VkImageAspectFlags aspectOf(const VulkanTexture& texture) {
    return vulkanResourceAspectOf(texture.desc().format, texture.desc().flags);
}

VkBuffer bufferOf(const RenderBuffer* buffer) {
    // Null is allowed here and gives the null handle, which setVertexBuffers uses to recognise an
    // absent buffer.
    return buffer != nullptr ? static_cast<const VulkanBuffer*>(buffer)->buffer() : VK_NULL_HANDLE;
}

VkDeviceAddress addressOf(RenderBufferReference reference) {
    // A reference without a buffer gives address 0 and its offset is ignored.
    return reference.ref != nullptr ? reference.ref->getDeviceAddress() + reference.offset : 0;
}

VkBuildAccelerationStructureFlagsKHR buildFlagsOf(bool preferFastBuild, bool preferFastTrace) {
    return (preferFastBuild ? VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR : 0) |
           (preferFastTrace ? VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR : 0);
}

} // namespace

VulkanCommandList::VulkanCommandList(VulkanCommandQueue* queue) : queue_(queue) {
    VulkanDevice* device = queue_->device();
    // Read once and kept for the life of the list. Besides shaping the stage masks, the raytracing
    // flag decides whether the ray tracing methods record anything.
    stageSupport_.geometryShader = device->getCapabilities().geometryShader;
    stageSupport_.raytracing = device->getCapabilities().raytracing;
    stageSupport_.queueType = queue_->type();
    auto poolInfo = vulkanStruct<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    // Needed because begin resets the command buffer by itself; without this flag Vulkan only
    // allows resetting the whole pool.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    // A command buffer may be submitted only to queues of the family its pool was created for, so
    // the family follows the type of the owning queue.
    poolInfo.queueFamilyIndex = device->queueFamilyOf(queue_->type());
    VkResult result = vkCreateCommandPool(device->device(), &poolInfo, nullptr, &pool_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateCommandPool", uint32_t(result));
        // Cleared so that the destructor does not destroy a pool that was never created.
        pool_ = VK_NULL_HANDLE;
        return;
    }
    auto allocateInfo = vulkanStruct<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    allocateInfo.commandPool = pool_;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    result = vkAllocateCommandBuffers(device->device(), &allocateInfo, &commandBuffer_);
    if (result != VK_SUCCESS) {
        reportFailure("vkAllocateCommandBuffers", uint32_t(result));
        commandBuffer_ = VK_NULL_HANDLE;
    }
}

// The device is reached through the queue, so the queue must outlive its lists. Vulkan also
// requires that the GPU has finished with the command buffer before it is freed, and nothing here
// waits for that.
VulkanCommandList::~VulkanCommandList() {
    VkDevice device = queue_->device()->device();
    if (commandBuffer_ != VK_NULL_HANDLE) {
        vkFreeCommandBuffers(device, pool_, 1, &commandBuffer_);
    }
    if (pool_ != VK_NULL_HANDLE) {
        vkDestroyCommandPool(device, pool_, nullptr);
    }
}

void VulkanCommandList::begin() {
    if (commandBuffer_ == VK_NULL_HANDLE) {
        return;
    }
    // Drops the previous recording. The command buffer must not be pending on the GPU at this
    // point; the caller has to have waited for its last submission.
    vkResetCommandBuffer(commandBuffer_, 0);
    auto info = vulkanStruct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    // Each recording is submitted once, so the list has to be recorded again before the next
    // submission.
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VkResult result = vkBeginCommandBuffer(commandBuffer_, &info);
    if (result != VK_SUCCESS) {
        reportFailure("vkBeginCommandBuffer", uint32_t(result));
    }
}

void VulkanCommandList::end() {
    if (commandBuffer_ == VK_NULL_HANDLE) {
        return;
    }
    // Vulkan does not allow a command buffer to end inside a render pass, and the last draw or
    // clear may have left one open.
    endRenderPassIfOpen();
    VkResult result = vkEndCommandBuffer(commandBuffer_);
    if (result != VK_SUCCESS) {
        reportFailure("vkEndCommandBuffer", uint32_t(result));
        return;
    }
    // The next recording starts without a framebuffer or layouts, matching Vulkan, where bound
    // state does not carry over. Until they are set again, clears, push constants and descriptor
    // sets are ignored.
    framebuffer_ = nullptr;
    computeLayout_ = nullptr;
    graphicsLayout_ = nullptr;
    raytracingLayout_ = nullptr;
}

void VulkanCommandList::beginRenderPassIfNeeded() {
    // Does nothing when a pass is already open, so a run of draws and clears shares one pass, and
    // nothing without a framebuffer.
    if (renderPass_ != VK_NULL_HANDLE || framebuffer_ == nullptr) {
        return;
    }
    // No clear values are supplied, so the framebuffer's render pass must not use a clearing load
    // operation; clearing is done by clearColor and clearDepth inside the pass.
    auto info = vulkanStruct<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    info.renderPass = framebuffer_->renderPass();
    info.framebuffer = framebuffer_->framebuffer();
    info.renderArea = {{0, 0}, {framebuffer_->getWidth(), framebuffer_->getHeight()}};
    vkCmdBeginRenderPass(commandBuffer_, &info, VK_SUBPASS_CONTENTS_INLINE);
    // The stored handle doubles as the sign that a pass is open; endRenderPassIfOpen sets it back
    // to null.
    renderPass_ = framebuffer_->renderPass();
}

void VulkanCommandList::endRenderPassIfOpen() {
    if (renderPass_ != VK_NULL_HANDLE) {
        vkCmdEndRenderPass(commandBuffer_);
        renderPass_ = VK_NULL_HANDLE;
    }
}

void VulkanCommandList::barriers(RenderBarrierStages stages, const RenderBufferBarrier* bufferBarriers,
                                 uint32_t bufferBarriersCount, const RenderTextureBarrier* textureBarriers,
                                 uint32_t textureBarriersCount) {
    // Leaves early so that an empty call does not break up an open render pass.
    if (bufferBarriersCount == 0 && textureBarriersCount == 0) {
        return;
    }
    // Inside a render pass Vulkan restricts barriers to the pass's own attachments and declared
    // self-dependencies, so the pass is closed first. The next draw or clear opens it again.
    endRenderPassIfOpen();
    // Keeps its capacity between calls, so frequent barriers do not allocate each time. Being per
    // thread, it can serve lists that are recorded in parallel.
    thread_local VulkanBarrierBatch batch;
    buildVulkanBarriers(stages, bufferBarriers, bufferBarriersCount, textureBarriers, textureBarriersCount,
                        stageSupport_, batch);
    vkCmdPipelineBarrier(commandBuffer_, batch.srcStages, batch.dstStages, 0, 0, nullptr,
                         uint32_t(batch.bufferBarriers.size()), batch.bufferBarriers.data(),
                         uint32_t(batch.imageBarriers.size()), batch.imageBarriers.data());
}

void VulkanCommandList::dispatch(uint32_t threadGroupCountX, uint32_t threadGroupCountY, uint32_t threadGroupCountZ) {
    vkCmdDispatch(commandBuffer_, threadGroupCountX, threadGroupCountY, threadGroupCountZ);
}

void VulkanCommandList::traceRays(uint32_t width, uint32_t height, uint32_t depth,
                                  RenderBufferReference shaderBindingTable,
                                  const RenderShaderBindingGroupsInfo& groups) {
    // Without ray tracing enabled on the device, volk may have no function behind
    // vkCmdTraceRaysKHR, so the call must not be reached.
    if (!stageSupport_.raytracing) {
        return;
    }
    const VkDeviceAddress table = addressOf(shaderBindingTable);
    // The groups are placed relative to one table, so this turns each of them into an absolute
    // address with its stride and size.
    const auto regionOf = [table](const RenderShaderBindingGroupInfo& group) {
        const ShaderBindingRegion region = shaderBindingRegionOf(table, group);
        return VkStridedDeviceAddressRegionKHR{region.address, region.stride, region.size};
    };
    // Vulkan requires the size of this region to equal its stride, so the size computed from the
    // group is replaced below; the other three regions keep theirs.
    VkStridedDeviceAddressRegionKHR rayGen = regionOf(groups.rayGen);
    // The ray-generation region is its one record.
    rayGen.size = rayGen.stride;
    const VkStridedDeviceAddressRegionKHR miss = regionOf(groups.miss);
    const VkStridedDeviceAddressRegionKHR hitGroup = regionOf(groups.hitGroup);
    const VkStridedDeviceAddressRegionKHR callable = regionOf(groups.callable);
    vkCmdTraceRaysKHR(commandBuffer_, &rayGen, &miss, &hitGroup, &callable, width, height, depth);
}

void VulkanCommandList::drawInstanced(uint32_t vertexCount, uint32_t instanceCount, uint32_t firstVertex,
                                      uint32_t firstInstance) {
    // Here rather than in setFramebuffer, so that barriers and copies recorded between setting the
    // framebuffer and drawing do not open and close an empty pass.
    beginRenderPassIfNeeded();
    vkCmdDraw(commandBuffer_, vertexCount, instanceCount, firstVertex, firstInstance);
}

void VulkanCommandList::drawIndexedInstanced(uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex,
                                             int32_t baseVertex, uint32_t firstInstance) {
    beginRenderPassIfNeeded();
    vkCmdDrawIndexed(commandBuffer_, indexCount, instanceCount, firstIndex, baseVertex, firstInstance);
}

void VulkanCommandList::setPipeline(const RenderPipeline* pipeline) {
    const auto* vulkanPipeline = static_cast<const VulkanPipeline*>(pipeline);
    // The type selects both the bind point and the concrete class to cast to, so type() must agree
    // with the real class. Vulkan keeps one pipeline per bind point: binding a compute pipeline
    // leaves the graphics one in place.
    switch (vulkanPipeline->type()) {
    case RenderPipelineType::COMPUTE:
        vkCmdBindPipeline(commandBuffer_, VK_PIPELINE_BIND_POINT_COMPUTE,
                          static_cast<const VulkanComputePipeline*>(pipeline)->pipeline());
        break;
    case RenderPipelineType::GRAPHICS:
        vkCmdBindPipeline(commandBuffer_, VK_PIPELINE_BIND_POINT_GRAPHICS,
                          static_cast<const VulkanGraphicsPipeline*>(pipeline)->pipeline());
        break;
    case RenderPipelineType::RAYTRACING:
        vkCmdBindPipeline(commandBuffer_, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR,
                          static_cast<const VulkanRaytracingPipeline*>(pipeline)->pipeline());
        break;
    default:
        break;
    }
}

void VulkanCommandList::setComputePipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    // Records no command. The pointer is kept for later push constants and descriptor sets, so it
    // has to be set before them and the layout must stay alive until end. The graphics and ray
    // tracing layouts work the same way and are independent of this one.
    computeLayout_ = static_cast<const VulkanPipelineLayout*>(pipelineLayout);
}

void VulkanCommandList::setGraphicsPipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    graphicsLayout_ = static_cast<const VulkanPipelineLayout*>(pipelineLayout);
}

void VulkanCommandList::setRaytracingPipelineLayout(const RenderPipelineLayout* pipelineLayout) {
    raytracingLayout_ = static_cast<const VulkanPipelineLayout*>(pipelineLayout);
}

// Shared by the three public setters, which differ in the layout and the bind point they hand
// over.
void VulkanCommandList::pushConstants(const VulkanPipelineLayout* layout, VkPipelineBindPoint bindPoint,
                                      uint32_t rangeIndex, const void* data, uint32_t byteOffset, uint32_t byteSize) {
    // Without a layout, or with an index beyond its ranges, the call is dropped.
    if (layout == nullptr || rangeIndex >= layout->pushConstantRanges().size()) {
        return;
    }
    const VkPushConstantRange& range = layout->pushConstantRanges()[rangeIndex];
    const VkShaderStageFlags stages = range.stageFlags & vulkanBindPointStagesOf(bindPoint);
    // Size 0 stands for the whole range, which fits only with byteOffset 0.
    const uint32_t size = byteSize != 0 ? byteSize : range.size;
    // A range no stage of this bind point sees has nothing to push.
    if (stages == 0) {
        return;
    }
    // byteOffset counts from the start of the range, not of the push constant block. For a range
    // at offset 16, byteOffset 8 and byteSize 4 write bytes 24 to 27. Vulkan wants both the offset
    // and the size in multiples of 4.
    vkCmdPushConstants(commandBuffer_, layout->layout(), stages, range.offset + byteOffset, size, data);
}

void VulkanCommandList::setComputePushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset,
                                                uint32_t byteSize) {
    pushConstants(computeLayout_, VK_PIPELINE_BIND_POINT_COMPUTE, rangeIndex, data, byteOffset, byteSize);
}

void VulkanCommandList::setGraphicsPushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset,
                                                 uint32_t byteSize) {
    pushConstants(graphicsLayout_, VK_PIPELINE_BIND_POINT_GRAPHICS, rangeIndex, data, byteOffset, byteSize);
}

void VulkanCommandList::setRaytracingPushConstants(uint32_t rangeIndex, const void* data, uint32_t byteOffset,
                                                   uint32_t byteSize) {
    pushConstants(raytracingLayout_, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, rangeIndex, data, byteOffset, byteSize);
}

void VulkanCommandList::bindDescriptorSet(const VulkanPipelineLayout* layout, VkPipelineBindPoint bindPoint,
                                          const RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    // A missing layout or set leaves whatever was bound at that index before.
    if (layout == nullptr || descriptorSet == nullptr) {
        return;
    }
    const VkDescriptorSet set = static_cast<const VulkanDescriptorSet*>(descriptorSet)->set();
    // Binds a single set at setIndex and passes no dynamic offsets, so set layouts must not
    // contain dynamic buffers.
    vkCmdBindDescriptorSets(commandBuffer_, bindPoint, layout->layout(), setIndex, 1, &set, 0, nullptr);
}

void VulkanCommandList::setComputeDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bindDescriptorSet(computeLayout_, VK_PIPELINE_BIND_POINT_COMPUTE, descriptorSet, setIndex);
}

void VulkanCommandList::setGraphicsDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bindDescriptorSet(graphicsLayout_, VK_PIPELINE_BIND_POINT_GRAPHICS, descriptorSet, setIndex);
}

void VulkanCommandList::setRaytracingDescriptorSet(const RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bindDescriptorSet(raytracingLayout_, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, descriptorSet, setIndex);
}

void VulkanCommandList::setGraphicsRootDescriptor(RenderBufferReference, uint32_t) {
    // Vulkan layouts have no root descriptors.
}

void VulkanCommandList::setIndexBuffer(const RenderIndexBufferView* view) {
    // A null view does not unbind; the index buffer bound before stays in effect, and the same
    // goes for a rejected format below.
    if (view == nullptr) {
        return;
    }
    const VulkanDevice* device = queue_->device();
    // Empty when the format is no index type or the device cannot use it. The device's 8-bit
    // support is passed in because that type comes from an optional extension.
    const std::optional<VkIndexType> type = vulkanBoundIndexTypeOf(view->format, device->indexTypeUint8());
    if (!type) {
        if (view->format == RenderFormat::R8_UINT) {
            std::fprintf(stderr,
                         "setIndexBuffer: 8-bit indices need VK_EXT_index_type_uint8, which %s lacks; "
                         "nothing is bound.\n",
                         device->getDescription().name.c_str());
        } else {
            std::fprintf(stderr, "setIndexBuffer: format %u is not an index format; nothing is bound.\n",
                         uint32_t(view->format));
        }
        return;
    }
    vkCmdBindIndexBuffer(commandBuffer_, bufferOf(view->buffer.ref), view->buffer.offset, *type);
}

void VulkanCommandList::setVertexBuffers(uint32_t startSlot, const RenderVertexBufferView* views, uint32_t viewCount,
                                         const RenderInputSlot*) {
    if (views == nullptr || viewCount == 0) {
        return;
    }
    // Reused between calls on the same thread to avoid allocations. Vulkan reads both arrays
    // during the call, so they need not live longer.
    thread_local std::vector<VkBuffer> buffers;
    thread_local std::vector<VkDeviceSize> offsets;
    buffers.clear();
    offsets.clear();
    const VulkanDevice* device = queue_->device();
    // Without null descriptors an absent buffer binds the device's placeholder.
    const VkBuffer absent = device->nullDescriptor() ? VK_NULL_HANDLE : device->placeholderVertexBuffer();
    for (uint32_t i = 0; i < viewCount; i++) {
        const VkBuffer buffer = bufferOf(views[i].buffer.ref);
        buffers.push_back(buffer != VK_NULL_HANDLE ? buffer : absent);
        // An absent buffer must go with offset 0: Vulkan demands it for the null handle, and the
        // view's own offset has no meaning inside the placeholder.
        offsets.push_back(buffer != VK_NULL_HANDLE ? views[i].buffer.offset : 0);
    }
    // This call takes no strides, so they have to come from the bound pipeline. viewCount
    // consecutive slots from startSlot are replaced, absent buffers included.
    vkCmdBindVertexBuffers(commandBuffer_, startSlot, viewCount, buffers.data(), offsets.data());
}

void VulkanCommandList::setViewports(const RenderViewport* viewports, uint32_t count) {
    const auto viewportOf = [](const RenderViewport& viewport) {
        return VkViewport{viewport.x,      viewport.y,        viewport.width,
                          viewport.height, viewport.minDepth, viewport.maxDepth};
    };
    // The common single viewport skips the vector. The first element is read whatever the count,
    // so the array must hold at least one.
    if (count < 2) {
        const VkViewport single = viewportOf(viewports[0]);
        vkCmdSetViewport(commandBuffer_, 0, 1, &single);
        return;
    }
    thread_local std::vector<VkViewport> list;
    list.clear();
    for (uint32_t i = 0; i < count; i++) {
        list.push_back(viewportOf(viewports[i]));
    }
    // Replaces viewports 0 to count - 1. More than one needs the multiViewport feature in Vulkan.
    vkCmdSetViewport(commandBuffer_, 0, count, list.data());
}

void VulkanCommandList::setScissors(const RenderRect* scissorRects, uint32_t count) {
    // As with viewports, the first rectangle is read whatever the count, so at least one must be
    // supplied.
    if (count < 2) {
        const VkRect2D single = vulkanRectOf(scissorRects[0]);
        vkCmdSetScissor(commandBuffer_, 0, 1, &single);
        return;
    }
    thread_local std::vector<VkRect2D> list;
    list.clear();
    for (uint32_t i = 0; i < count; i++) {
        list.push_back(vulkanRectOf(scissorRects[i]));
    }
    vkCmdSetScissor(commandBuffer_, 0, count, list.data());
}

void VulkanCommandList::setFramebuffer(const RenderFramebuffer* framebuffer) {
    // The open pass belongs to the old framebuffer, so it has to end before the pointer changes.
    // Setting the same framebuffer again also splits the pass. After a null framebuffer no pass is
    // opened and clears are ignored.
    endRenderPassIfOpen();
    framebuffer_ = static_cast<const VulkanFramebuffer*>(framebuffer);
}

void VulkanCommandList::setDepthBias(float constantFactor, float clamp, float slopeFactor) {
    vkCmdSetDepthBias(commandBuffer_, constantFactor, clamp, slopeFactor);
}

void VulkanCommandList::clearColor(uint32_t attachmentIndex, const float colorValue[4], const RenderRect* clearRects,
                                   uint32_t clearRectsCount) {
    if (framebuffer_ == nullptr) {
        return;
    }
    // vkCmdClearAttachments is valid only inside a render pass. Unlike a clear on load, it can
    // come between draws and affects just the given rectangles.
    beginRenderPassIfNeeded();
    thread_local std::vector<VkClearRect> rects;
    // The framebuffer's size stands in when no rectangles are given. Rectangles that are given are
    // not clipped here, and Vulkan requires them to lie inside the render area.
    vulkanClearRectsOf(clearRects, clearRectsCount, framebuffer_->getWidth(), framebuffer_->getHeight(), rects);
    VkClearAttachment attachment = {};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    // Counts the colour attachments of the subpass, not the attachments of the framebuffer as a
    // whole.
    attachment.colorAttachment = attachmentIndex;
    for (int i = 0; i < 4; i++) {
        attachment.clearValue.color.float32[i] = colorValue[i];
    }
    vkCmdClearAttachments(commandBuffer_, 1, &attachment, uint32_t(rects.size()), rects.data());
}

void VulkanCommandList::clearDepth(bool clearDepth, bool clearStencil, float depthValue, uint32_t stencilValue,
                                   const RenderRect* clearRects, uint32_t clearRectsCount) {
    if (framebuffer_ == nullptr) {
        return;
    }
    beginRenderPassIfNeeded();
    thread_local std::vector<VkClearRect> rects;
    vulkanClearRectsOf(clearRects, clearRectsCount, framebuffer_->getWidth(), framebuffer_->getHeight(), rects);
    VkClearAttachment attachment = {};
    attachment.aspectMask =
        (clearDepth ? VK_IMAGE_ASPECT_DEPTH_BIT : 0) | (clearStencil ? VK_IMAGE_ASPECT_STENCIL_BIT : 0);
    attachment.clearValue.depthStencil = {depthValue, stencilValue};
    vkCmdClearAttachments(commandBuffer_, 1, &attachment, uint32_t(rects.size()), rects.data());
}

void VulkanCommandList::copyBufferRegion(RenderBufferReference dstBuffer, RenderBufferReference srcBuffer,
                                         uint64_t size) {
    // Transfer commands are not allowed inside a render pass; the other copies close it for the
    // same reason.
    endRenderPassIfOpen();
    // VkBufferCopy lists the source offset first, the reverse of this method's parameter order.
    const VkBufferCopy region = {srcBuffer.offset, dstBuffer.offset, size};
    vkCmdCopyBuffer(commandBuffer_, bufferOf(srcBuffer.ref), bufferOf(dstBuffer.ref), 1, &region);
}

// The location types pick the Vulkan command: buffer to image, image to buffer or image to image.
// Two placed footprints match no branch and record nothing. Image layouts are the tracked ones, so
// a barrier must already have moved each texture into a layout that allows the copy.
void VulkanCommandList::copyTextureRegion(const RenderTextureCopyLocation& dstLocation,
                                          const RenderTextureCopyLocation& srcLocation, uint32_t dstX, uint32_t dstY,
                                          uint32_t dstZ, const RenderBox* srcBox) {
    endRenderPassIfOpen();
    using Type = RenderTextureCopyType;
    if (dstLocation.type == Type::SUBRESOURCE && srcLocation.type == Type::PLACED_FOOTPRINT) {
        const VulkanTexture& dst = textureOf(dstLocation.texture);
        // The size comes from the source footprint alone and srcBox is not read; dstX, dstY and
        // dstZ place the data in the image.
        const VkBufferImageCopy region = vulkanBufferImageCopyOf(
            srcLocation, dstLocation, dst.desc().format, aspectOf(dst), {int32_t(dstX), int32_t(dstY), int32_t(dstZ)});
        vkCmdCopyBufferToImage(commandBuffer_, bufferOf(srcLocation.buffer), dst.image(),
                               vulkanImageLayoutOf(dst.layout), 1, &region);
    } else if (dstLocation.type == Type::PLACED_FOOTPRINT && srcLocation.type == Type::SUBRESOURCE) {
        const VulkanTexture& src = textureOf(srcLocation.texture);
        // Only the box's near corner is used, as the place to read from; how much is read comes
        // from the destination footprint. The dst coordinates have no effect here, since the
        // footprint's own offset places the data in the buffer.
        const VkOffset3D offset = srcBox != nullptr
                                      ? VkOffset3D{int32_t(srcBox->left), int32_t(srcBox->top), int32_t(srcBox->front)}
                                      : VkOffset3D{0, 0, 0};
        const VkBufferImageCopy region =
            vulkanBufferImageCopyOf(dstLocation, srcLocation, src.desc().format, aspectOf(src), offset);
        vkCmdCopyImageToBuffer(commandBuffer_, src.image(), vulkanImageLayoutOf(src.layout),
                               bufferOf(dstLocation.buffer), 1, &region);
    } else if (dstLocation.type == Type::SUBRESOURCE && srcLocation.type == Type::SUBRESOURCE) {
        const VulkanTexture& dst = textureOf(dstLocation.texture);
        const VulkanTexture& src = textureOf(srcLocation.texture);
        // The source description is passed because, without a box, the extent is that of the
        // source level. Copying level 2 of a 1024 by 1024 source takes 256 by 256 texels.
        const VkImageCopy region = vulkanImageCopyOf(dstLocation, aspectOf(dst), srcLocation, aspectOf(src), src.desc(),
                                                     {int32_t(dstX), int32_t(dstY), int32_t(dstZ)}, srcBox);
        vkCmdCopyImage(commandBuffer_, src.image(), vulkanImageLayoutOf(src.layout), dst.image(),
                       vulkanImageLayoutOf(dst.layout), 1, &region);
    }
}

void VulkanCommandList::copyBuffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) {
    endRenderPassIfOpen();
    // The destination's size decides, so the source must be at least as large.
    const VkBufferCopy region = {0, 0, static_cast<const VulkanBuffer*>(dstBuffer)->desc().size};
    vkCmdCopyBuffer(commandBuffer_, bufferOf(srcBuffer), bufferOf(dstBuffer), 1, &region);
}

void VulkanCommandList::copyTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    endRenderPassIfOpen();
    const VulkanTexture& dst = textureOf(dstTexture);
    const VulkanTexture& src = textureOf(srcTexture);
    // Level count, layer count and sizes are taken from the destination, so the source must have
    // at least as many levels and layers and be large enough at each level.
    const RenderTextureDesc& desc = dst.desc();
    thread_local std::vector<VkImageCopy> regions;
    regions.clear();
    // One region per level, each covering all layers. A 1024 by 512 destination with 3 levels
    // gives 1024 by 512, 512 by 256 and 256 by 128.
    for (uint32_t level = 0; level < desc.mipLevels; level++) {
        VkImageCopy region = {};
        region.srcSubresource = {aspectOf(src), level, 0, desc.arraySize};
        region.dstSubresource = {aspectOf(dst), level, 0, desc.arraySize};
        region.extent = vulkanMipExtentOf(desc, level);
        regions.push_back(region);
    }
    vkCmdCopyImage(commandBuffer_, src.image(), vulkanImageLayoutOf(src.layout), dst.image(),
                   vulkanImageLayoutOf(dst.layout), uint32_t(regions.size()), regions.data());
}

void VulkanCommandList::resolveTexture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    // The null rectangle together with offset 0, 0 selects the full size of the destination.
    resolveTextureRegion(dstTexture, 0, 0, srcTexture, nullptr, RenderResolveMode::AVERAGE);
}

void VulkanCommandList::resolveTextureRegion(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                                             const RenderTexture* srcTexture, const RenderRect* srcRect,
                                             RenderResolveMode) {
    const VulkanTexture& dst = textureOf(dstTexture);
    const VulkanTexture& src = textureOf(srcTexture);
    const VkImageResolve region = vulkanImageResolveOf(aspectOf(dst), aspectOf(src), dst.desc(), dstX, dstY, srcRect);
    // Uses the tracked layouts, so both textures must have been brought into suitable ones by an
    // earlier barrier.
    vkCmdResolveImage(commandBuffer_, src.image(), vulkanImageLayoutOf(src.layout), dst.image(),
                      vulkanImageLayoutOf(dst.layout), 1, &region);
}

void VulkanCommandList::buildBottomLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                           RenderBufferReference scratchBuffer,
                                           const RenderBottomLevelASBuildInfo& buildInfo) {
    if (!stageSupport_.raytracing) {
        return;
    }
    const auto* structure = static_cast<const VulkanAccelerationStructure*>(dstAccelerationStructure);
    auto info = vulkanStruct<VkAccelerationStructureBuildGeometryInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR);
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    info.flags = buildFlagsOf(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.dstAccelerationStructure = structure->handle();
    info.geometryCount = buildInfo.meshCount;
    // buildData must already hold meshCount Vulkan geometry structures one after another; the
    // bytes are reinterpreted, not converted. They are read while the command is recorded, but the
    // GPU buffers they point to must live until the build has run.
    info.pGeometries = reinterpret_cast<const VkAccelerationStructureGeometryKHR*>(buildInfo.buildData.data());
    info.scratchData.deviceAddress = addressOf(scratchBuffer);
    // One range per geometry: each mesh builds its own triangles.
    thread_local std::vector<VkAccelerationStructureBuildRangeInfoKHR> ranges;
    ranges.clear();
    for (uint32_t i = 0; i < buildInfo.meshCount && i < buildInfo.meshPrimitiveCounts.size(); i++) {
        // The fields are the primitive count, the primitive offset, the first vertex and the
        // transform offset. The zeros mean that each geometry starts at the addresses it already
        // names.
        ranges.push_back({buildInfo.meshPrimitiveCounts[i], 0, 0, 0});
    }
    // Vulkan reads one range per geometry, so too few would be read past the end. Three meshes
    // with two counts give two ranges, and the build is dropped with a message. Surplus counts are
    // ignored by the loop above.
    if (ranges.size() != buildInfo.meshCount) {
        std::fprintf(stderr, "The build info holds %u primitive counts for %u meshes.\n",
                     uint32_t(buildInfo.meshPrimitiveCounts.size()), buildInfo.meshCount);
        return;
    }
    // The command takes an array of range lists, one for each structure being built; with a single
    // structure, the address of this pointer is that array.
    const VkAccelerationStructureBuildRangeInfoKHR* rangeList = ranges.data();
    vkCmdBuildAccelerationStructuresKHR(commandBuffer_, 1, &info, &rangeList);
}

void VulkanCommandList::buildTopLevelAS(const RenderAccelerationStructure* dstAccelerationStructure,
                                        RenderBufferReference scratchBuffer, RenderBufferReference instancesBuffer,
                                        const RenderTopLevelASBuildInfo& buildInfo) {
    if (!stageSupport_.raytracing) {
        return;
    }
    const auto* structure = static_cast<const VulkanAccelerationStructure*>(dstAccelerationStructure);
    auto geometry =
        vulkanStruct<VkAccelerationStructureGeometryKHR>(VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR);
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances = vulkanStruct<VkAccelerationStructureGeometryInstancesDataKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR);
    // The buffer holds the instance records themselves, packed one after another, rather than a
    // list of addresses to them.
    geometry.geometry.instances.arrayOfPointers = VK_FALSE;
    geometry.geometry.instances.data.deviceAddress = addressOf(instancesBuffer);
    auto info = vulkanStruct<VkAccelerationStructureBuildGeometryInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR);
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    // The flags the sizes were queried with.
    info.flags = buildFlagsOf(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.dstAccelerationStructure = structure->handle();
    // A top-level structure must have exactly one geometry; the number of instances goes into the
    // range below as its primitive count.
    info.geometryCount = 1;
    info.pGeometries = &geometry;
    info.scratchData.deviceAddress = addressOf(scratchBuffer);
    const VkAccelerationStructureBuildRangeInfoKHR range = {buildInfo.instanceCount, 0, 0, 0};
    const VkAccelerationStructureBuildRangeInfoKHR* rangeList = &range;
    vkCmdBuildAccelerationStructuresKHR(commandBuffer_, 1, &info, &rangeList);
}

void VulkanCommandList::discardTexture(const RenderTexture*) {
    // Vulkan discards through layouts: a barrier from NONE.
}

void VulkanCommandList::resetQueryPool(const RenderQueryPool* queryPool, uint32_t queryFirstIndex,
                                       uint32_t queryCount) {
    // Vulkan requires a query to be reset before it is written again, so this has to be recorded
    // ahead of writeTimestamp for the same indices.
    vkCmdResetQueryPool(commandBuffer_, static_cast<const VulkanQueryPool*>(queryPool)->queryPool(), queryFirstIndex,
                        queryCount);
}

void VulkanCommandList::writeTimestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) {
    // At the bottom of the pipe the time is written once the earlier commands have completed, so
    // the difference between two queries spans the work recorded between them.
    vkCmdWriteTimestamp(commandBuffer_, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT,
                        static_cast<const VulkanQueryPool*>(queryPool)->queryPool(), queryIndex);
}

} // namespace strata
