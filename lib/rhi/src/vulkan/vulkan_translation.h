// Translation of strata records into Vulkan values: plain table lookups that
// run without a device and from any thread.
#pragma once

#include <optional>

#include "strata/render_interface.h"
#include "strata/render_vulkan_format.h"
#include "vulkan/vulkan_api.h"

namespace strata {

// Values above PRESENT become UNDEFINED.
VkImageLayout vulkanImageLayoutOf(RenderTextureLayout layout);

// Aspect of barriers, copies and resolves: depth (and stencil for
// D32_FLOAT_S8_UINT) for depth targets, colour for everything else.
VkImageAspectFlags vulkanResourceAspectOf(RenderFormat format, RenderTextureFlags flags);
// Aspect of texture views: depth alone for every depth target.
VkImageAspectFlags vulkanViewAspectOf(RenderTextureFlags flags);

VkImageUsageFlags vulkanImageUsageOf(RenderTextureFlags flags);
VkImageCreateFlags vulkanImageCreateFlagsOf(RenderTextureFlags flags);
VkImageTiling vulkanImageTilingOf(RenderTextureArrangement arrangement);

VkRect2D vulkanRectOf(const RenderRect& rect);

// R16_UINT, R32_UINT and R8_UINT; VK_INDEX_TYPE_MAX_ENUM for any other format.
VkIndexType vulkanIndexTypeOf(RenderFormat format);
// What an index buffer of this format is bound as: 8-bit indices only where
// the device has them enabled, and nothing for formats that are not indices.
std::optional<VkIndexType> vulkanBoundIndexTypeOf(RenderFormat format, bool uint8Indices);

RenderDeviceType renderDeviceTypeOf(VkPhysicalDeviceType type);

// Depth formats answer with the depth sample counts, the rest with colour.
RenderSampleCounts vulkanSampleCountsOf(RenderFormat format, const VkPhysicalDeviceLimits& limits);

} // namespace strata
