/*
 * Creates buffers, textures and their views on the device, and destroys them with their owning
 * objects. Each constructor translates its description, asks the device's allocator or Vulkan for
 * the object, and on failure reports the result and leaves a null handle instead of throwing.
 * Later calls and destructors test those handles, so a failed object can still be used and
 * destroyed, though its views stay null too. Views keep a plain pointer to their buffer or texture
 * and reach the device through it, so they have to be destroyed before their parent, and the
 * parent before the device.
 */
#include "vulkan/vulkan_resources.h"

#include "common/failure_report.h"
#include "common/resource_rules.h"
#include "vulkan/vulkan_device.h"
#include "vulkan/vulkan_pool.h"
#include "vulkan/vulkan_resource_translation.h"
#include "vulkan/vulkan_translation.h"

namespace strata {

// ---- Buffers -----------------------------------------------------------------

VulkanBuffer::VulkanBuffer(VulkanDevice* device, VulkanPool* pool, const RenderBufferDesc& desc)
    : device_(device), pool_(pool), desc_(desc) {
    // The create-info may point into the device's sharing record, which the device holds, so it
    // stays valid until the allocator call below.
    const VkBufferCreateInfo info =
        vulkanBufferCreateInfoOf(desc, device_->sharing(), device_->getCapabilities().bufferDeviceAddress);
    // Taken from the final usage rather than the description's flags, so getDeviceAddress agrees
    // with how the buffer was really created.
    deviceAddressable_ = info.usage & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    VulkanAllocationDesc allocation = vulkanBufferAllocationOf(desc);
    // A null pool means the allocator's default memory. A pool that failed to be created also
    // gives null here, which is why it is told apart before allocating.
    allocation.pool = pool_ ? pool_->memoryPool() : nullptr;

    // Shader binding tables have to start at a multiple of this alignment, and Vulkan's ordinary
    // buffer requirements do not promise it. With a value of 64, a table placed at offset 96 would
    // be moved on to 128. A value of 0 takes the ordinary path.
    const VkDeviceSize tableAlignment = device_->rayTracingProperties().shaderGroupBaseAlignment;
    VkResult result;
    if (pool_ && !pool_->memoryPool()) {
        // The pool could not be made: nothing is placed elsewhere instead.
        result = VK_ERROR_INITIALIZATION_FAILED;
    } else if (hasAny(desc.flags, RenderBufferFlags::SHADER_BINDING_TABLE) && tableAlignment != 0) {
        result = device_->allocator()->createBufferWithAlignment(info, allocation, tableAlignment, &buffer_,
                                                                 &allocation_, &allocationInfo_);
    } else {
        result = device_->allocator()->createBuffer(info, allocation, &buffer_, &allocation_, &allocationInfo_);
    }
    if (result != VK_SUCCESS) {
        reportFailure("vmaCreateBuffer", uint32_t(result));
        // Null handles mark the failure for the destructor, map, unmap, getDeviceAddress and the
        // formatted view.
        buffer_ = VK_NULL_HANDLE;
        allocation_ = nullptr;
    }
}

VulkanBuffer::~VulkanBuffer() {
    if (buffer_ != VK_NULL_HANDLE) {
        device_->allocator()->destroyBuffer(buffer_, allocation_);
    }
}

// Maps the whole allocation whatever subresource and range are passed. Returns null when the
// buffer was not created or mapping fails, so callers have to check the pointer; a successful map
// needs a matching unmap.
void* VulkanBuffer::map(uint32_t, const RenderRange*) {
    if (!allocation_) {
        return nullptr;
    }
    // The allocator invalidates memory that is not host-coherent, so reads see
    // what the GPU wrote.
    void* data = nullptr;
    VkResult result = device_->allocator()->mapMemory(allocation_, &data);
    if (result != VK_SUCCESS) {
        reportFailure("vmaMapMemory", uint32_t(result));
        return nullptr;
    }
    return data;
}

void VulkanBuffer::unmap(uint32_t, const RenderRange*) {
    // Flushes memory that is not host-coherent.
    if (allocation_) {
        device_->allocator()->unmapMemory(allocation_);
    }
}

// The view holds a pointer to this buffer, so the caller has to release it before the buffer.
std::unique_ptr<RenderBufferFormattedView> VulkanBuffer::createBufferFormattedView(RenderFormat format) {
    return std::make_unique<VulkanBufferFormattedView>(this, format);
}

void VulkanBuffer::setName(const char*) {}

// Returns 0 for a buffer that has no address. Vulkan forbids asking for the address of a buffer
// created without that usage, so the test comes before the call.
uint64_t VulkanBuffer::getDeviceAddress() const {
    // Only buffers made with the device-address usage have one.
    if (buffer_ == VK_NULL_HANDLE || !deviceAddressable_) {
        return 0;
    }
    auto info = vulkanStruct<VkBufferDeviceAddressInfo>(VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO);
    info.buffer = buffer_;
    return vkGetBufferDeviceAddress(device_->device(), &info);
}

// Covers the whole buffer from offset 0 in the given format. When the buffer itself failed, the
// constructor returns early and the view stays null without a second report.
VulkanBufferFormattedView::VulkanBufferFormattedView(VulkanBuffer* buffer, RenderFormat format) : buffer_(buffer) {
    if (buffer_->buffer() == VK_NULL_HANDLE) {
        return;
    }
    auto info = vulkanStruct<VkBufferViewCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO);
    info.buffer = buffer_->buffer();
    info.format = vulkanFormatOf(format);
    info.offset = 0;
    info.range = buffer_->desc().size;
    VkResult result = vkCreateBufferView(buffer_->device()->device(), &info, nullptr, &view_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateBufferView", uint32_t(result));
        view_ = VK_NULL_HANDLE;
    }
}

