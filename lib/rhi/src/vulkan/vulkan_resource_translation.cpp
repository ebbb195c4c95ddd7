/*
 * Turns descriptions of buffers, textures, samplers and descriptor ranges into the flags, enum
 * values and create-info structures that Vulkan takes, and into memory requests for the allocator.
 * The functions keep no state and create no Vulkan objects; results depend on the arguments alone.
 * The two create-info functions sit on top: they gather size, format, usage and flags from the
 * smaller translations, then add queue-family sharing. Memory is described apart from usage, so a
 * caller creating a buffer needs both results and sets the pool itself. Several enum translations
 * answer an unknown value with a MAX_ENUM marker, which is not a usable Vulkan value.
 */
#include "vulkan/vulkan_resource_translation.h"

#include "vulkan/vulkan_translation.h"

namespace strata {

namespace {

// Resources that more than one family touches are concurrent over all of them.
template <typename CreateInfo>
void shareAcrossFamilies(const VulkanSharing& sharing, CreateInfo& info) {
    // With one family or none to share between, the list may be empty and the pointer is then
    // null. Vulkan reads the count and the indices in concurrent mode and ignores them in
    // exclusive mode.
    info.sharingMode = sharing.mode;
    info.queueFamilyIndexCount = uint32_t(sharing.families.size());
    info.pQueueFamilyIndices = sharing.families.empty() ? nullptr : sharing.families.data();
}

} // namespace

// The device-address choice is passed straight through to the usage translation, so the caller can
// read the final decision back from info.usage.
VkBufferCreateInfo vulkanBufferCreateInfoOf(const RenderBufferDesc& desc, const VulkanSharing& sharing,
                                            bool bufferDeviceAddress) {
    auto info = vulkanStruct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    info.size = desc.size;
    info.usage = vulkanBufferUsageOf(desc, bufferDeviceAddress);
    shareAcrossFamilies(sharing, info);
    return info;
}

// Type, format, tiling and usage each come from their own translation; extent, mip and layer
// counts are copied unchecked, so a zero in the description reaches Vulkan as zero.
VkImageCreateInfo vulkanImageCreateInfoOf(const RenderTextureDesc& desc, const VulkanSharing& sharing) {
    auto info = vulkanStruct<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    info.imageType = vulkanImageTypeOf(desc.dimension);
    info.format = vulkanFormatOf(desc.format);
    info.extent = {desc.width, desc.height, desc.depth};
    info.mipLevels = desc.mipLevels;
    info.arrayLayers = desc.arraySize;
    // Vulkan's sample-count bits equal the counts they name, so a count of 4 casts directly to
    // VK_SAMPLE_COUNT_4_BIT. The count has to be a power of two from 1 to 64.
    info.samples = VkSampleCountFlagBits(desc.multisampling.sampleCount);
    info.tiling = vulkanImageTilingOf(desc.arrangement);
    shareAcrossFamilies(sharing, info);
    // The image starts with no defined contents, so its first use has to transition it out of the
    // undefined layout.
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    info.usage = vulkanImageUsageOf(desc.flags);
    info.flags = vulkanImageCreateFlagsOf(desc.flags);
    // Custom sample locations on a depth target need this flag at creation time. It is added after
    // the general flags are assigned, since the assignment above would overwrite it.
    if (hasAny(desc.flags, RenderTextureFlags::DEPTH_TARGET) && desc.multisampling.sampleLocationsEnabled) {
        info.flags |= VK_IMAGE_CREATE_SAMPLE_LOCATIONS_COMPATIBLE_DEPTH_BIT_EXT;
    }
    return info;
}

// Builds the mask in three steps: bits from the buffer flags, the device-address bit, then
// transfer bits from the heap type. For example, a CONSTANT buffer on the DEFAULT heap of a device
// with addresses gets uniform, device-address, transfer-source and transfer-destination usage.
VkBufferUsageFlags vulkanBufferUsageOf(const RenderBufferDesc& desc, bool bufferDeviceAddress) {
    const RenderBufferFlags flags = desc.flags;
    VkBufferUsageFlags usage = 0;
    if (hasAny(flags, RenderBufferFlags::VERTEX)) {
        usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    }
    if (hasAny(flags, RenderBufferFlags::INDEX)) {
        usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    }
    // Scratch space for acceleration structure builds has no usage bit of its own; Vulkan requires
    // storage-buffer usage for it, so either flag sets the same bit.
    if (hasAny(flags, RenderBufferFlags::STORAGE | RenderBufferFlags::ACCELERATION_STRUCTURE_SCRATCH)) {
        usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    }
    if (hasAny(flags, RenderBufferFlags::CONSTANT)) {
        usage |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    }
    // Typed access goes through texel buffers. FORMATTED alone allows uniform texel reads;
    // together with STORAGE it also allows storage texel access, while STORAGE alone adds no texel
    // usage.
    if (hasAny(flags, RenderBufferFlags::FORMATTED)) {
        usage |= VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT;
        if (hasAny(flags, RenderBufferFlags::STORAGE)) {
            usage |= VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT;
        }
    }
    if (hasAny(flags, RenderBufferFlags::ACCELERATION_STRUCTURE)) {
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR;
    }
    if (hasAny(flags, RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT)) {
        usage |= VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_BUILD_INPUT_READ_ONLY_BIT_KHR;
    }
    if (hasAny(flags, RenderBufferFlags::SHADER_BINDING_TABLE)) {
        usage |= VK_BUFFER_USAGE_SHADER_BINDING_TABLE_BIT_KHR;
    }
    // The kinds of buffer that receive a device address. A buffer with just VERTEX, INDEX or
    // STORAGE is outside this set and gets none, even when the device supports addresses.
    const RenderBufferFlags addressed = RenderBufferFlags::CONSTANT | RenderBufferFlags::ACCELERATION_STRUCTURE |
                                        RenderBufferFlags::ACCELERATION_STRUCTURE_INPUT |
                                        RenderBufferFlags::ACCELERATION_STRUCTURE_SCRATCH |
                                        RenderBufferFlags::SHADER_BINDING_TABLE;
    if (bufferDeviceAddress && hasAny(flags, addressed)) {
        usage |= VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    }
    // Copy directions follow the heap: upload memory is copied from, readback memory is copied
    // into, and the device-local kinds may be either end of a copy.
    switch (desc.heapType) {
    case RenderHeapType::DEFAULT:
    case RenderHeapType::GPU_UPLOAD:
        usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        break;
    case RenderHeapType::UPLOAD:
        usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
        break;
    case RenderHeapType::READBACK:
        usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
        break;
    default:
        break;
    }
    return usage;
}

// Leaves the pool unset for the caller to fill in. Host access is requested by intent, sequential
// writes for uploads and random access for readback, which leaves the choice of memory type to the
// allocator.
VulkanAllocationDesc vulkanBufferAllocationOf(const RenderBufferDesc& desc) {
    VulkanAllocationDesc allocation;
    switch (desc.heapType) {
    case RenderHeapType::DEFAULT:
        // A preference, not a requirement: the allocator may fall back to other memory when no
        // device-local type fits.
        allocation.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        break;
    case RenderHeapType::UPLOAD:
        allocation.flags = VulkanAllocationFlags::HOST_ACCESS_SEQUENTIAL_WRITE;
        break;
    case RenderHeapType::READBACK:
        allocation.flags = VulkanAllocationFlags::HOST_ACCESS_RANDOM;
        break;
    case RenderHeapType::GPU_UPLOAD:
        allocation.flags = VulkanAllocationFlags::HOST_ACCESS_SEQUENTIAL_WRITE;
        // Both properties are required here, so on a device without memory that is device-local
        // and host-visible at once the allocation fails instead of landing elsewhere.
        allocation.requiredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
        break;
    default:
        break;
    }
    // Added to the host-access flags already chosen, so a committed upload buffer keeps its
    // sequential-write access and also gets memory of its own.
    if (desc.committed) {
        allocation.flags |= VulkanAllocationFlags::DEDICATED_MEMORY;
    }
    return allocation;
}

VulkanAllocationDesc vulkanPoolAllocationOf(RenderHeapType heapType) {
    VulkanAllocationDesc allocation;
    switch (heapType) {
    case RenderHeapType::READBACK:
        allocation.flags = VulkanAllocationFlags::HOST_ACCESS_RANDOM;
        break;
    case RenderHeapType::UPLOAD:
        allocation.flags = VulkanAllocationFlags::HOST_ACCESS_SEQUENTIAL_WRITE;
        break;
    case RenderHeapType::DEFAULT:
        allocation.preferredFlags = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
        break;
    default:
        break;
    }
    return allocation;
}

// The dimension picks the family and the layer count picks its array form: a 2D view of 1 layer is
// 2D and one of 4 layers is 2D_ARRAY. Cubes use six faces, so 6 layers stay a single cube and 12
// become a cube array. 3D views ignore the count.
VkImageViewType vulkanViewTypeOf(RenderTextureViewDimension dimension, uint32_t layerCount) {
    switch (dimension) {
    case RenderTextureViewDimension::TEXTURE_1D:
        return layerCount >= 2 ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
    case RenderTextureViewDimension::TEXTURE_2D:
        return layerCount >= 2 ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    case RenderTextureViewDimension::TEXTURE_3D:
        return VK_IMAGE_VIEW_TYPE_3D;
    case RenderTextureViewDimension::TEXTURE_CUBE:
        return layerCount >= 7 ? VK_IMAGE_VIEW_TYPE_CUBE_ARRAY : VK_IMAGE_VIEW_TYPE_CUBE;
    default:
        return VK_IMAGE_VIEW_TYPE_MAX_ENUM;
    }
}

// Works from the texture's own dimension, which has no cube case, so a texture of 6 layers meant
// as a cube is seen here as a 2D array. A cube view has to be asked for explicitly.
VkImageViewType vulkanDefaultViewTypeOf(RenderTextureDimension dimension, uint32_t arraySize) {
    switch (dimension) {
    case RenderTextureDimension::TEXTURE_1D:
        return vulkanViewTypeOf(RenderTextureViewDimension::TEXTURE_1D, arraySize);
    case RenderTextureDimension::TEXTURE_2D:
        return vulkanViewTypeOf(RenderTextureViewDimension::TEXTURE_2D, arraySize);
    case RenderTextureDimension::TEXTURE_3D:
        return VK_IMAGE_VIEW_TYPE_3D;
    default:
        return VK_IMAGE_VIEW_TYPE_MAX_ENUM;
    }
}

VkImageType vulkanImageTypeOf(RenderTextureDimension dimension) {
    switch (dimension) {
    case RenderTextureDimension::TEXTURE_1D:
        return VK_IMAGE_TYPE_1D;
    case RenderTextureDimension::TEXTURE_3D:
        return VK_IMAGE_TYPE_3D;
    case RenderTextureDimension::TEXTURE_2D:
        return VK_IMAGE_TYPE_2D;
    default:
        return VK_IMAGE_TYPE_MAX_ENUM;
    }
}

// Each channel is translated separately, so one unknown value falls back to identity without
// affecting the other three.
VkComponentMapping vulkanComponentMappingOf(const RenderComponentMapping& mapping) {
    auto swizzle = [](RenderSwizzle value) {
        const uint32_t raw = uint32_t(value);
        // Relies on the values 1 to 6 matching Vulkan's order of ZERO, ONE, R, G, B, A. Reordering
        // RenderSwizzle would silently change the channels.
        return raw >= 1 && raw <= 6 ? VkComponentSwizzle(raw) : VK_COMPONENT_SWIZZLE_IDENTITY;
    };
    return {swizzle(mapping.r), swizzle(mapping.g), swizzle(mapping.b), swizzle(mapping.a)};
}

// The small lambdas translate values used several times: one filter rule for two filters and one
// address rule for three axes.
VkSamplerCreateInfo vulkanSamplerInfoOf(const RenderSamplerDesc& desc) {
    auto filter = [](RenderFilter value) {
        return value == RenderFilter::LINEAR ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    };
    auto address = [](RenderTextureAddressMode mode) {
        switch (mode) {
        case RenderTextureAddressMode::MIRROR:
            return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
        case RenderTextureAddressMode::CLAMP:
            return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        case RenderTextureAddressMode::BORDER:
            return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
        case RenderTextureAddressMode::MIRROR_ONCE:
            return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
        case RenderTextureAddressMode::WRAP:
            return VK_SAMPLER_ADDRESS_MODE_REPEAT;
        default:
            return VK_SAMPLER_ADDRESS_MODE_MAX_ENUM;
        }
    };
    auto info = vulkanStruct<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
    info.magFilter = filter(desc.magFilter);
    info.minFilter = filter(desc.minFilter);
    info.mipmapMode =
        desc.mipmapMode == RenderMipmapMode::LINEAR ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = address(desc.addressU);
    info.addressModeV = address(desc.addressV);
    info.addressModeW = address(desc.addressW);
    info.mipLodBias = desc.mipLODBias;
    info.anisotropyEnable = desc.anisotropyEnabled;
    info.maxAnisotropy = float(desc.maxAnisotropy);
    info.compareEnable = desc.comparisonEnabled;
    // The interface's functions start at 1 because 0 is NONE, while Vulkan's start at 0, hence the
    // subtraction: 1 becomes 0, VK_COMPARE_OP_NEVER, and 8 becomes 7, VK_COMPARE_OP_ALWAYS. NONE
    // is handled first because 0 - 1 would wrap around.
    info.compareOp = desc.comparisonFunc == RenderComparisonFunction::NONE
                         ? VK_COMPARE_OP_NEVER
                         : VkCompareOp(uint32_t(desc.comparisonFunc) - 1);
    info.minLod = desc.minLOD;
    info.maxLod = desc.maxLOD;
    switch (desc.borderColor) {
    case RenderBorderColor::OPAQUE_BLACK:
        info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_BLACK;
        break;
    case RenderBorderColor::OPAQUE_WHITE:
        info.borderColor = VK_BORDER_COLOR_FLOAT_OPAQUE_WHITE;
        break;
    // Transparent black is also the fallback for unknown colours. The border colour matters just
    // for axes that clamp to the border.
    default:
        info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
        break;
    }
    info.unnormalizedCoordinates = VK_FALSE;
    return info;
}

// Read-only and read-write forms differ for formatted buffers and textures, since Vulkan has
// separate sampled, uniform and storage descriptor types for them.
VkDescriptorType vulkanDescriptorTypeOf(RenderDescriptorRangeType type) {
    switch (type) {
    case RenderDescriptorRangeType::CONSTANT_BUFFER:
        return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    case RenderDescriptorRangeType::FORMATTED_BUFFER:
        return VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER;
    case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
        return VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER;
    case RenderDescriptorRangeType::TEXTURE:
        return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case RenderDescriptorRangeType::READ_WRITE_TEXTURE:
        return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case RenderDescriptorRangeType::SAMPLER:
        return VK_DESCRIPTOR_TYPE_SAMPLER;
    // Structured and byte-address buffers share one descriptor type whether or not the shader
    // writes them; Vulkan has no separate read-only storage descriptor.
    case RenderDescriptorRangeType::STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::BYTE_ADDRESS_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER:
        return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case RenderDescriptorRangeType::ACCELERATION_STRUCTURE:
        return VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
    default:
        return VK_DESCRIPTOR_TYPE_MAX_ENUM;
    }
}

} // namespace strata
