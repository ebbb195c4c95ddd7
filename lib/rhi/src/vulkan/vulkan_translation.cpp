/*
 * Turns the engine's formats, layouts, flags, rectangles and device types into the Vulkan values
 * that stand for them. Formats and image layouts go through constant tables indexed by the enum's
 * numeric value, so the order of the entries is the mapping itself; the rest is decided by flag
 * tests and switches. Nothing here keeps mutable state or calls Vulkan, so the functions may run
 * in any order. Two of them build on helpers: the index type that gets bound filters the plain
 * index type, and the sample counts depend on the depth-format test. Input outside the known range
 * gets a fallback value instead of an error.
 */
#include "vulkan/vulkan_translation.h"

namespace strata {

namespace {

// Entry N belongs to the RenderFormat whose value is N, so a format inserted in the enum needs its
// entry at the same position, or each later format shifts by one. An entry too many fails to
// compile, but a missing one goes unnoticed: the tail is filled with zero, which is
// VK_FORMAT_UNDEFINED. Vulkan has no typeless formats, so each TYPELESS entry names a concrete
// format of the same size.
constexpr VkFormat kVulkanFormats[kRenderFormatCount] = {
    VK_FORMAT_UNDEFINED,
    VK_FORMAT_R32G32B32A32_SFLOAT, // R32G32B32A32_TYPELESS
    VK_FORMAT_R32G32B32A32_SFLOAT,
    VK_FORMAT_R32G32B32A32_UINT,
    VK_FORMAT_R32G32B32A32_SINT,
    VK_FORMAT_R32G32B32_SFLOAT, // R32G32B32_TYPELESS
    VK_FORMAT_R32G32B32_SFLOAT,
    VK_FORMAT_R32G32B32_UINT,
    VK_FORMAT_R32G32B32_SINT,
    VK_FORMAT_R16G16B16A16_SFLOAT, // R16G16B16A16_TYPELESS
    VK_FORMAT_R16G16B16A16_SFLOAT,
    VK_FORMAT_R16G16B16A16_UNORM,
    VK_FORMAT_R16G16B16A16_UINT,
    VK_FORMAT_R16G16B16A16_SNORM,
    VK_FORMAT_R16G16B16A16_SINT,
    VK_FORMAT_R32G32_SFLOAT, // R32G32_TYPELESS
    VK_FORMAT_R32G32_SFLOAT,
    VK_FORMAT_R32G32_UINT,
    VK_FORMAT_R32G32_SINT,
    VK_FORMAT_R8G8B8A8_UNORM, // R8G8B8A8_TYPELESS
    VK_FORMAT_R8G8B8A8_UNORM,
    VK_FORMAT_R8G8B8A8_UINT,
    VK_FORMAT_R8G8B8A8_SNORM,
    VK_FORMAT_R8G8B8A8_SINT,
    VK_FORMAT_B8G8R8A8_UNORM,
    VK_FORMAT_R16G16_SFLOAT, // R16G16_TYPELESS
    VK_FORMAT_R16G16_SFLOAT,
    VK_FORMAT_R16G16_UNORM,
    VK_FORMAT_R16G16_UINT,
    VK_FORMAT_R16G16_SNORM,
    VK_FORMAT_R16G16_SINT,
    VK_FORMAT_R32_SFLOAT, // R32_TYPELESS
    VK_FORMAT_D32_SFLOAT,
    VK_FORMAT_D32_SFLOAT_S8_UINT,
    VK_FORMAT_R32_SFLOAT,
    VK_FORMAT_R32_UINT,
    VK_FORMAT_R32_SINT,
    VK_FORMAT_R8G8_UNORM, // R8G8_TYPELESS
    VK_FORMAT_R8G8_UNORM,
    VK_FORMAT_R8G8_UINT,
    VK_FORMAT_R8G8_SNORM,
    VK_FORMAT_R8G8_SINT,
    VK_FORMAT_R16_SFLOAT, // R16_TYPELESS
    VK_FORMAT_R16_SFLOAT,
    VK_FORMAT_D16_UNORM,
    VK_FORMAT_R16_UNORM,
    VK_FORMAT_R16_UINT,
    VK_FORMAT_R16_SNORM,
    VK_FORMAT_R16_SINT,
    VK_FORMAT_R8_UNORM, // R8_TYPELESS
    VK_FORMAT_R8_UNORM,
    VK_FORMAT_R8_UINT,
    VK_FORMAT_R8_SNORM,
    VK_FORMAT_R8_SINT,
    VK_FORMAT_BC1_RGBA_UNORM_BLOCK, // BC1_TYPELESS
    VK_FORMAT_BC1_RGBA_UNORM_BLOCK,
    VK_FORMAT_BC1_RGBA_SRGB_BLOCK,
    VK_FORMAT_BC2_UNORM_BLOCK, // BC2_TYPELESS
    VK_FORMAT_BC2_UNORM_BLOCK,
    VK_FORMAT_BC2_SRGB_BLOCK,
    VK_FORMAT_BC3_UNORM_BLOCK, // BC3_TYPELESS
    VK_FORMAT_BC3_UNORM_BLOCK,
    VK_FORMAT_BC3_SRGB_BLOCK,
    VK_FORMAT_BC4_UNORM_BLOCK, // BC4_TYPELESS
    VK_FORMAT_BC4_UNORM_BLOCK,
    VK_FORMAT_BC4_SNORM_BLOCK,
    VK_FORMAT_BC5_UNORM_BLOCK, // BC5_TYPELESS
    VK_FORMAT_BC5_UNORM_BLOCK,
    VK_FORMAT_BC5_SNORM_BLOCK,
    VK_FORMAT_BC6H_UFLOAT_BLOCK, // BC6H_TYPELESS
    VK_FORMAT_BC6H_UFLOAT_BLOCK,
    VK_FORMAT_BC6H_SFLOAT_BLOCK,
    VK_FORMAT_BC7_UNORM_BLOCK, // BC7_TYPELESS
    VK_FORMAT_BC7_UNORM_BLOCK,
    VK_FORMAT_BC7_SRGB_BLOCK,
};

// Indexed by the value of RenderTextureLayout, with the same need for matching order. The array
// takes its length from its entries, and the lookup takes its bound from the array, so adding a
// layout at the end needs no other change here. Resolves share the transfer layouts with copies.
constexpr VkImageLayout kVulkanImageLayouts[] = {
    VK_IMAGE_LAYOUT_UNDEFINED,                        // NONE
    VK_IMAGE_LAYOUT_GENERAL,                          // GENERAL
    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,         // SHADER_READ
    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,         // COLOR_WRITE
    VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL, // DEPTH_WRITE
    VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL,  // DEPTH_READ
    VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,             // COPY_SOURCE
    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,             // COPY_DEST
    VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,             // RESOLVE_SOURCE
    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,             // RESOLVE_DEST
    VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,                  // PRESENT
};

// Goes by the format alone, unlike the aspect functions, which go by the DEPTH_TARGET flag. A new
// depth format has to be added here too, or it would be answered with the colour sample counts.
bool isDepthFormat(RenderFormat format) {
    return format == RenderFormat::D32_FLOAT || format == RenderFormat::D32_FLOAT_S8_UINT ||
           format == RenderFormat::D16_UNORM;
}

} // namespace

VkFormat vulkanFormatOf(RenderFormat format) {
    // The cast to unsigned lets a single comparison cover both ends: a negative value would become
    // a huge index and fail the test as well.
    const uint32_t index = uint32_t(format);
    return index < kRenderFormatCount ? kVulkanFormats[index] : VK_FORMAT_UNDEFINED;
}

VkImageLayout vulkanImageLayoutOf(RenderTextureLayout layout) {
    const uint32_t index = uint32_t(layout);
    return index < std::size(kVulkanImageLayouts) ? kVulkanImageLayouts[index] : VK_IMAGE_LAYOUT_UNDEFINED;
}

VkImageAspectFlags vulkanResourceAspectOf(RenderFormat format, RenderTextureFlags flags) {
    // The flag decides before the format does, so the format matters just for depth targets, where
    // it adds the stencil bit.
    if (!hasAny(flags, RenderTextureFlags::DEPTH_TARGET)) {
        return VK_IMAGE_ASPECT_COLOR_BIT;
    }
    return hasStencil(format) ? VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT : VK_IMAGE_ASPECT_DEPTH_BIT;
}

VkImageAspectFlags vulkanViewAspectOf(RenderTextureFlags flags) {
    // Stencil is left out even for formats that have it, because a view read through a descriptor
    // may name one aspect of a depth-stencil image, not both.
    return hasAny(flags, RenderTextureFlags::DEPTH_TARGET) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

VkImageUsageFlags vulkanImageUsageOf(RenderTextureFlags flags) {
    // Each image can be copied from, copied to and sampled, whatever its flags; the flags add to
    // this base. RENDER_TARGET, for example, gives the three base bits plus the colour attachment
    // bit.
    VkImageUsageFlags usage =
        VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    if (hasAny(flags, RenderTextureFlags::RENDER_TARGET)) {
        usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    }
    if (hasAny(flags, RenderTextureFlags::DEPTH_TARGET)) {
        usage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    }
    if (hasAny(flags, RenderTextureFlags::STORAGE)) {
        usage |= VK_IMAGE_USAGE_STORAGE_BIT;
    }
    return usage;
}

VkImageCreateFlags vulkanImageCreateFlagsOf(RenderTextureFlags flags) {
    // Vulkan wants this bit when the image is created; a cube view cannot be made later from an
    // image that lacks it.
    return hasAny(flags, RenderTextureFlags::CUBE) ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
}

VkImageTiling vulkanImageTilingOf(RenderTextureArrangement arrangement) {
    return arrangement == RenderTextureArrangement::ROW_MAJOR ? VK_IMAGE_TILING_LINEAR : VK_IMAGE_TILING_OPTIMAL;
}

VkRect2D vulkanRectOf(const RenderRect& rect) {
    VkRect2D result;
    result.offset = {rect.left, rect.top};
    // Vulkan takes a size where RenderRect has edges: left 10 and right 110 give a width of 100.
    // The edges must be in order, since a negative difference would turn into a huge unsigned
    // extent.
    result.extent = {uint32_t(rect.right - rect.left), uint32_t(rect.bottom - rect.top)};
    return result;
}

VkIndexType vulkanIndexTypeOf(RenderFormat format) {
    switch (format) {
    case RenderFormat::R16_UINT:
        return VK_INDEX_TYPE_UINT16;
    case RenderFormat::R32_UINT:
        return VK_INDEX_TYPE_UINT32;
    case RenderFormat::R8_UINT:
        return VK_INDEX_TYPE_UINT8_EXT;
    default:
        // A marker for "not an index format", which must not reach a Vulkan call;
        // vulkanBoundIndexTypeOf turns it into an empty optional.
        return VK_INDEX_TYPE_MAX_ENUM;
    }
}

std::optional<VkIndexType> vulkanBoundIndexTypeOf(RenderFormat format, bool uint8Indices) {
    const VkIndexType type = vulkanIndexTypeOf(format);
    // Two reasons to bind nothing: the format is no index format, or it is R8_UINT and the caller
    // says 8-bit indices are off. The 16-bit and 32-bit types pass whatever the flag says.
    if (type == VK_INDEX_TYPE_MAX_ENUM || (type == VK_INDEX_TYPE_UINT8_EXT && !uint8Indices)) {
        return std::nullopt;
    }
    return type;
}

RenderDeviceType renderDeviceTypeOf(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return RenderDeviceType::INTEGRATED;
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return RenderDeviceType::DISCRETE;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return RenderDeviceType::VIRTUAL;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return RenderDeviceType::CPU;
    default:
        return RenderDeviceType::OTHER;
    }
}

RenderSampleCounts vulkanSampleCountsOf(RenderFormat format, const VkPhysicalDeviceLimits& limits) {
    // The Vulkan mask is handed on unconverted. Its bit for N samples has the value N, so a mask
    // of 0x5 means 1 and 4 samples, and RenderSampleCounts has to use the same numbering.
    return isDepthFormat(format) ? limits.framebufferDepthSampleCounts : limits.framebufferColorSampleCounts;
}

} // namespace strata