VulkanBufferFormattedView::~VulkanBufferFormattedView() {
    if (view_ != VK_NULL_HANDLE) {
        vkDestroyBufferView(buffer_->device()->device(), view_, nullptr);
    }
}

// ---- Textures ----------------------------------------------------------------

VulkanTexture::VulkanTexture(VulkanDevice* device, VulkanPool* pool, const RenderTextureDesc& desc)
    : device_(device), pool_(pool), desc_(desc) {
    // The stored description outlives this call, while the clear value it points to belongs to the
    // caller, so the pointer is dropped to avoid keeping one that may dangle.
    desc_.optimizedClearValue = nullptr;
    format_ = vulkanFormatOf(desc.format);
    aspect_ = vulkanViewAspectOf(desc.flags);

    const VkImageCreateInfo info = vulkanImageCreateInfoOf(desc, device_->sharing());
    VulkanAllocationDesc allocation;
    // Textures prefer device-local memory whatever their description says about placement, and a
    // committed one asks for memory of its own.
    allocation.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
    if (desc.committed) {
        allocation.flags = VulkanAllocationFlags::DEDICATED_MEMORY;
    }
    allocation.pool = pool_ ? pool_->memoryPool() : nullptr;
    // As for buffers, a pool that could not be made fails the texture instead of letting it fall
    // into default memory.
    VkResult result = pool_ && !pool_->memoryPool() ? VK_ERROR_INITIALIZATION_FAILED
                                                    : device_->allocator()->createImage(info, allocation, &image_,
                                                                                        &allocation_, &allocationInfo_);
    if (result != VK_SUCCESS) {
        reportFailure("vmaCreateImage", uint32_t(result));
        image_ = VK_NULL_HANDLE;
        allocation_ = nullptr;
        // Without an image there is nothing to view, so the default range and view are left unset.
        return;
    }

    // The default view spans all mips and layers: a 2D texture with 10 mips and 6 layers gets mips
    // 0 to 9, layers 0 to 5 and a 2D array view.
    defaultRange_ = {aspect_, 0, desc.mipLevels, 0, desc.arraySize};
    auto viewInfo = vulkanStruct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    viewInfo.image = image_;
    viewInfo.viewType = vulkanDefaultViewTypeOf(desc.dimension, desc.arraySize);
    viewInfo.format = format_;
    viewInfo.subresourceRange = defaultRange_;
    result = vkCreateImageView(device_->device(), &viewInfo, nullptr, &defaultView_);
    // A failed default view does not undo the image: the texture keeps it, and the destructor
    // still frees it.
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateImageView", uint32_t(result));
        defaultView_ = VK_NULL_HANDLE;
    }
}

