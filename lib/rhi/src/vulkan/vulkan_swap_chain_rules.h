// The decisions of the Vulkan swap chain, as plain functions over what the
// surface reported, so they can be checked against made-up surfaces.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "vulkan/vulkan_api.h"

namespace strata {

// OPAQUE when offered, else INHERIT; nothing with neither.
std::optional<VkCompositeAlphaFlagBitsKHR> chooseVulkanCompositeAlpha(VkCompositeAlphaFlagsKHR supported);

// The requested count lowered to the surface's maximum (0: none) and then
// raised to its minimum.
uint32_t vulkanSwapChainTextureCount(uint32_t requested, uint32_t minImageCount, uint32_t maxImageCount);

// The first listed pair of the wanted format.
std::optional<VkSurfaceFormatKHR> chooseVulkanSurfaceFormat(std::span<const VkSurfaceFormatKHR> formats,
                                                            VkFormat wanted);

// FIFO unless vertical sync is off and the surface offers IMMEDIATE.
VkPresentModeKHR vulkanPresentModeFor(bool vsyncEnabled, bool immediateSupported);
// FIFO and MAILBOX wait for the display's refresh.
bool vulkanPresentModeSyncs(VkPresentModeKHR mode);

// Colour attachment, which every surface allows, and the sampled, copy
// destination and copy source uses where the surface allows them: frames are
// drawn, cleared, sampled by the developer windows and read back by the
// luminance capture.
VkImageUsageFlags vulkanSwapChainUsageOf(VkImageUsageFlags supported);

// The client size a surface reports. A surface whose size the window system
// cannot say right now (currentExtent 0xFFFFFFFF) keeps the last known size.
VkExtent2D vulkanClientExtentOf(const VkSurfaceCapabilitiesKHR& capabilities, VkExtent2D lastKnown);

// The present id wait blocks on after `presentCount` presents so that at most
// `maxFrameLatency` (at least 1) stay outstanding; nothing before enough
// presents have been queued.
std::optional<uint64_t> vulkanPresentWaitTarget(uint64_t presentCount, uint32_t maxFrameLatency);

// Hz of a refresh cycle of this many nanoseconds, to the nearest integer
// (halves away from zero); 0 for a cycle of 0.
uint32_t refreshRateOfCycle(uint64_t nanoseconds);

} // namespace strata
