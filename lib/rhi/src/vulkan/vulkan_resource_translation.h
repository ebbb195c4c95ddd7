// Vulkan values of buffers, views, samplers and descriptors: plain functions
// that run without a device.
#pragma once

#include "strata/render_interface.h"
#include "vulkan/vulkan_api.h"
#include "vulkan/vulkan_choice.h"
#include "vulkan/vulkan_memory_types.h"

namespace strata {

// Usage from the buffer flags and the heap type; the device-address usage
// only when the device has it and the flags are of a kind that needs it.
VkBufferUsageFlags vulkanBufferUsageOf(const RenderBufferDesc& desc, bool bufferDeviceAddress);
// The create-info a buffer is made with: size, usage and the device's
// sharing. pQueueFamilyIndices points into `sharing`, which outlives the call.
VkBufferCreateInfo vulkanBufferCreateInfoOf(const RenderBufferDesc& desc, const VulkanSharing& sharing,
                                            bool bufferDeviceAddress);
// The memory request of a buffer of this heap type (and commitment).
VulkanAllocationDesc vulkanBufferAllocationOf(const RenderBufferDesc& desc);
// The memory request of a pool of this heap type.
VulkanAllocationDesc vulkanPoolAllocationOf(RenderHeapType heapType);

// Layers seen decide the array forms: 2 or more make 1D and 2D arrays, 7 or
// more a cube array.
VkImageViewType vulkanViewTypeOf(RenderTextureViewDimension dimension, uint32_t layerCount);
// The default view of a texture: cube textures get a 2D array.
VkImageViewType vulkanDefaultViewTypeOf(RenderTextureDimension dimension, uint32_t arraySize);
VkImageType vulkanImageTypeOf(RenderTextureDimension dimension);
// The create-info an image is made with, undefined at first, with the
// device's sharing as for buffers.
VkImageCreateInfo vulkanImageCreateInfoOf(const RenderTextureDesc& desc, const VulkanSharing& sharing);
// ZERO to A pass unchanged; any other value is IDENTITY.
VkComponentMapping vulkanComponentMappingOf(const RenderComponentMapping& mapping);

// Filters, address modes, comparison and border colour; values outside the
// enumerations are not translated (the caller passes valid ones).
VkSamplerCreateInfo vulkanSamplerInfoOf(const RenderSamplerDesc& desc);

// VK_DESCRIPTOR_TYPE_MAX_ENUM for NONE and values above ACCELERATION_STRUCTURE.
VkDescriptorType vulkanDescriptorTypeOf(RenderDescriptorRangeType type);

} // namespace strata