// Wraps an image created elsewhere. With ownsImage_ false and no allocation, the destructor frees
// the view made here but leaves the image to its owner, which has to keep it alive as long as this
// object.
VulkanTexture::VulkanTexture(VulkanDevice* device, VkImage image, VkFormat format, const RenderTextureDesc& desc)
    : image_(image), format_(format), device_(device), pool_(nullptr), ownsImage_(false), desc_(desc) {
    desc_.optimizedClearValue = nullptr;
    // Wrapped images are viewed as a single 2D mip and layer, whatever counts the description
    // gives.
    defaultRange_ = {aspect_, 0, 1, 0, 1};
    auto viewInfo = vulkanStruct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    viewInfo.image = image_;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = format_;
    viewInfo.subresourceRange = defaultRange_;
    VkResult result = vkCreateImageView(device_->device(), &viewInfo, nullptr, &defaultView_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateImageView", uint32_t(result));
        defaultView_ = VK_NULL_HANDLE;
    }
}

// The view goes first because it refers to the image, which must still exist while the view does.
VulkanTexture::~VulkanTexture() {
    if (defaultView_ != VK_NULL_HANDLE) {
        vkDestroyImageView(device_->device(), defaultView_, nullptr);
    }
    if (image_ != VK_NULL_HANDLE && ownsImage_) {
        device_->allocator()->destroyImage(image_, allocation_);
    }
}

std::unique_ptr<RenderTextureView> VulkanTexture::createTextureView(const RenderTextureViewDesc& desc) {
    return std::make_unique<VulkanTextureView>(this, desc);
}

void VulkanTexture::setName(const char*) {}

// The requested mips and layers are first limited to what the texture has, then used for both the
// range and the view type.
VulkanTextureView::VulkanTextureView(const VulkanTexture* texture, const RenderTextureViewDesc& desc)
    : texture_(texture), desc_(desc) {
    if (texture_->image() == VK_NULL_HANDLE) {
        return;
    }
    const RenderTextureDesc& textureDesc = texture_->desc();
    const uint32_t mipCount = clampedViewCount(textureDesc.mipLevels, desc.mipSlice, desc.mipLevels);
    const uint32_t layerCount = clampedViewCount(textureDesc.arraySize, desc.arrayIndex, desc.arraySize);
    auto info = vulkanStruct<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    info.image = texture_->image();
    // Chosen from the limited layer count, not the requested one, so type and range agree: a 2D
    // view left with 1 layer becomes a plain 2D view, not an array.
    info.viewType = vulkanViewTypeOf(desc.dimension, layerCount);
    // The view's own format is used, which may differ from the texture's, while the aspect below
    // comes from the texture.
    info.format = vulkanFormatOf(desc.format);
    info.components = vulkanComponentMappingOf(desc.componentMapping);
    info.subresourceRange = {texture_->viewAspect(), desc.mipSlice, mipCount, desc.arrayIndex, layerCount};
    VkResult result = vkCreateImageView(texture_->device()->device(), &info, nullptr, &view_);
    if (result != VK_SUCCESS) {
        reportFailure("vkCreateImageView", uint32_t(result));
        view_ = VK_NULL_HANDLE;
    }
}

// Reads the device through the texture, so the texture object must still exist at this point.
VulkanTextureView::~VulkanTextureView() {
    if (view_ != VK_NULL_HANDLE) {
        vkDestroyImageView(texture_->device()->device(), view_, nullptr);
    }
}

} // namespace strata
